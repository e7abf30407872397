/*
 * Turns account operations into what the account screens show, without any widgets. accountError
 * maps a failure's class to its text, and formatAccountId gives the account number its dashed
 * form. SignInForm checks the name and password locally, then runs sign-up or log-in through
 * AccountService. It reports a switchNeeded outcome when the device holds another account's data,
 * and after success it makes sure a portfolio exists. SignedInModel loads the server's details and
 * routes each action through run and attempt, so a success reloads the details. Each form keeps an
 * error text and a working flag and emits changed() whenever either moves; each coroutine checks a
 * QPointer to itself after every await before touching members.
 */
#include "ui/features/account/view_models/account_view_model.h"

#include <QDebug>
#include <QRegularExpression>
#include <utility>

#include "data/logging.h"
#include "data/repositories/session_repository.h"
#include "data/services/api_client.h"
#include "data/services/endpoints.h"
#include "l10n/language.h"
#include "platform/secure_store.h"
#include "ui/core/format.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {

// ---------------------------------------------------------------------------------------------
// Texts

QString AccountTexts::switchQuestion(const std::optional<QString>& lastUsername) {
  // An absent or empty previous name becomes "?", and that text is used in both places the name
  // appears in the question.
  const QString who = lastUsername && !lastUsername->isEmpty() ? *lastUsername : QStringLiteral("?");
  return tr("This computer holds data from ") + who +
         tr(". Logging in to another account replaces it with that account's data. ") + who +
         tr("'s data stays safe on the server. Changes never synced stay here and go to the new account.");
}

QString AccountTexts::unsentLoss(std::int64_t count) {
  // tr picks the singular or plural wording from the count, which is narrowed to int here.
  return tr("%n change(s) haven't reached the server and will be lost.", nullptr, static_cast<int>(count));
}

QString AccountTexts::lastSeen(const QDateTime& time, const QString& locale) {
  // The time is converted to local time first so that both parts show the user's zone. The date
  // (skeleton yMMMd) and the hour and minute (skeleton Hm) are formatted separately and joined
  // with a space.
  const QDateTime local = time.toLocalTime();
  return tr("Last seen ") + formatSkeleton(local, QStringLiteral("yMMMd"), locale) + QLatin1Char(' ') +
         formatSkeleton(local, QStringLiteral("Hm"), locale);
}

QString AccountTexts::passwordTooShort() {
  return tr("Password: at least 8 characters.");
}

// The classes are tested in this order and the first match decides. Anything that matches none of
// them, including a plain std::exception, gets the generic server text at the end.
QString accountError(const std::exception& error) {
  if (dynamic_cast<const Unreachable*>(&error) != nullptr)
    return AccountTexts::tr("Can't reach the server. Check the connection or the server address.");
  if (dynamic_cast<const RateLimited*>(&error) != nullptr)
    return AccountTexts::tr("Too many attempts. Please wait a moment and try again.");
  if (dynamic_cast<const UsernameTaken*>(&error) != nullptr)
    return AccountTexts::tr("That username is taken.");
  // Invalid and Banned carry their own text, which is shown as given, without translation.
  if (const auto* invalid = dynamic_cast<const Invalid*>(&error))
    return QString::fromStdString(invalid->message());
  if (const auto* banned = dynamic_cast<const Banned*>(&error))
    return QString::fromStdString(banned->reason());
  if (dynamic_cast<const WrongPassword*>(&error) != nullptr)
    return AccountTexts::tr("That password is not correct.");
  if (dynamic_cast<const InvalidCredentials*>(&error) != nullptr)
    return AccountTexts::tr("Wrong username or password.");
  // Not the server's fault: the sign-in could not be kept on this computer.
  if (dynamic_cast<const SecureStoreUnavailable*>(&error) != nullptr)
    return AccountTexts::tr("Can't keep the sign-in on this computer: the system keyring did not answer.");
  return AccountTexts::tr("The server had a problem. Please try again later.");
}

QString formatAccountId(std::int64_t accountId) {
  // The id is padded to a field width of 10 in base 10 with '0': 42 becomes "0000000042", head is
  // 4, and the result is "0000-000-042". For a 12-digit id such as 123456789012, head is 6 and the
  // result is "123456-789-012".
  const QString digits = QStringLiteral("%1").arg(accountId, 10, 10, QLatin1Char('0'));
  // Longer ids keep every digit; the last six are still split 3-3.
  const qsizetype head = digits.size() - 6;
  return digits.left(head) + QLatin1Char('-') + digits.mid(head, 3) + QLatin1Char('-') + digits.right(3);
}

namespace {

// Runs an account operation; answers the failure's text, or nothing on success.
// Waits for an account operation already under way; answers the failure's text, or nothing on
// success. It takes the task rather than a function making it: GCC 12 mishandles closures with
// captures handed by value to a coroutine (their strings were freed twice).
QCoro::Task<std::optional<QString>> attempt(QCoro::Task<> operation) {
  // The text is made in the handler and returned after it.
  std::optional<QString> failure;
  try {
    // Any std::exception from the operation is logged under lcSync and turned into its text.
    // Anything not derived from std::exception is not caught here.
    co_await std::move(operation);
  } catch (const std::exception& e) {
    qCWarning(lcSync).noquote() << QStringLiteral("Account: ") + QString::fromUtf8(e.what());
    failure = accountError(e);
  }
  co_return failure;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SignInForm

SignInForm::SignInForm(AccountContext context, PortfolioViewModel* portfolio, Mode mode, QObject* parent)
    : QObject(parent), context_(context), portfolio_(portfolio), mode_(mode) {}

// Only the mode and the error change; working_ and switchFrom_ are left as they are.
void SignInForm::setMode(Mode mode) {
  mode_ = mode;
  error_.clear();
  Q_EMIT changed();
}

void SignInForm::setError(const QString& error) {
  error_ = error;
  Q_EMIT changed();
}

QString SignInForm::check(const QString& name, const QString& password) const {
  // The pattern is static, so it is compiled once. The trimmed name must be 3 to 24 letters,
  // digits, '_', '.' or '-', and this applies only in create mode; in log-in mode any name passes.
  static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_.-]{3,24}$"));
  if (mode_ == Mode::create && !shape.match(name.trimmed()).hasMatch())
    return tr("Username: 3-24 characters, letters, digits, _ . -");
  // The length is counted in UTF-16 units on the untrimmed password and is checked in both modes.
  if (password.size() < kMinPasswordLength) return AccountTexts::passwordTooShort();
  return {};
}

QCoro::Task<SignInForm::Outcome> SignInForm::submit(QString name, QString password, QString email,
                                                    bool replace) {
  // A second submit while one is running is refused without changing the error line.
  if (working_) co_return Outcome::refused;
  name = name.trimmed();
  if (const QString problem = check(name, password); !problem.isEmpty()) {
    setError(problem);
    co_return Outcome::refused;
  }
  // A form without an account service reports the same text as an unreachable server.
  if (context_.account == nullptr) {
    setError(accountError(Unreachable()));
    co_return Outcome::refused;
  }
  // self tells whether the form still exists after each await. account is copied so the call does
  // not read a member after the form might be gone.
  QPointer<SignInForm> self(this);
  AccountService* account = context_.account;
  error_.clear();
  // working_ is set and announced before the first await, so a view can disable its submit button
  // for the whole round trip.
  working_ = true;
  Q_EMIT changed();
  std::optional<QString> failure;
  std::optional<QString> switchFrom;
  bool switchNeeded = false;
  try {
    if (mode_ == Mode::create) {
      QString trimmedEmail = email.trimmed();
      co_await account->signUp(std::move(name), std::move(password), std::move(trimmedEmail), replace);
    } else {
      co_await account->logIn(std::move(name), std::move(password), replace);
    }
  } catch (const AccountSwitchNeeded& e) {
    switchNeeded = true;
    switchFrom = e.lastUsername();
  } catch (const std::exception& e) {
    qCWarning(lcSync).noquote() << QStringLiteral("Account: ") + QString::fromUtf8(e.what());
    failure = accountError(e);
  }
  if (!self) co_return Outcome::gone;
  if (switchNeeded) {
    working_ = false;
    // The error stays empty. The view reads switchFrom(), asks the user, and submits again with
    // replace set to true.
    switchFrom_ = switchFrom;
    Q_EMIT changed();
    co_return Outcome::switchNeeded;
  }
  if (failure) {
    working_ = false;
    setError(*failure);
    co_return Outcome::refused;
  }
  // Signed in: the ledger needs a portfolio to show (a new account starts with none).
  if (QPointer<PortfolioViewModel> portfolio = portfolio_) {
    try {
      (void)co_await portfolio->ensurePortfolio();
    } catch (const std::exception& e) {
      qCWarning(lcUi).noquote() << QStringLiteral("Account: no portfolio made: ") +
                                       QString::fromUtf8(e.what());
    }
  }
  if (!self) co_return Outcome::gone;
  // working_ stays true until the portfolio step has finished, so anything watching working() sees
  // the form busy until the very end.
  working_ = false;
  Q_EMIT changed();
  co_return Outcome::done;
}

// ---------------------------------------------------------------------------------------------
// SignedInModel

SignedInModel::SignedInModel(AccountContext context, QObject* parent) : QObject(parent), context_(context) {}

QCoro::Task<> SignedInModel::load() {
  if (context_.account == nullptr) co_return;
  QPointer<SignedInModel> self(this);
  // Each call takes the next number. For example, load A gets 1 and load B gets 2; if A's answer
  // arrives after B started, 1 differs from loads_ (2) and A's answer is dropped.
  const int number = ++loads_;
  AccountService* account = context_.account;
  std::optional<Me> loaded;
  try {
    loaded = co_await account->me();
  } catch (const std::exception& e) {
    // Only the details go missing; the session still says who is signed in.
    qCWarning(lcSync).noquote() << QStringLiteral("Account details: ") + QString::fromUtf8(e.what());
  }
  if (!self || number != self->loads_) co_return;
  // If the first load fails, details_ stays empty and changed() is still emitted.
  if (!loaded && self->details_) co_return;  // keep what was shown before a passing failure
  self->details_ = std::move(loaded);
  Q_EMIT self->changed();
}

QString SignedInModel::username() const {
  // The server's details come first, then the session's name, then an empty text.
  if (details_ && !details_->username.isEmpty()) return details_->username;
  if (context_.session != nullptr && context_.session->username()) return *context_.session->username();
  return {};
}

QString SignedInModel::accountNumber() const {
  // The server's display form comes first; otherwise the session's numeric id is formatted
  // locally.
  if (details_ && !details_->accountIdDisplay.isEmpty()) return details_->accountIdDisplay;
  if (context_.session != nullptr && context_.session->accountId())
    return formatAccountId(*context_.session->accountId());
  return {};
}

QString SignedInModel::email() const {
  if (details_ && details_->email && !details_->email->isEmpty()) return *details_->email;
  return {};
}

QCoro::Task<std::optional<QString>> SignedInModel::run(QCoro::Task<> operation) {
  QPointer<SignedInModel> self(this);
  // The reload is awaited before answering, so a caller sees fresh details once it has the result.
  // It is skipped on failure and when the model is gone.
  std::optional<QString> failure = co_await attempt(std::move(operation));
  if (!failure && self) co_await self->load();
  co_return failure;
}

QCoro::Task<std::optional<QString>> SignedInModel::revokeDevice(QString deviceId) {
  // The service's operation is started here and handed to run, which waits for it and reloads on
  // success.
  return run(context_.account->revokeDevice(std::move(deviceId)));
}

QCoro::Task<std::optional<QString>> SignedInModel::updateProfile(QString password, QString email,
                                                                 QString username) {
  return run(context_.account->update(std::move(password), std::move(email), std::move(username)));
}

QCoro::Task<std::optional<QString>> SignedInModel::changePassword(QString password, QString newPassword) {
  return run(context_.account->changePassword(std::move(password), std::move(newPassword)));
}

QCoro::Task<std::optional<QString>> SignedInModel::deleteAccount(QString password) {
  // No details to reload afterwards: the account is gone and the device signed out.
  return attempt(context_.account->deleteAccount(std::move(password)));
}

QString SignedInModel::deleteWord() {
  return tr("DELETE");
}

bool SignedInModel::deleteConfirmed(const QString& typed) {
  // The comparison is exact and case-sensitive after trimming, against the translated word.
  return typed.trimmed() == deleteWord();
}

// ---------------------------------------------------------------------------------------------
// PasswordChangeForm

PasswordChangeForm::PasswordChangeForm(AccountContext context, QObject* parent)
    : QObject(parent), context_(context) {}

// Only the new password's length is checked here; the current password goes to the server
// unchecked.
QCoro::Task<bool> PasswordChangeForm::submit(QString currentPassword, QString newPassword) {
  if (working_ || context_.account == nullptr) co_return false;
  if (newPassword.size() < kMinPasswordLength) {
    error_ = AccountTexts::passwordTooShort();
    Q_EMIT changed();
    co_return false;
  }
  QPointer<PasswordChangeForm> self(this);
  AccountService* account = context_.account;
  error_.clear();
  working_ = true;
  Q_EMIT changed();
  QCoro::Task<> change = account->changePassword(std::move(currentPassword), std::move(newPassword));
  std::optional<QString> failure = co_await attempt(std::move(change));
  // If the form is gone, the result is still answered but no member is touched.
  if (!self) co_return !failure;
  working_ = false;
  // A success clears the error line; a failure puts its text there.
  error_ = failure.value_or(QString());
  Q_EMIT changed();
  co_return !failure;
}

QCoro::Task<QString> PasswordChangeForm::logOut() {
  // An empty text is returned without doing anything when the form is busy or has no account
  // service.
  if (working_ || context_.account == nullptr) co_return QString();
  QPointer<PasswordChangeForm> self(this);
  AccountService* account = context_.account;
  working_ = true;
  Q_EMIT changed();
  // false keeps the local data, as the plain log-out does.
  QString problem = co_await logOutOf(*account, false);
  if (self) {
    self->working_ = false;
    Q_EMIT self->changed();
  }
  co_return problem;
}

QCoro::Task<QString> logOutOf(AccountService& account, bool erase) {
  LogOutResult result;
  if (erase) {
    result = co_await account.logOutAndErase();
  } else {
    result = co_await account.logOut();
  }
  // complete() means nothing was left behind. Otherwise tokenKept is added to the log entry and to
  // the text shown.
  if (result.complete()) co_return QString();
  qCWarning(lcSync).noquote() << QStringLiteral("Log out: the token stays in the keyring: ") +
                                     result.tokenKept;
  co_return AccountTexts::tr("Logged out, but the sign-in could not be removed from the system keyring: ") +
      result.tokenKept;
}

// ---------------------------------------------------------------------------------------------
// Server address

QString saveServerAddress(SessionRepository& session, const QString& typed) {
  const QString text = typed.trimmed();
  try {
    session.setServerUrl(text);
  } catch (const endpoints::EndpointError& e) {
    qCWarning(lcSync).noquote() << QStringLiteral("Server address: ") + QString::fromUtf8(e.what());
    if (text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
      return AccountTexts::tr("That is not a server address.");
    return AccountTexts::tr("The address must start with https://");
  }
  return {};
}

}  // namespace vantory
