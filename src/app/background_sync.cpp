#include "app/background_sync.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <cstdio>
#include <exception>
#include <memory>

#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "data/repositories/session_repository.h"
#include "data/services/api_client.h"
#include "data/services/ban_guard.h"
#include "data/services/device_identity.h"
#include "data/services/endpoints.h"
#include "data/services/sync_service.h"
#include "data/storage/clock.h"
#include "data/storage/database.h"
#include "platform/keychain_secure_store.h"
#include "vantory_version.h"

namespace vantory {
namespace {

// The pass's outcome, with its exception kept (waiting on a task that throws would never return).
QCoro::Task<int> onePass(SyncService& sync) {
  try {
    co_return co_await sync.syncNow() ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Background sync failed: %s\n", e.what());
    co_return 1;
  }
}

// Loads the session; a failure comes back as a value instead of hanging the wait.
struct Loaded {
  std::exception_ptr error;
};
QCoro::Task<Loaded> loadSession(SessionRepository& session) {
  try {
    co_await session.load();
  } catch (...) {
    co_return Loaded{std::current_exception()};
  }
  co_return Loaded{};
}

}  // namespace

int runBackgroundSync(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Vantory"));
  QCoreApplication::setOrganizationName(QStringLiteral("Tessaly"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(kAppVersion));
  try {
    QString path = qEnvironmentVariable("VANTORY_DB");
    if (path.isEmpty()) {
      path = AppDatabase::defaultPath();
      QDir().mkpath(QFileInfo(path).absolutePath());
    }
    std::unique_ptr<AppDatabase> database = AppDatabase::open(path.toStdString());
    SystemClock clock;
    RecordRepository records(*database, clock);
    PrefsRepository prefs(*database);
    records.load();
    prefs.load();
    KeychainSecureStore secureStore(KeychainSecureStore::serviceFor(path, AppDatabase::defaultPath()));
    SessionRepository session(*database, prefs, secureStore, endpoints::defaultServerUrl());
    if (const Loaded loaded = QCoro::waitFor(loadSession(session)); loaded.error)
      std::rethrow_exception(loaded.error);
    DeviceIdentity identity = DeviceIdentity::forThisPlatform();
    identity.load(records.deviceId());
    QNetworkAccessManager http;
    ApiClient api(
        http, [&session] { return session.serverUrl(); }, [&identity] { return identity.banId(); },
        QString::fromLatin1(kAppVersion));
    SyncService sync(api, records, session, clock);
    sync.restoreStatus();
    BanGuard banGuard(api, *database, session, QString::fromLatin1(kAppVersion));
    banGuard.load();
    sync.setBanCallback([&banGuard](const QString& reason) { banGuard.lock(reason); });
    if (banGuard.locked()) return 1;
    return QCoro::waitFor(onePass(sync));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Background sync failed: %s\n", e.what());
    return 1;
  }
}

}  // namespace vantory
