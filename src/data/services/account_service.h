#pragma once

// The account operations against the server and their consequences for the session, the
// record log, sync, the ban guard and push registration. The central rule is the account switch: a
// device holding records already synced with one account never silently mixes them into another.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vantory {

class ApiClient;
class BanGuard;
class PrefsRepository;
class PushRegistrar;
class RecordRepository;
class SessionRepository;
class SyncService;

// Signing in would mix this device's synced records of `lastUsername` into another account; asked
// again with replace, those records are dropped locally (they stay on the server).
class AccountSwitchNeeded : public std::runtime_error {
 public:
  explicit AccountSwitchNeeded(std::optional<QString> lastUsername)
      : std::runtime_error(describe(lastUsername)), lastUsername_(std::move(lastUsername)) {}
  [[nodiscard]] const std::optional<QString>& lastUsername() const { return lastUsername_; }

 private:
  static std::string describe(const std::optional<QString>& lastUsername) {
    const QString who = lastUsername ? QLatin1Char('"') + *lastUsername + QLatin1Char('"')
                                     : QStringLiteral("another account");
    const QString text = QStringLiteral("this device holds the synced records of ") + who;
    return text.toStdString();
  }
  std::optional<QString> lastUsername_;
};

struct AccountDevice {
  QString deviceId;
  QString deviceName;
  QDateTime lastSeenAt;
  bool thisDevice = false;
};

// What a log-out could not do on this device. The server's part is best effort and never listed: the
// device signs out whatever the server says, or when it says nothing.
struct LogOutResult {
  // Why the session token is still in the system keyring; empty when it was removed.
  QString tokenKept;

  [[nodiscard]] bool complete() const { return tokenKept.isEmpty(); }
};

// The answer of GET /v1/me.
struct Me {
  QString accountIdDisplay;
  QString username;
  std::optional<QString> email;
  std::vector<AccountDevice> devices;
};

class AccountService {
 public:
  // The preferences a first run starts without; log out and erase removes them.
  static constexpr const char* kFirstRunPrefs[] = {"welcomed", "selected_portfolio", "last_broker"};

  AccountService(ApiClient& client, SessionRepository& session, RecordRepository& records,
                 PrefsRepository& prefs, SyncService& sync, BanGuard& banGuard, PushRegistrar& push,
                 QString deviceName);

  // G: a Banned failure locks the application (BanGuard::lock) before it reaches the caller.
  QCoro::Task<> signUp(QString username, QString password, QString email, bool replace);  // G
  QCoro::Task<> logIn(QString login, QString password, bool replace);                     // G
  QCoro::Task<Me> me();                                                                   // G
  QCoro::Task<> update(QString password, QString email, QString username);                // G
  QCoro::Task<> changePassword(QString currentPassword, QString newPassword);             // G
  QCoro::Task<> revokeDevice(QString deviceId);                                           // G
  QCoro::Task<> deleteAccount(QString password);                                          // G
  // Never fails on server errors, and waits on the server at most ApiClient::kLogOutTimeout per
  // request (two requests).
  QCoro::Task<LogOutResult> logOut();
  // Also forgets the last account and erases the records and the first-run preferences, so the next
  // start is a first run.
  QCoro::Task<LogOutResult> logOutAndErase();
  // Runs a pass when signed in; the records still waiting to be sent.
  QCoro::Task<std::int64_t> unsentAfterSync();

 private:
  [[nodiscard]] bool holdsOtherAccount(std::optional<std::int64_t> accountId);
  QCoro::Task<> connected(QString token, std::int64_t accountId, QString username, bool mustChange);

  ApiClient& client_;
  SessionRepository& session_;
  RecordRepository& records_;
  PrefsRepository& prefs_;
  SyncService& sync_;
  BanGuard& banGuard_;
  PushRegistrar& push_;
  QString deviceName_;
};

}  // namespace vantory
