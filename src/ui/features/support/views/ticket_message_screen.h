#pragma once

// The answer the bell leads to: support's latest message on a ticket (the latest message when
// support has written none) in a larger type, and "Mark as read", which marks the ticket read and
// closes the window. Closing the window refreshes the ticket list.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "data/services/ticket_service.h"

class QLabel;

namespace vantory {

class PcButton;
class Router;
class TextLine;
class TicketsViewModel;

class TicketMessageScreen : public QWidget {
  Q_OBJECT

 public:
  TicketMessageScreen(TicketsViewModel* tickets, Router* router, std::int64_t id, QWidget* parent = nullptr);
  ~TicketMessageScreen() override;

  // The parts, for tests.
  [[nodiscard]] TextLine* titleLine() const { return title_; }
  [[nodiscard]] QLabel* headLine() const { return head_; }
  [[nodiscard]] QLabel* bodyText() const { return body_; }
  [[nodiscard]] PcButton* markReadButton() const { return markRead_; }
  [[nodiscard]] QLabel* troubleLine() const { return trouble_; }
  [[nodiscard]] const std::optional<TicketThread>& thread() const { return thread_; }

 Q_SIGNALS:
  void loaded();
  void markReadEnded();

 private:
  QCoro::Task<> load();
  QCoro::Task<> markRead();

  QPointer<TicketsViewModel> tickets_;
  QPointer<Router> router_;
  std::int64_t id_;
  TextLine* title_;
  QLabel* trouble_;
  QLabel* head_;
  QLabel* body_;
  PcButton* markRead_;
  std::optional<TicketThread> thread_;
  bool marking_ = false;
};

}  // namespace vantory
