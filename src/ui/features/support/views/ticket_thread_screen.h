#pragma once

// One ticket's conversation: the messages as bubbles (the user's on the right, support's on the
// left in the accent tint), and a reply field with a send button at the foot. Opening it loads the
// ticket and, when support's answers are unread, marks them read. A failed load keeps what is shown
// and says why.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "data/services/ticket_service.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vantory {

class PcButton;
class PcTextArea;
class Router;
class TextLine;
class TicketsViewModel;

class TicketThreadScreen : public QWidget {
  Q_OBJECT

 public:
  TicketThreadScreen(TicketsViewModel* tickets, Router* router, std::int64_t id, QWidget* parent = nullptr);

  // The parts, for tests.
  [[nodiscard]] TextLine* titleLine() const { return title_; }
  [[nodiscard]] const std::optional<TicketThread>& thread() const { return thread_; }
  // One bubble per message, oldest first.
  [[nodiscard]] std::vector<QWidget*> bubbles() const;
  [[nodiscard]] PcTextArea* replyField() const { return reply_; }
  [[nodiscard]] PcButton* sendButton() const { return send_; }
  [[nodiscard]] QLabel* troubleLine() const { return trouble_; }

  static constexpr int kBubbleWidth = 320;
  static constexpr int kMaxLength = 4000;

 Q_SIGNALS:
  // A load (with or without success) or a reply attempt has finished.
  void loaded();
  void replyEnded();

 private:
  QCoro::Task<> load(bool markRead);
  QCoro::Task<> sendReply();
  void present(const TicketThread& thread);
  void updateSend();

  QPointer<TicketsViewModel> tickets_;
  QPointer<Router> router_;
  std::int64_t id_;
  TextLine* title_;
  QLabel* trouble_;
  QScrollArea* scroll_;
  QVBoxLayout* messages_;
  PcTextArea* reply_;
  PcButton* send_;
  std::optional<TicketThread> thread_;
  bool sending_ = false;
};

}  // namespace vantory
