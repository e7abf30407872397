#pragma once

// The bell on the rail: shown only while support answers are unread, with their count. Pressing
// it fetches the list again and, when answers are still unread, opens a panel of the tickets they
// belong to; an entry opens its answer. The panel follows the list and closes once nothing is
// unread; when it has gone the list is fetched again.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include "ui/core/kit/sheet.h"

class QVBoxLayout;

namespace vantory {

class CountBadge;
class PcIconButton;
class Router;
class TicketsViewModel;

class TicketBell : public QWidget {
  Q_OBJECT

 public:
  TicketBell(TicketsViewModel* tickets, Router* router, QWidget* parent = nullptr);

  // The parts, for tests.
  [[nodiscard]] PcIconButton* button() const { return button_; }
  [[nodiscard]] CountBadge* badge() const { return badge_; }
  [[nodiscard]] PcSheet* panel() const { return panel_; }

  static constexpr int kSize = 36;

 Q_SIGNALS:
  // The press has done its first refresh and opened the panel, or found nothing unread.
  void pressHandled();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<> press();
  void follow();
  void fillPanel();

  QPointer<TicketsViewModel> tickets_;
  QPointer<Router> router_;
  PcIconButton* button_;
  CountBadge* badge_;
  QPointer<PcSheet> panel_;
  QVBoxLayout* entries_ = nullptr;
  bool pressing_ = false;
};

}  // namespace vantory
