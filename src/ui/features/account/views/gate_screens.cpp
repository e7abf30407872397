/*
 * Two full-window gate views. LockScreen shows a fixed "Access blocked" heading, an icon and the
 * block reason taken from BanGuard, and redraws them whenever the guard, the theme or the language
 * changes. ChangePasswordScreen is a thin view over a PasswordChangeForm: its two fields feed the
 * form's submit, and the form's changed signal drives refresh, which mirrors the form's error and
 * working state into the error label and the buttons. retranslate sets every caption and then
 * calls refresh, so it also completes construction.
 */
#include "ui/features/account/views/gate_screens.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "data/services/ban_guard.h"
#include "ui/core/fonts.h"
#include "ui/core/icons.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/field.h"
#include "ui/core/kit/notice.h"
#include "ui/core/kit/text_block.h"
#include "ui/core/kit/text_field.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/theme.h"

namespace vantory {

namespace {

// Width of the password screen's column, so the heading, fields and button all line up at 400 px.
constexpr int kGateColumnWidth = 400;

}  // namespace

// ---------------------------------------------------------------------------------------------
// LockScreen

LockScreen::LockScreen(BanGuard* banGuard, QWidget* parent)
    : QWidget(parent),
      banGuard_(banGuard),
      icon_(new QLabel(this)),
      heading_(new TextBlock({}, Fonts::title(22), &VantoryColors::text, this)),
      reason_(new TextBlock({}, Fonts::body(15), &VantoryColors::muted, this)) {
  setObjectName(QStringLiteral("lockScreen"));
  auto* column = new QVBoxLayout(this);
  column->setAlignment(Qt::AlignCenter);
  column->setSpacing(14);
  icon_->setObjectName(QStringLiteral("lockIcon"));
  heading_->setObjectName(QStringLiteral("lockHeading"));
  reason_->setObjectName(QStringLiteral("lockReason"));
  reason_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The casts let the two TextBlocks share one list with the icon label, so all three get the same
  // alignment, width and centring.
  for (QLabel* label : {icon_, static_cast<QLabel*>(heading_), static_cast<QLabel*>(reason_)}) {
    label->setAlignment(Qt::AlignCenter);
    // A fixed column: wrapped text centred in a layout would otherwise shrink to its narrowest.
    label->setFixedWidth(480);
    column->addWidget(label, 0, Qt::AlignHCenter);
  }
  // With no guard the reason stays empty, and only theme and language changes trigger a refresh.
  if (banGuard_ != nullptr) connect(banGuard_, &BanGuard::changed, this, &LockScreen::refresh);
  // The icon is drawn in the theme's loss colour, so a theme change must redraw it.
  connect(&Theme::instance(), &Theme::changed, this, &LockScreen::refresh);
  refresh();
}

QString LockScreen::heading() const {
  return tr("Access blocked");
}

QString LockScreen::reason() const {
  // Empty both when there is no guard and when the guard has no reason, so the reason label just
  // shows nothing.
  return banGuard_ != nullptr ? banGuard_->banReason().value_or(QString()) : QString();
}

void LockScreen::refresh() {
  // Drawn at the widget's device pixel ratio so the pixmap stays sharp on high-density screens.
  icon_->setPixmap(iconPixmap(IconName::block, vantoryColors().loss, 56, devicePixelRatioF()));
  heading_->setText(heading());
  reason_->setText(reason());
}

void LockScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) refresh();
  QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// ChangePasswordScreen

ChangePasswordScreen::ChangePasswordScreen(AccountContext context, QWidget* parent)
    : QWidget(parent),
      form_(new PasswordChangeForm(context, this)),
      heading_(new TextBlock({}, Fonts::title(22), &VantoryColors::text)),
      text_(new TextBlock({}, Fonts::body(14), &VantoryColors::muted)),
      current_(new PcTextField()),
      new_(new PcTextField()),
      error_(new TextBlock({}, Fonts::body(13), &VantoryColors::loss)),
      change_(new PcButton({}, PcButton::Look::filled)),
      logOut_(new PcButton({}, PcButton::Look::plain)) {
  setObjectName(QStringLiteral("changePasswordScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setAlignment(Qt::AlignCenter);
  auto* columnWidget = new QWidget(this);
  columnWidget->setFixedWidth(kGateColumnWidth);
  outer->addWidget(columnWidget, 0, Qt::AlignCenter);
  auto* column = new QVBoxLayout(columnWidget);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  heading_->setObjectName(QStringLiteral("changePasswordHeading"));
  text_->setObjectName(QStringLiteral("changePasswordText"));
  current_->setObjectName(QStringLiteral("changePasswordCurrent"));
  new_->setObjectName(QStringLiteral("changePasswordNew"));
  error_->setObjectName(QStringLiteral("changePasswordError"));
  change_->setObjectName(QStringLiteral("changePasswordSubmit"));
  logOut_->setObjectName(QStringLiteral("changePasswordLogOut"));
  for (PcTextField* field : {current_, new_}) field->setEchoMode(QLineEdit::Password);
  change_->setSize(PcButton::Size::regular);
  change_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Stays hidden until the form reports an error; errorText relies on this to return empty.
  error_->hide();

  column->addWidget(heading_);
  column->addWidget(text_);
  column->addSpacing(6);
  // Captions start empty and are filled in by retranslate.
  currentBox_ = new PcField({}, current_, columnWidget);
  newBox_ = new PcField({}, new_, columnWidget);
  column->addWidget(currentBox_);
  column->addWidget(newBox_);
  column->addWidget(error_);
  column->addSpacing(4);
  column->addWidget(change_);
  column->addWidget(logOut_, 0, Qt::AlignHCenter);

  // The returned task is discarded on purpose; the coroutine keeps running, and its outcome
  // arrives through the form's changed signal.
  connect(change_, &QPushButton::clicked, this, [this] { static_cast<void>(submit()); });
  connect(new_, &QLineEdit::returnPressed, this, [this] { static_cast<void>(submit()); });
  connect(logOut_, &QPushButton::clicked, this, [this] { static_cast<void>(logOut()); });
  // Every change in the form (error set, work started or finished) redraws the error label and the
  // button states.
  connect(form_, &PasswordChangeForm::changed, this, &ChangePasswordScreen::refresh);
  retranslate();
}

QString ChangePasswordScreen::errorText() const {
  return error_->isHidden() ? QString() : error_->text();
}

void ChangePasswordScreen::retranslate() {
  heading_->setText(tr("Choose a new password"));
  text_->setText(tr("Your password was reset by support. Choose a new one to keep syncing."));
  // The boxes are kept as plain widget pointers, so a cast back to PcField is needed to reach the
  // caption.
  static_cast<PcField*>(currentBox_)->caption()->setText(tr("Current password"));
  static_cast<PcField*>(newBox_)->caption()->setText(tr("New password"));
  change_->setText(tr("Change password"));
  logOut_->setText(tr("Log out"));
  // Refreshing here applies the form's current error and working state as soon as the screen is
  // built.
  refresh();
}

void ChangePasswordScreen::refresh() {
  error_->setText(form_->error());
  error_->setVisible(!form_->error().isEmpty());
  // Both buttons are disabled while the form works, so a second submit or log-out cannot start
  // mid-request.
  change_->setEnabled(!form_->working());
  logOut_->setEnabled(!form_->working());
}

QCoro::Task<> ChangePasswordScreen::submit() {
  // On success the session's flag clears and the gate takes this screen away.
  QString current = current_->text();
  QString next = new_->text();
  (void)co_await form_->submit(std::move(current), std::move(next));
}

QCoro::Task<> ChangePasswordScreen::logOut() {
  // Logging out takes this screen away: the notice goes to the window it was on.
  QPointer<QWidget> window = this->window();
  const QString problem = co_await form_->logOut();
  // A notice appears only on failure and only if the window still exists.
  if (!problem.isEmpty() && window) showNotice(window, problem);
}

void ChangePasswordScreen::changeEvent(QEvent* event) {
  // Re-runs retranslate, which also refreshes the error and button states.
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

}  // namespace vantory
