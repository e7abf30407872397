/*
 * Performs one sync pass as a windowless process and maps the outcome to an exit code. It opens
 * the local store, the keyring entry for that database file and the account stack, then decides in
 * order. A keyring problem fails, a signed-out session succeeds with nothing to do, and a device
 * locked by the ban guard fails; only otherwise does the pass run.
 */
#include "app/background_sync.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <cstdio>
#include <exception>

#include "data/services/sync_service.h"
#include "data/stack/account_stack.h"
#include "data/stack/local_store.h"
#include "data/storage/clock.h"
#include "platform/keychain_secure_store.h"
#include "vantory_version.h"

namespace vantory {
namespace {

// The pass's outcome, with its exception kept (waiting on a task that throws would never return).
QCoro::Task<int> onePass(SyncService& sync) {
  try {
    // A true result from syncNow becomes exit code 0, false becomes 1.
    co_return co_await sync.syncNow() ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Background sync failed: %s\n", e.what());
    co_return 1;
  }
}

}  // namespace

int runBackgroundSync(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Vantory"));
  QCoreApplication::setOrganizationName(QStringLiteral("Tessaly"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(kAppVersion));
  try {
    SystemClock clock;
    LocalStore store(LocalStore::pathFromEnvironment(), clock);
    // The keyring service name comes from this database's path set against the default path, so
    // each database file keeps its own session entry.
    KeychainSecureStore secureStore(
        KeychainSecureStore::serviceFor(QString::fromStdString(store.path()), AppDatabase::defaultPath()));
    AccountStack account(store, secureStore);
    const SessionRepository& session = account.session();
    if (!session.secureStorageProblem().isEmpty()) {
      // Signed in or not cannot be told without the keyring.
      std::fprintf(stderr, "Background sync failed: %s\n",
                   session.secureStorageProblem().toUtf8().constData());
      return 1;
    }
    // Signed out: nothing to exchange, and nothing wrong.
    if (!session.signedIn()) return 0;
    if (account.banGuard().locked()) {
      std::fprintf(stderr, "Background sync skipped: this device is locked by the server: %s\n",
                   account.banGuard().banReason()->toUtf8().constData());
      return 1;
    }
    return QCoro::waitFor(onePass(account.sync()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Background sync failed: %s\n", e.what());
    return 1;
  }
}

}  // namespace vantory
