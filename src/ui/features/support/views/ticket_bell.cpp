#include "ui/features/support/views/ticket_bell.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include "ui/core/fonts.h"
#include "ui/core/icons.h"
#include "ui/core/kit/count_badge.h"
#include "ui/core/kit/icon_button.h"
#include "ui/core/kit/sheet.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/router.h"
#include "ui/features/support/view_models/tickets_view_model.h"
#include "ui/features/support/views/support_parts.h"

namespace vantory {

TicketBell::TicketBell(TicketsViewModel* tickets, Router* router, QWidget* parent)
    : QWidget(parent), tickets_(tickets), router_(router) {
  setObjectName(QStringLiteral("ticketBell"));
  setFixedSize(kSize, kSize);
  button_ = new PcIconButton(IconName::bell, kSize, 18, tr("Messages"), this);
  button_->setObjectName(QStringLiteral("ticketBellButton"));
  button_->setGeometry(0, 0, kSize, kSize);
  badge_ = new CountBadge(0, this);
  badge_->setObjectName(QStringLiteral("ticketBellCount"));
  badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(button_, &QAbstractButton::clicked, this, [this] { (void)press(); });
  if (tickets_) connect(tickets_, &TicketsViewModel::changed, this, &TicketBell::follow);
  follow();
}

void TicketBell::follow() {
  const std::int64_t count = tickets_ ? tickets_->unreadCount() : 0;
  badge_->setCount(count);
  badge_->adjustSize();
  badge_->move(kSize - badge_->width(), 0);
  badge_->raise();
  button_->setToolTip(tr("Messages"));
  button_->setAccessibleName(tr("Messages") + QStringLiteral(" (") + badge_->text() + QLatin1Char(')'));
  // Nothing to tell: nothing shown.
  setVisible(count > 0);
  if (!panel_) return;
  if (tickets_ == nullptr || tickets_->unreadTickets().empty()) {
    panel_->reject();
  } else {
    fillPanel();
  }
}

QCoro::Task<> TicketBell::press() {
  QPointer<TicketBell> self(this);
  if (!tickets_ || pressing_ || panel_) co_return;
  pressing_ = true;
  // 1. The list as the server has it now.
  co_await tickets_->refresh();
  if (!self) co_return;
  pressing_ = false;
  // 2. Still unread: the panel of the tickets with answers.
  if (!tickets_ || tickets_->unreadTickets().empty()) {
    Q_EMIT pressHandled();
    co_return;
  }
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("ticketBellPanel"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 22, 24, 22);
  column->setSpacing(12);
  column->addWidget(support::windowTitle(tr("Replies to your tickets"), content));
  entries_ = new QVBoxLayout();
  entries_->setSpacing(8);
  column->addLayout(entries_);
  column->addStretch(1);
  panel_ = showBottomSheet(this, content);
  panel_->setObjectName(QStringLiteral("ticketBellSheet"));
  fillPanel();
  // 3. Once the panel has gone, the list again.
  connect(panel_.data(), &QObject::destroyed, this, [this] {
    entries_ = nullptr;
    if (tickets_) (void)tickets_->refresh();
  });
  Q_EMIT pressHandled();
}

void TicketBell::fillPanel() {
  if (!panel_ || entries_ == nullptr || !tickets_) return;
  while (QLayoutItem* item = entries_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const TicketSummary& ticket : tickets_->unreadTickets()) {
    QPushButton* card = support::ticketCard(ticket, false, true, entries_->parentWidget());
    card->setObjectName(QStringLiteral("ticketCard"));
    const qint64 id = ticket.id;
    connect(card, &QPushButton::clicked, this, [this, id] {
      if (panel_) panel_->accept();
      if (router_) router_->push(QStringLiteral("/home/ticket/") + QString::number(id));
    });
    entries_->addWidget(card);
  }
}

void TicketBell::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) follow();
  QWidget::changeEvent(event);
}

}  // namespace vantory
