#include "ui/features/support/views/tickets_screen.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>

#include "data/repositories/session_repository.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/scroll_area.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/router.h"
#include "ui/core/theme.h"
#include "ui/features/support/view_models/tickets_view_model.h"
#include "ui/features/support/views/support_parts.h"

namespace vantory {

TicketsScreen::TicketsScreen(TicketsViewModel* tickets, Router* router, QWidget* parent)
    : QWidget(parent), tickets_(tickets), router_(router) {
  setObjectName(QStringLiteral("ticketsScreen"));
  QVBoxLayout* column = support::windowColumn(this);
  column->addWidget(support::windowTitle(tr("Tickets"), this));
  trouble_ = support::troubleLine(this);
  column->addWidget(trouble_);

  // No list to show: why, and the way on.
  emptyBox_ = new QWidget(this);
  auto* emptyColumn = new QVBoxLayout(emptyBox_);
  emptyColumn->setContentsMargins(0, 6, 0, 0);
  emptyColumn->setSpacing(16);
  empty_ = support::wrapped(QString(), 14, true, emptyBox_);
  empty_->setObjectName(QStringLiteral("ticketsEmpty"));
  emptyColumn->addWidget(empty_);
  action_ = new PcButton(QString(), PcButton::Look::filled, emptyBox_);
  action_->setObjectName(QStringLiteral("ticketsAction"));
  action_->setSize(PcButton::Size::regular);
  connect(action_, &QPushButton::clicked, this, [this] {
    if (!router_) return;
    const bool signedIn = tickets_ && tickets_->signedIn();
    router_->push(signedIn ? QStringLiteral("/more/report-bug") : QStringLiteral("/more/account"));
  });
  emptyColumn->addWidget(action_);
  emptyColumn->addStretch(1);
  column->addWidget(emptyBox_, 1);

  scroll_ = clearScrollArea(this);
  auto* box = new QWidget();
  box->setAutoFillBackground(false);
  list_ = new QVBoxLayout(box);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(10);
  list_->addStretch(1);
  scroll_->setWidget(box);
  column->addWidget(scroll_, 1);

  if (tickets_) {
    connect(tickets_, &TicketsViewModel::changed, this, &TicketsScreen::rebuild);
    connect(&tickets_->session(), &SessionRepository::changed, this, &TicketsScreen::rebuild);
  }
  connect(&Theme::instance(), &Theme::changed, this, [this] { support::restyle(this); });
  rebuild();
  // Opening the list fetches it afresh.
  if (tickets_) (void)tickets_->refresh();
}

void TicketsScreen::rebuild() {
  const bool signedIn = tickets_ && tickets_->signedIn();
  const TicketList list = tickets_ ? tickets_->list() : TicketList{};
  support::setTrouble(trouble_, signedIn && tickets_ ? troubleText(tickets_->trouble()) : QString());

  const bool none = list.tickets.empty();
  if (!signedIn) {
    empty_->setText(tr("Log in to see your tickets and our answers."));
    action_->setText(tr("Log in or create an account"));
  } else {
    empty_->setText(tr("No tickets yet. Report a bug or ask a question, and our answers appear here."));
    action_->setText(tr("Report a bug or open a ticket"));
  }
  emptyBox_->setVisible(!signedIn || none);
  scroll_->setVisible(signedIn && !none);

  if (built_ && list == shown_) return;
  built_ = true;
  shown_ = list;
  for (QPushButton* card : cards_) delete card;
  cards_.clear();
  QWidget* box = scroll_->widget();
  for (const TicketSummary& ticket : shown_.tickets) {
    QPushButton* card = support::ticketCard(ticket, true, false, box);
    const qint64 id = ticket.id;
    connect(card, &QPushButton::clicked, this, [this, id] {
      if (router_) router_->push(QStringLiteral("/more/tickets/") + QString::number(id));
    });
    list_->insertWidget(list_->count() - 1, card);
    cards_.push_back(card);
  }
}

}  // namespace vantory
