/*
 * Shows either a log-in invitation or the report form and switches pages whenever the session
 * changes. A report is sent in steps: collect the details, ask the consent question, create the
 * ticket, then show the outcome. sending_ blocks a second send and keeps the button disabled until
 * send() ends, and each path that gets past the first guard emits sendEnded. askToSendDetails
 * builds the question as a sheet with one row per detail and maps the button pressed to true,
 * false or nothing.
 */
#include "ui/features/support/views/report_bug_screen.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QStackedWidget>

#include "data/repositories/session_repository.h"
#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/notice.h"
#include "ui/core/kit/sheet.h"
#include "ui/core/kit/text_area.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/router.h"
#include "ui/core/theme.h"
#include "ui/features/support/view_models/tickets_view_model.h"
#include "ui/features/support/views/device_details.h"
#include "ui/features/support/views/support_parts.h"

namespace vantory {
namespace {

// The consent question's answers: QDialog's own Rejected (0) is "dismissed".
constexpr int kDetailsWithout = 2;
// Kept apart from QDialog's Accepted (1) as well as Rejected, so only these two buttons count as a
// choice and any other ending reads as dismissed.
constexpr int kDetailsWith = 3;

}  // namespace

ReportBugScreen::ReportBugScreen(TicketsViewModel* tickets, Router* router, Permitted notificationsPermitted,
                                 CollectDetails collect, QWidget* parent)
    : QWidget(parent),
      tickets_(tickets),
      router_(router),
      permitted_(std::move(notificationsPermitted)),
      collect_(std::move(collect)) {
  setObjectName(QStringLiteral("reportBugScreen"));
  // The default collector measures this screen's own window.
  if (!collect_) collect_ = [this](bool notifications) { return collectDeviceDetails(notifications, this); };
  QVBoxLayout* column = support::windowColumn(this);
  column->addWidget(support::windowTitle(tr("Report a bug or open a ticket"), this));
  pages_ = new QStackedWidget(this);
  column->addWidget(pages_, 1);

  // Signed out: why an account is needed, and the way to one.
  signedOut_ = new QWidget(pages_);
  auto* out = new QVBoxLayout(signedOut_);
  out->setContentsMargins(0, 6, 0, 0);
  out->setSpacing(16);
  QLabel* why = support::wrapped(
      tr("Log in or create an account to report a bug or open a ticket, so we can answer you."), 14, false,
      signedOut_);
  why->setObjectName(QStringLiteral("reportBugSignedOut"));
  out->addWidget(why);
  logIn_ = new PcButton(tr("Log in or create an account"), PcButton::Look::filled, signedOut_);
  logIn_->setObjectName(QStringLiteral("reportBugLogIn"));
  logIn_->setSize(PcButton::Size::regular);
  // The router is held through a QPointer, so a press after the router is gone does nothing.
  connect(logIn_, &QPushButton::clicked, this, [this] {
    if (router_) router_->push(QStringLiteral("/more/account"));
  });
  out->addWidget(logIn_);
  out->addStretch(1);
  pages_->addWidget(signedOut_);

  // Signed in: the form.
  form_ = new QWidget(pages_);
  auto* in = new QVBoxLayout(form_);
  in->setContentsMargins(0, 6, 0, 0);
  in->setSpacing(10);
  auto* heading = new TextLine(tr("What's it about?"), Fonts::title(15), &VantoryColors::text, form_);
  heading->setObjectName(QStringLiteral("reportBugHeading"));
  in->addWidget(heading);
  in->addWidget(support::wrapped(tr("Describe the bug or your question. For a bug: what you did, what you "
                                    "expected, and what happened instead."),
                                 13, true, form_));
  field_ = new PcTextArea(QString(), 6, 14, kMaxLength, form_);
  field_->setObjectName(QStringLiteral("reportBugField"));
  in->addWidget(field_);
  send_ = new PcButton(tr("Send"), PcButton::Look::filled, form_);
  send_->setObjectName(QStringLiteral("reportBugSend"));
  send_->setSize(PcButton::Size::regular);
  connect(send_, &QPushButton::clicked, this, [this] { (void)send(); });
  connect(field_, &QPlainTextEdit::textChanged, this, &ReportBugScreen::updateSend);
  in->addSpacing(4);
  in->addWidget(send_);
  in->addStretch(1);
  pages_->addWidget(form_);

  // Without a view model there is no session to follow, and the signed-out page stays.
  if (tickets_)
    connect(&tickets_->session(), &SessionRepository::changed, this, &ReportBugScreen::followSession);
  connect(&Theme::instance(), &Theme::changed, this, [this] { support::restyle(this); });
  // Both run once so the first page and the button's state are right before any signal arrives.
  followSession();
  updateSend();
}

bool ReportBugScreen::showsForm() const {
  return pages_->currentWidget() == form_;
}

void ReportBugScreen::followSession() {
  const bool signedIn = tickets_ && tickets_->signedIn();
  pages_->setCurrentWidget(signedIn ? form_ : signedOut_);
}

void ReportBugScreen::setSending(bool sending) {
  sending_ = sending;
  updateSend();
}

void ReportBugScreen::updateSend() {
  // Whitespace-only text counts as empty, matching the trimmed body that send() uses.
  send_->setEnabled(!sending_ && !field_->text().trimmed().isEmpty());
}

QCoro::Task<> ReportBugScreen::send() {
  QPointer<ReportBugScreen> self(this);
  const QString body = field_->text().trimmed();
  // Empty text, or a second press while a send is in flight, returns at once without emitting
  // sendEnded.
  if (body.isEmpty() || sending_ || !tickets_) co_return;
  // 1-3. Sending; the details with whether notifications are permitted.
  setSending(true);
  // Collected before the question so that the question shows exactly what would be attached.
  const bool notifications = permitted_ ? permitted_() : false;
  Json details = collect_(notifications);
  // 4. The consent question; dismissed, nothing is sent.
  const std::optional<bool> withDetails = co_await askToSendDetails(this, details);
  // The screen may be destroyed while the question is open; if so, none of its members are
  // touched.
  if (!self) co_return;
  // tickets_ is a QPointer and may have become null during the question.
  if (!withDetails || !tickets_) {
    setSending(false);
    Q_EMIT sendEnded();
    co_return;
  }
  // 5. The ticket, with the details only when the user chose so.
  std::optional<Json> attached;
  // Choosing "Send without" leaves attached empty, so no details travel with the report.
  if (*withDetails) attached = std::move(details);
  std::exception_ptr failure;
  QString displayId;
  try {
    displayId = co_await tickets_->service().create(body, std::move(attached));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    // 7. Said at the foot of the window; the text stays for another try.
    showNotice(this, reportFailureText(failure), QStringLiteral("reportBugNotice"));
    setSending(false);
    Q_EMIT sendEnded();
    co_return;
  }
  // 6. The list learns of the new ticket; the reference is shown over the window beneath.
  if (tickets_) (void)tickets_->refresh();
  showNotice(this, tr("Sent: ticket %1").arg(displayId), QStringLiteral("reportBugNotice"));
  setSending(false);
  Q_EMIT sent(displayId);
  Q_EMIT sendEnded();
  if (router_) router_->pop();
}

QCoro::Task<std::optional<bool>> askToSendDetails(QWidget* context, Json details) {
  PcSheet* dialog = questionFrame(context, 420);
  dialog->setObjectName(QStringLiteral("detailsQuestion"));
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 22, 24, 20);
  column->setSpacing(12);
  column->addWidget(questionTitle(ReportBugScreen::tr("Send details about your computer?"), dialog));
  column->addWidget(questionText(
      ReportBugScreen::tr("They help us find the bug. Only these are sent, with your report:"), dialog));
  auto* grid = new QGridLayout();
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(6);
  const VantoryColors& c = vantoryColors();
  int row = 0;
  // One grid row per entry, in the object's own iteration order; the row counter advances with the
  // iterator.
  for (auto it = details.begin(); it != details.end(); ++it, ++row) {
    auto* label = new QLabel(deviceDetailLabel(QString::fromStdString(it.key())), dialog);
    label->setStyleSheet(QStringLiteral("color: %1; %2").arg(cssColor(c.muted), Fonts::bodyCss(12.5, 400)));
    auto* value = new QLabel(deviceDetailValue(it.value()), dialog);
    // Named by key so each value can be found on its own. Plain text format shows a value
    // literally, whatever characters it holds.
    value->setObjectName(QStringLiteral("detail_") + QString::fromStdString(it.key()));
    value->setTextFormat(Qt::PlainText);
    value->setWordWrap(true);
    value->setStyleSheet(QStringLiteral("color: %1; %2").arg(cssColor(c.text), Fonts::bodyCss(12.5, 500)));
    grid->addWidget(label, row, 0, Qt::AlignTop);
    grid->addWidget(value, row, 1, Qt::AlignTop);
  }
  grid->setColumnStretch(1, 1);
  column->addLayout(grid);
  column->addSpacing(6);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* without = new PcButton(ReportBugScreen::tr("Send without"), PcButton::Look::plain, dialog);
  without->setObjectName(QStringLiteral("detailsWithout"));
  without->setSize(PcButton::Size::question);
  auto* with = new PcButton(ReportBugScreen::tr("Send with details"), PcButton::Look::filled, dialog);
  with->setObjectName(QStringLiteral("detailsWith"));
  with->setSize(PcButton::Size::question);
  // Each button ends the sheet with its own code, and awaitAnswer's result is compared against
  // those codes below.
  QObject::connect(without, &QPushButton::clicked, dialog, [dialog] { dialog->done(kDetailsWithout); });
  QObject::connect(with, &QPushButton::clicked, dialog, [dialog] { dialog->done(kDetailsWith); });
  buttons->addWidget(without);
  buttons->addWidget(with);
  column->addLayout(buttons);
  const int answer = co_await awaitAnswer(dialog);
  // Any other code, a plain dismissal included, yields nothing, and send() then sends nothing.
  if (answer == kDetailsWith) co_return true;
  if (answer == kDetailsWithout) co_return false;
  co_return std::nullopt;
}

}  // namespace vantory
