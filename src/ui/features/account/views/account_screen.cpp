/*
 * Widgets of the account page. AccountScreen holds a title, a content area and ServerAddress, and
 * it watches SessionRepository::changed. When the shown account changes, it swaps SignedOutForm
 * (driven by SignInForm) for SignedInPanel (driven by SignedInModel) or back, but waits while a
 * sign-in is still running. SignedOutForm resubmits once after the account-switch question is
 * confirmed. SignedInPanel rebuilds its whole body from the model on each change and runs its
 * actions as detached coroutines that check QPointers after each await. AccountPanel is a summary
 * card built from the session that opens the screen on tap.
 */
#include "ui/features/account/views/account_screen.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <memory>
#include <vector>

#include "data/repositories/prefs_repository.h"
#include "data/repositories/session_repository.h"
#include "l10n/language.h"
#include "ui/core/fonts.h"
#include "ui/core/icons.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/chevron.h"
#include "ui/core/kit/field.h"
#include "ui/core/kit/icon_button.h"
#include "ui/core/kit/notice.h"
#include "ui/core/kit/panel.h"
#include "ui/core/kit/rule.h"
#include "ui/core/kit/scroll_area.h"
#include "ui/core/kit/segmented.h"
#include "ui/core/kit/text_block.h"
#include "ui/core/kit/text_field.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/router.h"
#include "ui/core/theme.h"
#include "ui/features/account/views/account_dialogs.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {

namespace {

// These are the segment keys that SignedOutForm compares against; the visible labels are set
// separately in retranslate.
const QString kAccountLogIn = QStringLiteral("logIn");
const QString kAccountCreate = QStringLiteral("create");

// A round, tinted mark behind an icon.
class AccountIconDisc : public QWidget {
 public:
  AccountIconDisc(IconName icon, int side, QWidget* parent = nullptr)
      : QWidget(parent), icon_(icon), side_(side) {
    // The widget is a fixed square, so the ellipse drawn over rect() is a circle.
    setFixedSize(side, side);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const VantoryColors& c = vantoryColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.accentSoft);
    painter.drawEllipse(rect());
    // The icon takes half the side and is centred: a side of 44 gives a 22-pixel icon drawn at
    // (11, 11).
    const int iconSide = side_ / 2;
    // The pixmap is rendered at the widget's device pixel ratio so it stays sharp on scaled
    // screens.
    const QPixmap pixmap = iconPixmap(icon_, c.accent, iconSide, devicePixelRatioF());
    painter.drawPixmap((side_ - iconSide) / 2, (side_ - iconSide) / 2, pixmap);
  }

 private:
  IconName icon_;
  int side_;
};

PcField* accountField(QWidget* input, QWidget* parent) {
  // The caption starts empty; setAccountCaption fills it so that retranslate can relabel it.
  return new PcField(QString(), input, parent);
}

void setAccountCaption(QWidget* box, const QString& caption) {
  // The cast relies on box having been made by accountField, as nameBox_, passwordBox_ and
  // emailBox_ are.
  static_cast<PcField*>(box)->caption()->setText(caption);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SignedOutForm

SignedOutForm::SignedOutForm(AccountContext context, PortfolioViewModel* portfolio, SignInForm::Mode mode,
                             QWidget* parent)
    : QWidget(parent),
      form_(new SignInForm(context, portfolio, mode, this)),
      mode_(new Segmented({kAccountLogIn, kAccountCreate}, {QString(), QString()},
                          mode == SignInForm::Mode::create ? kAccountCreate : kAccountLogIn, this)),
      name_(new PcTextField()),
      password_(new PcTextField()),
      email_(new PcTextField()),
      error_(new TextBlock({}, Fonts::body(13), &VantoryColors::loss, this)),
      submit_(new PcButton({}, PcButton::Look::filled, this)),
      note_(new TextBlock({}, Fonts::body(12.5), &VantoryColors::muted, this)) {
  setObjectName(QStringLiteral("signedOutForm"));
  mode_->setObjectName(QStringLiteral("accountMode"));
  name_->setObjectName(QStringLiteral("accountName"));
  password_->setObjectName(QStringLiteral("accountPassword"));
  email_->setObjectName(QStringLiteral("accountEmail"));
  error_->setObjectName(QStringLiteral("accountError"));
  submit_->setObjectName(QStringLiteral("accountSubmit"));
  note_->setObjectName(QStringLiteral("accountNote"));
  password_->setEchoMode(QLineEdit::Password);
  // The name field is capped at 200 characters; the create check allows fewer.
  name_->setMaxLength(200);
  submit_->setSize(PcButton::Size::regular);
  submit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(mode_);
  column->addSpacing(4);
  nameBox_ = accountField(name_, this);
  passwordBox_ = accountField(password_, this);
  emailBox_ = accountField(email_, this);
  column->addWidget(nameBox_);
  column->addWidget(passwordBox_);
  column->addWidget(emailBox_);
  column->addWidget(error_);
  column->addSpacing(4);
  column->addWidget(submit_);
  column->addWidget(note_);

  // The segment does not switch by itself. The form's mode changes, and retranslate selects the
  // matching segment, so the control always shows the form's mode.
  connect(mode_, &Segmented::changeRequested, this, [this](const QString& value) {
    form_->setMode(value == kAccountCreate ? SignInForm::Mode::create : SignInForm::Mode::logIn);
    retranslate();
  });
  // The task is not awaited; submit runs on by itself and checks its own QPointer.
  connect(submit_, &QPushButton::clicked, this, [this] { static_cast<void>(submit()); });
  // Enter in any of the three fields submits, the same as the button.
  for (PcTextField* f : {name_, password_, email_})
    connect(f, &QLineEdit::returnPressed, this, [this] { static_cast<void>(submit()); });
  // Every change of the form's error or working state goes straight to refresh.
  connect(form_, &SignInForm::changed, this, &SignedOutForm::refresh);
  retranslate();
}

QString SignedOutForm::errorText() const {
  return form_->error();
}

void SignedOutForm::retranslate() {
  // Captions, labels and the email field's visibility all follow the mode, so this runs both on a
  // language change and on a mode switch.
  const bool creating = form_->mode() == SignInForm::Mode::create;
  mode_->setLabels({tr("Log in"), tr("Create account")});
  mode_->setSelected(creating ? kAccountCreate : kAccountLogIn);
  setAccountCaption(nameBox_, creating ? tr("Username") : tr("Username or Account ID"));
  setAccountCaption(passwordBox_, tr("Password"));
  setAccountCaption(emailBox_, tr("Email (optional)"));
  emailBox_->setVisible(creating);
  submit_->setText(creating ? tr("Create account") : tr("Log in"));
  note_->setText(
      tr("Your data stays on this computer until you connect. Connecting uploads it to your account."));
  refresh();
}

void SignedOutForm::refresh() {
  error_->setText(form_->error());
  // The error line is hidden when empty. The submit button and the mode switch are disabled while
  // the form works.
  error_->setVisible(!form_->error().isEmpty());
  submit_->setEnabled(!form_->working());
  mode_->setEnabled(!form_->working());
}

QCoro::Task<> SignedOutForm::submit() {
  QPointer<SignedOutForm> self(this);
  // There are at most two rounds. The first uses replace=false; if it answers switchNeeded and the
  // user confirms, a second round runs with replace=true.
  bool replace = false;
  for (;;) {
    // Arguments made before the wait, as locals (GCC 12 and temporaries in an awaited call).
    QString name = name_->text();
    QString pass = password_->text();
    QString email = email_->text();
    const SignInForm::Outcome outcome =
        co_await form_->submit(std::move(name), std::move(pass), std::move(email), replace);
    // If the widget is gone, the loop stops without touching members.
    if (!self) co_return;
    if (outcome == SignInForm::Outcome::done) {
      Q_EMIT signedIn();
      co_return;
    }
    // Refused and gone outcomes end here, and so does a second switchNeeded that comes back with
    // replace already set.
    if (outcome != SignInForm::Outcome::switchNeeded || replace) co_return;
    // The name is copied out before the question, because the form can change while the dialog is
    // open.
    std::optional<QString> from = form_->switchFrom();
    const bool confirmed = co_await askAccountSwitch(this, std::move(from));
    if (!self || !confirmed) co_return;
    replace = true;
  }
}

void SignedOutForm::changeEvent(QEvent* event) {
  // The captions are re-read on a language change, and then the base class handles the event.
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// SignedInPanel

SignedInPanel::SignedInPanel(AccountContext context, std::function<void()> removed, QWidget* parent)
    : QWidget(parent),
      context_(context),
      removed_(std::move(removed)),
      model_(new SignedInModel(context, this)),
      column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("signedInPanel"));
  column_->setContentsMargins(0, 0, 0, 0);
  connect(model_, &SignedInModel::changed, this, &SignedInPanel::rebuild);
  // Building first shows the session's name and number at once; when load finishes, changed()
  // triggers another rebuild with the server's details.
  rebuild();
  static_cast<void>(model_->load());
}

void SignedInPanel::rebuild() {
  // The whole body is discarded and rebuilt from the model, which removes the old device rows and
  // buttons. On the first call body_ is null, and delete does nothing.
  delete body_;
  body_ = new QWidget(this);
  column_->addWidget(body_);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* who =
      new TextLine(tr("Signed in as ") + model_->username(), Fonts::title(19), &VantoryColors::text, body_);
  who->setObjectName(QStringLiteral("signedInAs"));
  column->addWidget(who);

  // The account number, for support.
  auto* idCard = new PcPanel({}, 18, 8, body_);
  idCard->setObjectName(QStringLiteral("accountIdCard"));
  auto* idBody = new QWidget(idCard);
  auto* idColumn = new QVBoxLayout(idBody);
  idColumn->setContentsMargins(0, 0, 0, 0);
  idColumn->setSpacing(6);
  idColumn->addWidget(
      new TextLine(tr("Account ID"), Fonts::body(12, QFont::Medium), &VantoryColors::muted, idBody));
  auto* idRow = new QHBoxLayout();
  // The number is captured by value, so the copy handler keeps the text that was shown when the
  // body was built.
  const QString number = model_->accountNumber();
  auto* numberLine = new TextLine(number, Fonts::mono(24, QFont::Medium), &VantoryColors::text, idBody);
  numberLine->setObjectName(QStringLiteral("accountNumber"));
  idRow->addWidget(numberLine, 1);
  auto* copy = new PcIconButton(IconName::copy, 34, 17, tr("Copy"), idBody);
  copy->setObjectName(QStringLiteral("accountNumberCopy"));
  connect(copy, &QAbstractButton::clicked, this, [this, copy, number] {
    // The copy button puts the number on the clipboard, changes its tooltip, and shows a notice on
    // the panel.
    QGuiApplication::clipboard()->setText(number);
    copy->setToolTip(tr("Copied"));
    showNotice(this, tr("Copied"), QStringLiteral("accountNotice"));
  });
  idRow->addWidget(copy);
  idColumn->addLayout(idRow);
  idColumn->addWidget(new TextBlock(tr("Support uses this ID to help you, e.g. to reset a password."),
                                    Fonts::body(12.5), &VantoryColors::muted, idBody));
  idCard->setBody(idBody);
  column->addWidget(idCard);

  // The email line appears only when the details hold a non-empty email.
  if (const QString email = model_->email(); !email.isEmpty()) {
    auto* line = new TextLine(tr("Email") + QStringLiteral(": ") + email, Fonts::body(14),
                              &VantoryColors::text, body_);
    line->setObjectName(QStringLiteral("accountEmailLine"));
    column->addWidget(line);
  }

  // Devices, when the details loaded.
  if (model_->details()) {
    column->addSpacing(6);
    column->addWidget(new TextLine(tr("Devices"), Fonts::title(16), &VantoryColors::text, body_));
    // The current language name is the locale used by lastSeen for each device's date and time.
    const QString locale = Language::currentName();
    for (const AccountDevice& device : model_->details()->devices) {
      auto* row = new QWidget(body_);
      row->setObjectName(QStringLiteral("deviceRow"));
      // The device id is kept as a dynamic property on the row.
      row->setProperty("deviceId", device.deviceId);
      auto* rowLayout = new QHBoxLayout(row);
      rowLayout->setContentsMargins(0, 4, 0, 4);
      auto* texts = new QVBoxLayout();
      texts->setSpacing(2);
      texts->addWidget(
          new TextLine(device.deviceName, Fonts::body(14, QFont::Medium), &VantoryColors::text, row));
      auto* seen = new TextLine(
          device.thisDevice ? tr("This device") : AccountTexts::lastSeen(device.lastSeenAt, locale),
          Fonts::body(12.5), &VantoryColors::muted, row);
      seen->setObjectName(QStringLiteral("deviceSeen"));
      texts->addWidget(seen);
      rowLayout->addLayout(texts, 1);
      if (!device.thisDevice) {
        auto* revokeButton = new PcButton(tr("Log out"), PcButton::Look::outlined, row);
        revokeButton->setObjectName(QStringLiteral("deviceRevoke"));
        revokeButton->setSize(PcButton::Size::small);
        // The id is copied so the lambda holds its own string after the loop variable moves on.
        const QString id = device.deviceId;
        connect(revokeButton, &QPushButton::clicked, this, [this, id] { static_cast<void>(revoke(id)); });
        rowLayout->addWidget(revokeButton);
      }
      column->addWidget(row);
      column->addWidget(new Rule(body_));
    }
  }

  column->addSpacing(6);
  const auto action = [&](const QString& label, PcButton::Look look, const QString& objectName) {
    auto* button = new PcButton(label, look, body_);
    button->setObjectName(objectName);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Each action button is disabled while busy_ is set at the time of the rebuild.
    button->setEnabled(!busy_);
    column->addWidget(button);
    return button;
  };
  connect(
      action(tr("Change name or email"), PcButton::Look::outlined, QStringLiteral("accountChangeProfile")),
      &QPushButton::clicked, this, [this] { static_cast<void>(changeProfile()); });
  connect(action(tr("Change password"), PcButton::Look::outlined, QStringLiteral("accountChangePassword")),
          &QPushButton::clicked, this, [this] { static_cast<void>(changePassword()); });
  connect(action(tr("Log out"), PcButton::Look::outlined, QStringLiteral("accountLogOut")),
          &QPushButton::clicked, this, [this] { static_cast<void>(logOut()); });
  connect(action(tr("Delete account"), PcButton::Look::dangerOutlined, QStringLiteral("accountDelete")),
          &QPushButton::clicked, this, [this] { static_cast<void>(deleteAccount()); });
}

void SignedInPanel::failed(const QString& text) {
  // Failures are shown as a notice over this panel under the object name "accountNotice".
  showNotice(this, text, QStringLiteral("accountNotice"));
}

QCoro::Task<> SignedInPanel::revoke(QString deviceId) {
  QPointer<SignedInPanel> self(this);
  QCoro::Task<std::optional<QString>> revoking = model_->revokeDevice(std::move(deviceId));
  // On success the model reloads, and the rebuild that follows removes the revoked device's row.
  const std::optional<QString> failure = co_await std::move(revoking);
  if (self && failure) self->failed(*failure);
}

namespace {

// What is typed into a field of a question, kept after the question and its fields are gone.
std::shared_ptr<QString> keptAccountText(PcTextField* field) {
  // The field's current text is copied now and then updated on each textChanged. The connection
  // uses the field as its context, so it ends when the field is destroyed, and the shared string
  // keeps the last value.
  auto kept = std::make_shared<QString>(field->text());
  QObject::connect(field, &QLineEdit::textChanged, field, [kept](const QString& text) { *kept = text; });
  return kept;
}

}  // namespace

QCoro::Task<> SignedInPanel::changeProfile() {
  QPointer<SignedInPanel> self(this);
  auto* name = new PcTextField();
  name->setObjectName(QStringLiteral("profileName"));
  // Both fields start with the model's current name and email.
  name->setText(model_->username());
  auto* email = new PcTextField();
  email->setObjectName(QStringLiteral("profileEmail"));
  email->setText(model_->email());
  const std::shared_ptr<QString> typedName = keptAccountText(name);
  const std::shared_ptr<QString> typedEmail = keptAccountText(email);
  // Made before the wait: a braced list inside an awaited call trips GCC 12.
  std::vector<CaptionedField> fields;
  fields.emplace_back(tr("Username"), name);
  fields.emplace_back(tr("Email"), email);
  QCoro::Task<std::optional<QString>> asking = askPassword(
      this, tr("Change name or email"), QString(), std::move(fields), QStringLiteral("profileDialog"));
  const std::optional<QString> password = co_await std::move(asking);
  // A cancel or a destroyed panel ends the action with nothing sent.
  if (!self || !password) co_return;
  QCoro::Task<std::optional<QString>> updating =
      self->model_->updateProfile(*password, *typedEmail, *typedName);
  const std::optional<QString> failure = co_await std::move(updating);
  if (self && failure) self->failed(*failure);
}

QCoro::Task<> SignedInPanel::changePassword() {
  QPointer<SignedInPanel> self(this);
  auto* next = new PcTextField();
  next->setObjectName(QStringLiteral("newPasswordField"));
  next->setEchoMode(QLineEdit::Password);
  const std::shared_ptr<QString> typed = keptAccountText(next);
  std::vector<CaptionedField> fields;
  fields.emplace_back(tr("New password"), next);
  QCoro::Task<std::optional<QString>> asking = askPassword(
      this, tr("Change password"), QString(), std::move(fields), QStringLiteral("passwordDialog"));
  const std::optional<QString> password = co_await std::move(asking);
  if (!self || !password) co_return;
  // The new password's length is checked only after the dialog closes, so a short one ends with a
  // notice and nothing sent.
  if (typed->size() < kMinPasswordLength) {
    self->failed(AccountTexts::passwordTooShort());
    co_return;
  }
  QCoro::Task<std::optional<QString>> changing = self->model_->changePassword(*password, *typed);
  const std::optional<QString> failure = co_await std::move(changing);
  if (!self) co_return;
  // The failure text or a success notice is shown on the panel.
  if (failure) {
    self->failed(*failure);
  } else {
    showNotice(self, tr("Password changed. Other devices were logged out."), QStringLiteral("accountNotice"));
  }
}

QCoro::Task<> SignedInPanel::deleteAccount() {
  QPointer<SignedInPanel> self(this);
  auto* word = new PcTextField();
  word->setObjectName(QStringLiteral("deleteWordField"));
  const std::shared_ptr<QString> typed = keptAccountText(word);
  std::vector<CaptionedField> fields;
  fields.emplace_back(SignedInModel::deleteWord(), word);
  // The explanation embeds the translated confirmation word, the same word deleteConfirmed
  // compares against.
  const QString explanation =
      tr("This deletes your account and everything on the server. This computer keeps its data, on this "
         "computer only. Type ") +
      SignedInModel::deleteWord() + tr(" to confirm.");
  QCoro::Task<std::optional<QString>> asking =
      askPassword(this, tr("Delete account"), explanation, std::move(fields), QStringLiteral("deleteDialog"));
  const std::optional<QString> password = co_await std::move(asking);
  if (!self || !password) co_return;
  // A wrong or missing word ends the action silently with nothing sent.
  if (!SignedInModel::deleteConfirmed(*typed)) co_return;
  // The window is captured before the wait, because success signs the device out and the panel is
  // replaced.
  QPointer<QWidget> window = self->window();
  QCoro::Task<std::optional<QString>> deleting = self->model_->deleteAccount(*password);
  const std::optional<QString> failure = co_await std::move(deleting);
  // Signed out on success: the account view has replaced this panel by now.
  if (failure && window) showNotice(window, *failure, QStringLiteral("accountNotice"));
}

QCoro::Task<> SignedInPanel::logOut() {
  QPointer<SignedInPanel> self(this);
  // The window is captured before any await; a later notice can still be shown if this panel has
  // been replaced when the session changed.
  QPointer<QWidget> window = this->window();
  const LogOutChoice choice = co_await askLogOut(this);
  if (!self || choice == LogOutChoice::cancel || context_.account == nullptr) co_return;
  AccountService* account = context_.account;
  // The callback is copied into the coroutine so it can still be called after this panel has been
  // deleted by a session change.
  const std::function<void()> removed = removed_;
  if (choice == LogOutChoice::keepData) {
    // Keeping the data skips the unsent check and the removed callback; only a keyring problem is
    // reported.
    const QString problem = co_await logOutOf(*account, false);
    if (!problem.isEmpty() && window) showNotice(window, problem, QStringLiteral("accountNotice"));
    co_return;
  }
  std::int64_t unsent = 0;
  try {
    // unsentAfterSync answers how many changes still have not reached the server; if it fails, the
    // log-out stops and its text is shown.
    unsent = co_await account->unsentAfterSync();
  } catch (const std::exception& e) {
    if (self) self->failed(accountError(e));
    co_return;
  }
  if (!self) co_return;
  // The extra question is asked only when the count is above zero.
  if (unsent > 0) {
    const bool confirmed = co_await askRemoveUnsent(this, unsent);
    if (!self || !confirmed) co_return;
  }
  const QString problem = co_await logOutOf(*account, true);
  if (!problem.isEmpty() && window) showNotice(window, problem, QStringLiteral("accountNotice"));
  // The callback runs after the erasing log-out even when a keyring problem was reported.
  if (removed) removed();
}

void SignedInPanel::changeEvent(QEvent* event) {
  // On a language change the whole body is rebuilt, which re-reads every translated text.
  if (event->type() == QEvent::LanguageChange) rebuild();
  QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// ServerAddress

ServerAddress::ServerAddress(SessionRepository* session, QWidget* parent)
    : QWidget(parent),
      session_(session),
      header_(new QPushButton(this)),
      chevron_(new Chevron(16, header_)),
      headerText_(new TextLine({}, Fonts::body(14, QFont::Medium), &VantoryColors::text, header_)),
      body_(new QWidget(this)),
      hint_(new TextBlock({}, Fonts::body(12.5), &VantoryColors::muted, body_)),
      field_(new PcTextField()),
      save_(new PcButton({}, PcButton::Look::outlined, body_)),
      error_(new TextBlock({}, Fonts::body(13), &VantoryColors::loss, body_)) {
  setObjectName(QStringLiteral("serverAddress"));
  header_->setObjectName(QStringLiteral("serverAddressHeader"));
  field_->setObjectName(QStringLiteral("serverAddressField"));
  save_->setObjectName(QStringLiteral("serverAddressSave"));
  error_->setObjectName(QStringLiteral("serverAddressError"));
  header_->setFlat(true);
  header_->setCursor(Qt::PointingHandCursor);
  // The header is a borderless, transparent button so that the chevron and its text act as one
  // click target.
  header_->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
  header_->setFixedHeight(36);
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(8);
  headerRow->addWidget(chevron_);
  headerRow->addWidget(headerText_, 1);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(header_);
  column->addWidget(body_);
  auto* bodyColumn = new QVBoxLayout(body_);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(8);
  bodyColumn->addWidget(hint_);
  auto* row = new QHBoxLayout();
  row->setSpacing(8);
  row->addWidget(field_, 1);
  row->addWidget(save_);
  bodyColumn->addLayout(row);
  bodyColumn->addWidget(error_);
  // The section starts collapsed, with the error line hidden.
  error_->hide();
  body_->hide();
  // The field starts with the stored address when a session exists.
  if (session_ != nullptr) field_->setText(session_->serverUrl());

  connect(header_, &QPushButton::clicked, this, [this] { setExpanded(!expanded()); });
  connect(save_, &QPushButton::clicked, this, &ServerAddress::save);
  connect(field_, &QLineEdit::returnPressed, this, &ServerAddress::save);
  retranslate();
}

bool ServerAddress::expanded() const {
  // isHidden reflects only an explicit hide; isVisible would also be false while the whole screen
  // is not shown.
  return !body_->isHidden();
}

void ServerAddress::setExpanded(bool expanded) {
  body_->setVisible(expanded);
  // The chevron is told whether the widget is currently visible, together with the new open state.
  chevron_->setOpen(expanded, isVisible());
}

QString ServerAddress::errorText() const {
  // A hidden error line answers an empty text even if it still holds an older one.
  return error_->isHidden() ? QString() : error_->text();
}

void ServerAddress::save() {
  // Without a session there is nothing to store, so saving does nothing.
  if (session_ == nullptr) return;
  const QString problem = saveServerAddress(*session_, field_->text());
  error_->setText(problem);
  error_->setVisible(!problem.isEmpty());
  // On success the field is refilled with the address as the session now holds it.
  if (problem.isEmpty()) field_->setText(session_->serverUrl());
}

void ServerAddress::retranslate() {
  headerText_->setText(tr("Server address"));
  hint_->setText(tr("Only change this if support tells you to."));
  save_->setText(tr("Save"));
}

void ServerAddress::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// AccountScreen

AccountScreen::AccountScreen(AccountContext context, PortfolioViewModel* portfolio, PrefsRepository& prefs,
                             Router* router, Options options, QWidget* parent)
    : QWidget(parent),
      context_(context),
      portfolio_(portfolio),
      prefs_(prefs),
      router_(router),
      options_(options),
      title_(new TextLine({}, Fonts::title(options.standalone ? 24 : 20), &VantoryColors::text)),
      content_(new QVBoxLayout()),
      server_(new ServerAddress(context.session)) {
  setObjectName(QStringLiteral("accountScreen"));
  title_->setObjectName(QStringLiteral("accountTitle"));
  // The title reads its text through a lambda, so it can produce the translated word again later.
  title_->setTextSource([] { return tr("Account"); });
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QScrollArea* scroll = clearScrollArea(this);
  outer->addWidget(scroll);
  auto* page = new QWidget();
  page->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(page);
  // The margins differ between the standalone page (24, 32, 24, 24) and the embedded one (28, 24,
  // 56, 24).
  column->setContentsMargins(options.standalone ? 24 : 28, options.standalone ? 32 : 24,
                             options.standalone ? 24 : 56, 24);
  column->setSpacing(16);
  auto* header = new QHBoxLayout();
  header->setSpacing(10);
  // Only the standalone page has a back button; the embedded page's leave() pops the router
  // instead.
  if (options.standalone) {
    back_ = new PcIconButton(IconName::arrowBack, 34, 18, tr("Back"), page);
    back_->setObjectName(QStringLiteral("accountBack"));
    connect(back_, &QAbstractButton::clicked, this, &AccountScreen::leave);
    header->addWidget(back_);
  }
  header->addWidget(title_, 1);
  column->addLayout(header);
  column->addLayout(content_);
  column->addSpacing(8);
  column->addWidget(new Rule(page));
  column->addWidget(server_);
  column->addStretch(1);
  scroll->setWidget(page);
  scroll->setWidgetResizable(true);

  // Any session change asks for a rebuild; rebuild itself decides whether the shown part has to
  // change.
  if (context_.session != nullptr)
    connect(context_.session, &SessionRepository::changed, this, &AccountScreen::rebuild);
  // The first rebuild happens here, which places the form or the panel in the content area.
  rebuild();
}

void AccountScreen::rebuild() {
  // Signing in or out changes the part shown; other session changes (a stored server address) keep
  // what the user is typing.
  std::optional<std::int64_t> account;
  if (context_.session != nullptr && context_.session->signedIn())
    account = context_.session->accountId().value_or(0);
  // If the shown part already matches, nothing changes: for example, a stored server address or a
  // second change while signed in as 42 keeps the same form or panel.
  if (shownFor_ && *shownFor_ == account) return;
  // Signing in changes the session halfway through the form's work; the form finishes first.
  if (signedOut_ != nullptr && signedOut_->form()->working()) {
    // The rebuild is remembered and happens after the form finishes, through the handler connected
    // below.
    rebuildPending_ = true;
    return;
  }
  // shownFor_ is set only when a swap really happens, so a deferred rebuild compares against the
  // part still on screen.
  shownFor_ = account;
  delete signedOut_;
  delete signedIn_;
  signedOut_ = nullptr;
  signedIn_ = nullptr;
  if (account) {
    // router_ is captured by value, because the lambda can run from a log-out after this panel is
    // gone.
    signedIn_ = new SignedInPanel(context_, [router = router_] {
      // The data is gone from this device: back to the start.
      if (router != nullptr) router->go(QStringLiteral("/welcome"));
    });
    content_->addWidget(signedIn_);
  } else {
    signedOut_ = new SignedOutForm(context_, portfolio_,
                                   options_.create ? SignInForm::Mode::create : SignInForm::Mode::logIn);
    connect(signedOut_, &SignedOutForm::signedIn, this, &AccountScreen::finishedSignIn);
    connect(signedOut_->form(), &SignInForm::changed, this, [this] {
      // The handler acts only on a pending rebuild, and only once the form has stopped working.
      if (!rebuildPending_ || signedOut_ == nullptr || signedOut_->form()->working()) return;
      rebuildPending_ = false;
      // After the form's work has run to its end (and said so).
      QTimer::singleShot(0, this, &AccountScreen::rebuild);
    });
    content_->addWidget(signedOut_);
  }
}

void AccountScreen::finishedSignIn() {
  // The welcome flag is set and the router sends the user home only when the screen was opened
  // from the welcome view.
  if (!options_.fromWelcome) return;  // the signed-in panel has taken the form's place
  prefs_.set("welcomed", "true");
  if (router_ != nullptr) router_->go(QStringLiteral("/home"));
}

void AccountScreen::leave() {
  if (router_ == nullptr) return;
  // The embedded page goes back by popping the router.
  if (!options_.standalone) {
    router_->pop();
    return;
  }
  // Back where the user came from: the welcome view on a first run (the first-run rule sends
  // "/welcome" on to the main window otherwise).
  router_->go(options_.fromWelcome ? QStringLiteral("/welcome") : QStringLiteral("/home"));
}

void AccountScreen::changeEvent(QEvent* event) {
  // Only the back button's tooltip needs updating here; the title reads its text through its
  // source.
  if (event->type() == QEvent::LanguageChange && back_ != nullptr) back_->setToolTip(tr("Back"));
  QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// AccountPanel

AccountPanel::AccountPanel(SessionRepository* session, std::function<void()> open, QWidget* parent)
    : QWidget(parent), session_(session) {
  setObjectName(QStringLiteral("accountPanel"));
  // The card is the outer frame; its body is set below, after the row has been filled.
  auto* panel = new PcPanel({}, 18, 0, this);
  card_ = panel;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel);
  auto* body = new QWidget(panel);
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  icon_ = new QLabel(body);
  row->addWidget(icon_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(3);
  headline_ = new TextLine({}, Fonts::body(15, QFont::DemiBold), &VantoryColors::text, body);
  headline_->setObjectName(QStringLiteral("accountPanelHeadline"));
  detail_ = new TextBlock({}, Fonts::body(13), &VantoryColors::muted, body);
  detail_->setObjectName(QStringLiteral("accountPanelDetail"));
  action_ = new TextLine({}, Fonts::body(13, QFont::Medium), &VantoryColors::accent, body);
  texts->addWidget(headline_);
  texts->addWidget(detail_);
  texts->addWidget(action_);
  row->addLayout(texts, 1);
  auto* chevron = new Chevron(16, body);
  // The chevron is drawn closed; it appears only when signed in and marks the card as something
  // that opens.
  chevron->setOpen(false, false);
  chevron_ = chevron;
  row->addWidget(chevron_, 0, Qt::AlignVCenter);
  panel->setBody(body);
  // A tap on the card calls open, with "Account" as the accessible label.
  panel->setTapAction(std::move(open), tr("Account"));
  // The card follows every session change; without a session it stays in the signed-out wording.
  if (session_ != nullptr) connect(session_, &SessionRepository::changed, this, &AccountPanel::refresh);
  refresh();
}

QString AccountPanel::headline() const {
  if (session_ != nullptr && session_->signedIn())
    return tr("Signed in as ") + session_->username().value_or(QString());
  return tr("On this computer only");
}

QString AccountPanel::detail() const {
  if (session_ != nullptr && session_->signedIn())
    return tr("Account ID") + QLatin1Char(' ') + formatAccountId(session_->accountId().value_or(0));
  return tr("Not signed in. Everything stays on this computer; log in to sync with your other devices.");
}

void AccountPanel::refresh() {
  const bool signedIn = session_ != nullptr && session_->signedIn();
  // The previous disc, the first widget child of the icon label, is deleted before a new one is
  // made. On the first call there is none, and delete does nothing.
  delete icon_->findChild<QWidget*>();
  auto* disc = new AccountIconDisc(signedIn ? IconName::person : IconName::computer, 44, icon_);
  icon_->setFixedSize(44, 44);
  disc->show();
  headline_->setText(headline());
  detail_->setText(detail());
  action_->setText(tr("Log in or create an account"));
  // The "Log in" line shows only when signed out, and the chevron only when signed in.
  action_->setVisible(!signedIn);
  chevron_->setVisible(signedIn);
}

void AccountPanel::changeEvent(QEvent* event) {
  // A language change re-reads every text through refresh.
  if (event->type() == QEvent::LanguageChange) refresh();
  QWidget::changeEvent(event);
}

}  // namespace vantory
