#pragma once

// What this device knows about its server account: the server address (a preference),
// the session token (secure storage, key "session_token"), and the rest in the device table: the
// signed-in account, the must-change-password flag, the last account, the position in the server's
// record sequence and the times of contact.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "data/storage/database.h"

namespace vantory {

class PrefsRepository;
class SecureStore;

class SessionRepository : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kTokenKey = "session_token";

  // `defaultServerUrl` is the build's address (endpoints::defaultServerUrl at start-up).
  SessionRepository(AppDatabase& database, PrefsRepository& prefs, SecureStore& secureStore,
                    QString defaultServerUrl, QObject* parent = nullptr);

  // Reads the token from secure storage and every session row; notifies. When secure storage does
  // not answer the device reads as signed out (with a warning) and `secureStorageProblem` says why.
  // A token without a signed-in account (left by a log-out whose keyring removal failed) is removed
  // and the device reads as signed out.
  QCoro::Task<> load();

  // The stored preference when set, else the built-in default when it is an https address, else "".
  // A stored address obeys the rules of endpoints::checkedServerUrl (https, or plain http to a
  // loopback address): one that breaks them is never used, and this throws endpoints::EndpointError.
  [[nodiscard]] QString serverUrl() const;
  // Checks (endpoints::checkedServerUrl; throws endpoints::EndpointError, storing nothing), trims,
  // removes trailing "/", stores as "server_url"; notifies.
  void setServerUrl(const QString& url);

  // Throws SecureStoreUnavailable (nothing is changed then) when the token cannot be stored.
  QCoro::Task<> signIn(std::int64_t accountId, QString token, QString username);
  void setMustChangePassword(bool mustChange);
  void setUsername(const QString& username);
  void savePosition(std::int64_t seq, const std::string& hash);
  // Records `now` as the start of an outage unless one is recorded; returns the outage start.
  QDateTime markUnreachable(const QDateTime& now);
  void markReached(const QDateTime& now);
  void forgetLastAccount();
  // Deletes the token and the session rows; keeps the last account; notifies. The device signs out
  // even when the keyring does not delete the token: the result then says why the token is still
  // there (empty when it was deleted).
  QCoro::Task<QString> signOut();

  // Probes secure storage; throws SecureStoreUnavailable with the reason when it does not answer.
  QCoro::Task<> checkSecureStorage();

  [[nodiscard]] bool signedIn() const { return token_.has_value(); }
  [[nodiscard]] const std::optional<QString>& token() const { return token_; }
  [[nodiscard]] std::optional<std::int64_t> accountId() const { return accountId_; }
  [[nodiscard]] const std::optional<QString>& username() const { return username_; }
  [[nodiscard]] bool mustChangePassword() const { return mustChangePassword_; }
  [[nodiscard]] std::optional<std::int64_t> lastAccountId() const { return lastAccountId_; }
  [[nodiscard]] const std::optional<QString>& lastUsername() const { return lastUsername_; }
  [[nodiscard]] std::int64_t lastSeq() const { return lastSeq_; }
  [[nodiscard]] const std::string& lastHash() const { return lastHash_; }
  [[nodiscard]] const std::optional<QDateTime>& unreachableSince() const { return unreachableSince_; }
  [[nodiscard]] const std::optional<QDateTime>& lastContact() const { return lastContact_; }
  [[nodiscard]] const QString& secureStorageProblem() const { return secureStorageProblem_; }

 Q_SIGNALS:
  void changed();

 private:
  // One transaction: a null value deletes the row, any other inserts or replaces it.
  void put(const std::map<std::string, std::optional<std::string>>& values);
  std::optional<std::string> row(const std::string& key);
  void readRows();

  AppDatabase& db_;
  PrefsRepository& prefs_;
  SecureStore& secure_;
  QString defaultServerUrl_;
  std::optional<QString> token_;
  std::optional<std::int64_t> accountId_;
  std::optional<QString> username_;
  bool mustChangePassword_ = false;
  std::optional<std::int64_t> lastAccountId_;
  std::optional<QString> lastUsername_;
  std::int64_t lastSeq_ = 0;
  std::string lastHash_;
  std::optional<QDateTime> unreachableSince_;
  std::optional<QDateTime> lastContact_;
  QString secureStorageProblem_;
};

}  // namespace vantory
