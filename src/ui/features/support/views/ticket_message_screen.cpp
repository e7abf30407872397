#include "ui/features/support/views/ticket_message_screen.h"

#include <QBoxLayout>
#include <QLabel>

#include "l10n/language.h"
#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/notice.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/router.h"
#include "ui/core/theme.h"
#include "ui/features/support/view_models/tickets_view_model.h"
#include "ui/features/support/views/support_parts.h"

namespace vantory {

TicketMessageScreen::TicketMessageScreen(TicketsViewModel* tickets, Router* router, std::int64_t id,
                                         QWidget* parent)
    : QWidget(parent), tickets_(tickets), router_(router), id_(id) {
  setObjectName(QStringLiteral("ticketMessageScreen"));
  QVBoxLayout* column = support::windowColumn(this);
  title_ = support::windowTitle(tr("Ticket %1").arg(QString()).trimmed(), this);
  title_->setObjectName(QStringLiteral("ticketMessageTitle"));
  column->addWidget(title_);
  trouble_ = support::troubleLine(this);
  column->addWidget(trouble_);
  head_ = support::wrapped(QString(), 12, true, this);
  head_->setObjectName(QStringLiteral("ticketMessageHead"));
  column->addWidget(head_);
  body_ = support::wrapped(QString(), 16, false, this);
  body_->setObjectName(QStringLiteral("ticketMessageBody"));
  body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(body_);
  column->addStretch(1);
  markRead_ = new PcButton(tr("Mark as read"), PcButton::Look::filled, this);
  markRead_->setObjectName(QStringLiteral("ticketMarkRead"));
  markRead_->setSize(PcButton::Size::regular);
  markRead_->setEnabled(false);
  connect(markRead_, &QPushButton::clicked, this, [this] { (void)markRead(); });
  column->addWidget(markRead_);
  connect(&Theme::instance(), &Theme::changed, this, [this] { support::restyle(this); });
  (void)load();
}

TicketMessageScreen::~TicketMessageScreen() {
  // The bell counts again from the server's answer once this window has gone.
  if (tickets_) (void)tickets_->refresh();
}

QCoro::Task<> TicketMessageScreen::load() {
  QPointer<TicketMessageScreen> self(this);
  if (!tickets_) co_return;
  TicketLoad fetched = co_await tickets_->loadThread(id_);
  if (!self) co_return;
  support::setTrouble(trouble_, fetched.failure);
  if (!fetched.thread) {
    Q_EMIT loaded();
    co_return;
  }
  thread_ = std::move(fetched.thread);
  title_->setText(tr("Ticket %1").arg(thread_->displayId));
  if (const std::optional<TicketMessage> message = lastSupportMessage(*thread_)) {
    head_->setText(ticketAuthorLabel(*message) + QStringLiteral(" · ") +
                   ticketTime(message->createdAt, Language::currentName()));
    body_->setText(message->body);
  }
  markRead_->setEnabled(true);
  Q_EMIT loaded();
}

QCoro::Task<> TicketMessageScreen::markRead() {
  QPointer<TicketMessageScreen> self(this);
  if (!thread_ || marking_ || !tickets_) co_return;
  marking_ = true;
  markRead_->setEnabled(false);
  std::exception_ptr failure;
  try {
    co_await tickets_->markRead(id_);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  marking_ = false;
  markRead_->setEnabled(true);
  Q_EMIT markReadEnded();
  if (failure) {
    showNotice(this, markReadFailureText(failure), QStringLiteral("ticketMessageNotice"));
    co_return;
  }
  if (router_) router_->pop();
}

}  // namespace vantory
