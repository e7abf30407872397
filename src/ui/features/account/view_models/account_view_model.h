#pragma once

// What the account screens know and do, without widgets: the texts of failures, the account number,
// the sign-in and sign-up form, the signed-in account's details and actions, the forced password
// change and the server address.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

#include "data/services/account_service.h"

namespace vantory {

class BanGuard;
class PortfolioViewModel;
class SessionRepository;
class SyncService;

// The account side of the program as the shell hands it to these views.
struct AccountContext {
  SessionRepository* session = nullptr;
  SyncService* sync = nullptr;
  AccountService* account = nullptr;
  BanGuard* banGuard = nullptr;

  [[nodiscard]] bool complete() const {
    return session != nullptr && sync != nullptr && account != nullptr && banGuard != nullptr;
  }
};

// Texts shared by the account views (translation context "vantory::AccountTexts").
class AccountTexts {
  Q_DECLARE_TR_FUNCTIONS(vantory::AccountTexts)

 public:
  // The body of the "Another account" question; "?" stands for an unknown previous user.
  static QString switchQuestion(const std::optional<QString>& lastUsername);
  // The warning before removing data that never reached the server.
  static QString unsentLoss(std::int64_t count);
  // "Last seen " and the time, in the locale's medium date and 24-hour time.
  static QString lastSeen(const QDateTime& time, const QString& locale);
  static QString passwordTooShort();
};

// The text a failed account operation shows, by the failure's class.
QString accountError(const std::exception& error);
// The account id in decimal, ten digits with leading zeros, split 4-3-3: 42 → "0000-000-042".
QString formatAccountId(std::int64_t accountId);

// Passwords shorter than this are refused before anything is sent.
inline constexpr int kMinPasswordLength = 8;

// The signed-out form: log in, or create an account.
class SignInForm : public QObject {
  Q_OBJECT

 public:
  enum class Mode { logIn, create };
  enum class Outcome {
    done,          // signed in
    refused,       // the error line says why
    switchNeeded,  // the device holds another account's data: ask, then submit with replace
    gone,          // the form went away meanwhile
  };

  SignInForm(AccountContext context, PortfolioViewModel* portfolio, Mode mode, QObject* parent = nullptr);

  [[nodiscard]] Mode mode() const { return mode_; }
  // Switching clears the error.
  void setMode(Mode mode);
  [[nodiscard]] const QString& error() const { return error_; }
  [[nodiscard]] bool working() const { return working_; }
  // The previous user named by the last switchNeeded outcome.
  [[nodiscard]] const std::optional<QString>& switchFrom() const { return switchFrom_; }

  // The local checks: the name's shape when creating, the password's length. Empty when fine.
  [[nodiscard]] QString check(const QString& name, const QString& password) const;
  QCoro::Task<Outcome> submit(QString name, QString password, QString email, bool replace);

 Q_SIGNALS:
  void changed();

 private:
  void setError(const QString& error);
  AccountContext context_;
  QPointer<PortfolioViewModel> portfolio_;
  Mode mode_;
  QString error_;
  bool working_ = false;
  std::optional<QString> switchFrom_;
};

// The signed-in account: its details from the server (when they loaded) and the actions on it.
class SignedInModel : public QObject {
  Q_OBJECT

 public:
  explicit SignedInModel(AccountContext context, QObject* parent = nullptr);

  // Asks the server for the details; a failure leaves them unloaded (the session's part shows).
  QCoro::Task<> load();
  [[nodiscard]] const std::optional<Me>& details() const { return details_; }

  [[nodiscard]] QString username() const;
  [[nodiscard]] QString accountNumber() const;
  // The e-mail when the details have a non-empty one.
  [[nodiscard]] QString email() const;

  // Waits for an action under way; on success reloads the details and answers nothing, on failure
  // answers the failure's text.
  QCoro::Task<std::optional<QString>> run(QCoro::Task<> operation);

  QCoro::Task<std::optional<QString>> revokeDevice(QString deviceId);
  QCoro::Task<std::optional<QString>> updateProfile(QString password, QString email, QString username);
  QCoro::Task<std::optional<QString>> changePassword(QString password, QString newPassword);
  QCoro::Task<std::optional<QString>> deleteAccount(QString password);

  // Whether the typed confirmation of a deletion is the word asked for ("DELETE", in Swedish "RADERA").
  static bool deleteConfirmed(const QString& typed);
  static QString deleteWord();

 Q_SIGNALS:
  void changed();

 private:
  AccountContext context_;
  std::optional<Me> details_;
  // Each load has a number; an older answer arriving late is dropped.
  int loads_ = 0;
};

// The forced password change the server may demand.
class PasswordChangeForm : public QObject {
  Q_OBJECT

 public:
  explicit PasswordChangeForm(AccountContext context, QObject* parent = nullptr);

  [[nodiscard]] const QString& error() const { return error_; }
  [[nodiscard]] bool working() const { return working_; }
  // True when the password was changed (the session's flag is then clear).
  QCoro::Task<bool> submit(QString currentPassword, QString newPassword);
  // Plain log-out; answers what could not be done on this device (empty when all went well).
  QCoro::Task<QString> logOut();

 Q_SIGNALS:
  void changed();

 private:
  AccountContext context_;
  QString error_;
  bool working_ = false;
};

// Logs out, keeping the data or (with `erase`) removing it; answers what could not be done on this
// device (the keyring kept the token), or an empty text.
QCoro::Task<QString> logOutOf(AccountService& account, bool erase);

// Stores a typed server address (trimmed, without trailing "/"); answers the error text, or an
// empty text when it was stored. Plain http is accepted only to a loopback address, for local servers.
QString saveServerAddress(SessionRepository& session, const QString& typed);

}  // namespace vantory
