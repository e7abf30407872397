#pragma once

// The list of the user's tickets, newest activity first as the server orders them: each a card with
// its reference, status, latest message, unread answers and time; a card opens the conversation.
// Opening the list refreshes it. Signed out, or with no tickets yet, it says so and offers the way
// on; when the server could not be reached it says that above the last list it had.

#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <vector>

#include "data/services/ticket_service.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vantory {

class PcButton;
class Router;
class TicketsViewModel;

class TicketsScreen : public QWidget {
  Q_OBJECT

 public:
  TicketsScreen(TicketsViewModel* tickets, Router* router, QWidget* parent = nullptr);

  // The parts, for tests.
  [[nodiscard]] const std::vector<QPushButton*>& cards() const { return cards_; }
  [[nodiscard]] QLabel* emptyLine() const { return empty_; }
  [[nodiscard]] QLabel* troubleLine() const { return trouble_; }
  [[nodiscard]] PcButton* actionButton() const { return action_; }

 private:
  void rebuild();

  QPointer<TicketsViewModel> tickets_;
  QPointer<Router> router_;
  QLabel* trouble_;
  QWidget* emptyBox_;
  QLabel* empty_;
  PcButton* action_;
  QScrollArea* scroll_;
  QVBoxLayout* list_;
  std::vector<QPushButton*> cards_;
  TicketList shown_;
  bool built_ = false;
};

}  // namespace vantory
