/*
 * Keeps two server verdicts on this installation. The first is a ban, stored in the device table
 * so it survives restarts. The second is whether this build is older than the server's minimum
 * version. load restores the ban at start, check probes the server and calls lock or unlock, and
 * each change is announced through changed().
 */
#include "data/services/ban_guard.h"

#include <QPointer>
#include <QStringList>
#include <array>

#include "data/repositories/session_repository.h"
#include "data/services/api_client.h"
#include "data/storage/database.h"

namespace vantory {
namespace {

std::array<long long, 3> versionParts(const QString& version) {
  std::array<long long, 3> parts{0, 0, 0};
  const QStringList split = version.split(QLatin1Char('.'));
  // Only the first three dot-separated parts count, with non-digits dropped: "1.10.2-beta" gives
  // [1, 10, 2] and "v2" gives [2, 0, 0].
  for (int i = 0; i < 3 && i < split.size(); ++i) {
    QString digits;
    for (const QChar c : split[i]) {
      if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    }
    bool ok = false;
    // Keeping at most 18 digits holds the value within long long. A part with no digits fails to
    // convert and counts as 0.
    const long long value = digits.left(18).toLongLong(&ok);
    parts[static_cast<std::size_t>(i)] = ok ? value : 0;
  }
  return parts;
}

}  // namespace

BanGuard::BanGuard(ApiClient& client, AppDatabase& database, SessionRepository& session, QString appVersion,
                   QObject* parent)
    : QObject(parent),
      client_(client),
      db_(database),
      session_(session),
      appVersion_(std::move(appVersion)) {}

bool BanGuard::versionOlderThan(const QString& version, const QString& minimum) {
  const auto a = versionParts(version);
  const auto b = versionParts(minimum);
  for (std::size_t i = 0; i < 3; ++i) {
    // The first differing part decides, so 1.9.0 is older than 1.10.0. Equal versions are not
    // older.
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
}

void BanGuard::load() {
  SQLite::Statement select(db_.db(), "SELECT value FROM device WHERE key = 'ban_reason'");
  banReason_ = select.executeStep()
                   ? std::optional<QString>(QString::fromStdString(select.getColumn(0).getString()))
                   : std::nullopt;
  Q_EMIT changed();
}

void BanGuard::lock(const QString& reason) {
  SQLite::Statement upsert(db_.db(), "INSERT OR REPLACE INTO device (key, value) VALUES ('ban_reason', ?)");
  upsert.bind(1, reason.toStdString());
  upsert.exec();
  banReason_ = reason;
  Q_EMIT changed();
}

void BanGuard::unlock() {
  // When nothing is stored there is no database write and no notification.
  if (!banReason_) return;
  db_.db().exec("DELETE FROM device WHERE key = 'ban_reason'");
  banReason_.reset();
  Q_EMIT changed();
}

QCoro::Task<> BanGuard::check() {
  QPointer<BanGuard> self(this);
  try {
    // 1. The status: the minimum version.
    const Json status = co_await client_.get(QStringLiteral("/v1/status"));
    // The guard may have been destroyed while the request was awaited, and after that none of its
    // members may be touched.
    if (!self) co_return;
    const auto it = status.find("min_app_version");
    // A status without a minimum-version string clears the outdated flag.
    const bool outdated =
        it != status.end() && it->is_string() && olderThan(QString::fromStdString(it->get<std::string>()));
    if (outdated != outdated_) {
      outdated_ = outdated;
      Q_EMIT changed();
    }
    // 2. The account, when signed in; an ended session or a demanded password change is no ban.
    if (session_.signedIn()) {
      try {
        (void)co_await client_.get(QStringLiteral("/v1/me"), session_.token());
      } catch (const Unauthenticated&) {
      } catch (const MustChangePassword&) {
      }
      if (!self) co_return;
    }
    // 3. Both got through: the server holds no ban for this device.
    unlock();
  } catch (const Banned& e) {
    // Banned from either request locks. It is caught ahead of ApiError because it is a subclass of
    // it.
    if (self) lock(QString::fromStdString(e.reason()));
  } catch (const ApiError&) {
    // 4. Unreachable or another failure: both verdicts stay as they were.
  } catch (const std::exception&) {
    // A malformed answer tells nothing either way.
  }
}

}  // namespace vantory
