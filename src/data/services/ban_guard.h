#pragma once

// The server's two verdicts on this device: a ban, stored locally so that a banned
// installation stays locked across restarts until a probe gets through without it, and "outdated"
// (the server's minimum version is newer than this build).

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace vantory {

class ApiClient;
class AppDatabase;
class SessionRepository;

class BanGuard : public QObject {
  Q_OBJECT

 public:
  BanGuard(ApiClient& client, AppDatabase& database, SessionRepository& session, QString appVersion,
           QObject* parent = nullptr);

  // Reads "ban_reason" from the device table; notifies.
  void load();
  // Probes the server: GET /v1/status, then GET /v1/me when signed in. Never fails for server
  // reasons: a ban locks, a clean answer unlocks, anything else leaves both verdicts as they were.
  QCoro::Task<> check();
  // Stores the ban and locks; notifies.
  void lock(const QString& reason);

  [[nodiscard]] const std::optional<QString>& banReason() const { return banReason_; }
  [[nodiscard]] bool locked() const { return banReason_.has_value(); }
  [[nodiscard]] bool outdated() const { return outdated_; }

  // Whether `version` is older than `minimum`: the first three dot-separated parts compared as
  // integers (non-digits removed; empty or missing counts 0).
  static bool versionOlderThan(const QString& version, const QString& minimum);
  [[nodiscard]] bool olderThan(const QString& minimum) const {
    return versionOlderThan(appVersion_, minimum);
  }

 Q_SIGNALS:
  void changed();

 private:
  void unlock();

  ApiClient& client_;
  AppDatabase& db_;
  SessionRepository& session_;
  QString appVersion_;
  std::optional<QString> banReason_;
  bool outdated_ = false;
};

}  // namespace vantory
