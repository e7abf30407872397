#include "ui/features/support/views/ticket_thread_screen.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "l10n/language.h"
#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/notice.h"
#include "ui/core/kit/scroll_area.h"
#include "ui/core/kit/text_area.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/router.h"
#include "ui/core/theme.h"
#include "ui/features/support/view_models/tickets_view_model.h"
#include "ui/features/support/views/support_parts.h"

namespace vantory {
namespace {

// One message: "You" or "Developer", a dot and the time above the text, on the user's side or
// support's.
class TicketBubble : public QWidget {
 public:
  TicketBubble(const TicketMessage& message, QWidget* parent)
      : QWidget(parent), support_(message.fromSupport()) {
    setObjectName(support_ ? QStringLiteral("supportBubble") : QStringLiteral("userBubble"));
    setMaximumWidth(TicketThreadScreen::kBubbleWidth);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 9, 12, 10);
    column->setSpacing(4);
    head_ = new QLabel(ticketAuthorLabel(message) + QStringLiteral(" · ") +
                           ticketTime(message.createdAt, Language::currentName()),
                       this);
    head_->setObjectName(QStringLiteral("bubbleHead"));
    body_ = new QLabel(message.body, this);
    body_->setObjectName(QStringLiteral("bubbleBody"));
    body_->setTextFormat(Qt::PlainText);
    body_->setWordWrap(true);
    body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(head_);
    column->addWidget(body_);
    restyle();
    // As wide as its longest line, up to the bubble width; longer text wraps there.
    int widest = QFontMetrics(Fonts::body(11.5, QFont::Medium)).horizontalAdvance(head_->text());
    const QFontMetrics bodyMetrics(Fonts::body(13.5));
    for (const QString& line : message.body.split(QLatin1Char('\n'))) {
      widest = std::max(widest, bodyMetrics.horizontalAdvance(line));
    }
    setFixedWidth(std::min(TicketThreadScreen::kBubbleWidth, widest + 24 + 4));
  }
  void restyle() {
    const VantoryColors& c = vantoryColors();
    head_->setStyleSheet(QStringLiteral("color: %1; %2").arg(cssColor(c.muted), Fonts::bodyCss(11.5, 500)));
    body_->setStyleSheet(QStringLiteral("color: %1; %2").arg(cssColor(c.text), Fonts::bodyCss(13.5, 400)));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const VantoryColors& c = vantoryColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = c.accent;
    fill.setAlphaF(0.16);
    painter.setPen(support_ ? Qt::NoPen : QPen(c.border, 1));
    painter.setBrush(support_ ? fill : c.inputFill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }

 private:
  bool support_;
  QLabel* head_;
  QLabel* body_;
};

}  // namespace

TicketThreadScreen::TicketThreadScreen(TicketsViewModel* tickets, Router* router, std::int64_t id,
                                       QWidget* parent)
    : QWidget(parent), tickets_(tickets), router_(router), id_(id) {
  setObjectName(QStringLiteral("ticketThreadScreen"));
  QVBoxLayout* column = support::windowColumn(this);
  title_ = support::windowTitle(tr("Tickets"), this);
  title_->setObjectName(QStringLiteral("ticketThreadTitle"));
  column->addWidget(title_);
  trouble_ = support::troubleLine(this);
  column->addWidget(trouble_);

  scroll_ = clearScrollArea(this);
  auto* box = new QWidget();
  box->setAutoFillBackground(false);
  messages_ = new QVBoxLayout(box);
  messages_->setContentsMargins(0, 0, 0, 0);
  messages_->setSpacing(10);
  messages_->addStretch(1);
  scroll_->setWidget(box);
  column->addWidget(scroll_, 1);

  auto* foot = new QHBoxLayout();
  foot->setSpacing(10);
  reply_ = new PcTextArea(tr("Write a reply"), 1, 5, kMaxLength, this);
  reply_->setObjectName(QStringLiteral("ticketReplyField"));
  send_ = new PcButton(tr("Send"), PcButton::Look::filled, this);
  send_->setObjectName(QStringLiteral("ticketReplySend"));
  send_->setSize(PcButton::Size::compact);
  foot->addWidget(reply_, 1, Qt::AlignBottom);
  foot->addWidget(send_, 0, Qt::AlignBottom);
  column->addLayout(foot);
  connect(reply_, &QPlainTextEdit::textChanged, this, &TicketThreadScreen::updateSend);
  connect(send_, &QPushButton::clicked, this, [this] { (void)sendReply(); });
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    support::restyle(this);
    for (QWidget* b : bubbles()) static_cast<TicketBubble*>(b)->restyle();
  });
  updateSend();
  (void)load(true);
}

std::vector<QWidget*> TicketThreadScreen::bubbles() const {
  std::vector<QWidget*> out;
  QWidget* box = scroll_->widget();
  for (int i = 0; i < messages_->count(); ++i) {
    QLayoutItem* item = messages_->itemAt(i);
    QLayout* row = item->layout();
    if (row == nullptr) continue;
    for (int j = 0; j < row->count(); ++j) {
      QWidget* w = row->itemAt(j)->widget();
      if (w != nullptr && w->parentWidget() == box) out.push_back(w);
    }
  }
  return out;
}

void TicketThreadScreen::updateSend() {
  send_->setEnabled(!sending_ && !reply_->text().trimmed().isEmpty() && tickets_);
}

QCoro::Task<> TicketThreadScreen::load(bool markRead) {
  QPointer<TicketThreadScreen> self(this);
  if (!tickets_) co_return;
  TicketLoad fetched = co_await tickets_->loadThread(id_);
  if (!self) co_return;
  // On a failure what is shown stays; the line says why it may be out of date.
  support::setTrouble(trouble_, fetched.failure);
  if (!fetched.thread) {
    Q_EMIT loaded();
    co_return;
  }
  present(*fetched.thread);
  // Support's unread answers are read now that they are on screen.
  if (markRead && hasUnreadSupport(*fetched.thread) && tickets_) {
    try {
      co_await tickets_->markRead(id_);
    } catch (const std::exception&) {
      // The answers stay unread on the server; the bell keeps counting them until the next visit.
    }
  }
  if (self) Q_EMIT loaded();
}

void TicketThreadScreen::present(const TicketThread& thread) {
  thread_ = thread;
  title_->setText(thread.displayId + QStringLiteral(" · ") + ticketStatusLabel(thread.status));
  QWidget* box = scroll_->widget();
  // Everything but the stretch at the end goes; the bubbles are made again.
  while (messages_->count() > 1) {
    QLayoutItem* item = messages_->takeAt(0);
    if (QLayout* row = item->layout()) {
      while (QLayoutItem* inner = row->takeAt(0)) {
        delete inner->widget();
        delete inner;
      }
    }
    delete item;
  }
  for (const TicketMessage& message : thread.messages) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    auto* bubble = new TicketBubble(message, box);
    if (message.fromSupport()) {
      row->addWidget(bubble);
      row->addStretch(1);
    } else {
      row->addStretch(1);
      row->addWidget(bubble);
    }
    messages_->insertLayout(messages_->count() - 1, row);
  }
  // The newest message in view.
  QTimer::singleShot(0, scroll_, [scroll = scroll_] {
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  });
}

QCoro::Task<> TicketThreadScreen::sendReply() {
  QPointer<TicketThreadScreen> self(this);
  const QString body = reply_->text().trimmed();
  if (body.isEmpty() || sending_ || !tickets_) co_return;
  sending_ = true;
  updateSend();
  std::exception_ptr failure;
  try {
    co_await tickets_->service().reply(id_, body);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    showNotice(this, replyFailureText(failure), QStringLiteral("ticketReplyNotice"));
  } else {
    reply_->clear();
    co_await load(false);
    if (!self) co_return;
    if (tickets_) (void)tickets_->refresh();
  }
  sending_ = false;
  updateSend();
  Q_EMIT replyEnded();
}

}  // namespace vantory
