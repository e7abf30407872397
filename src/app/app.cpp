#include "app/app.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string_view>

#include "app/background_check.h"
#include "app/background_sync.h"
#include "app/main_window.h"
#include "app/vantory_app.h"
#include "data/repositories/instrument_repository.h"
#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "data/repositories/session_repository.h"
#include "data/services/account_service.h"
#include "data/services/api_client.h"
#include "data/services/ban_guard.h"
#include "data/services/device_identity.h"
#include "data/services/endpoints.h"
#include "data/services/notifier.h"
#include "data/services/push.h"
#include "data/services/sync_service.h"
#include "data/services/yahoo/yahoo_client.h"
#include "data/services/yahoo/yahoo_market_data.h"
#include "data/storage/clock.h"
#include "data/storage/database.h"
#include "l10n/app_locale.h"
#include "l10n/language.h"
#include "platform/keychain_secure_store.h"
#include "ui/core/fonts.h"
#include "ui/core/notification_texts.h"
#include "ui/core/theme.h"
#include "vantory_version.h"

namespace vantory {
namespace {

// Resident memory of this process in MiB, where the system tells it.
double residentMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  }
  return -1;
}

// Prints the start-up timing once the window has painted its first frame.
class FirstFrameProbe : public QObject {
 public:
  FirstFrameProbe(QElapsedTimer timer, QObject* parent) : QObject(parent), timer_(timer) {}
  void mark(const char* step) {
    std::fprintf(stderr, "startup: %-28s %7.1f ms\n", step, timer_.nsecsElapsed() / 1e6);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!done_ && event->type() == QEvent::Paint) {
      done_ = true;
      // The frame is on screen once this paint returns; measure right after it.
      QTimer::singleShot(0, this, [this] {
        mark("first frame painted");
        std::fprintf(stderr, "startup: resident memory %.1f MiB\n", residentMiB());
        if (qEnvironmentVariableIsSet("VANTORY_STARTUP_EXIT")) QCoreApplication::exit(0);
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QElapsedTimer timer_;
  bool done_ = false;
};

}  // namespace

namespace {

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

StartOptions parseStartOptions(const QStringList& arguments) {
  StartOptions options;
  options.hidden = arguments.contains(QStringLiteral("--hidden"));
  return options;
}

int appMain(int argc, char* argv[]) {
  // Background entry points run without a window (a system scheduler starts them).
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--background-sync") return runBackgroundSync(argc, argv);
    if (std::string_view(argv[i]) == "--background-check") return runBackgroundCheck(argc, argv);
  }
  QElapsedTimer sinceStart;
  sinceStart.start();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vantory"));
  QApplication::setOrganizationName(QStringLiteral("Tessaly"));
  QApplication::setApplicationVersion(QString::fromLatin1(kAppVersion));
  const bool timing = qEnvironmentVariable("VANTORY_STARTUP_TIMING") == QStringLiteral("1");
  auto* probe = timing ? new FirstFrameProbe(sinceStart, &app) : nullptr;
  const auto mark = [probe](const char* step) {
    if (probe != nullptr) probe->mark(step);
  };
  const StartOptions options = parseStartOptions(QApplication::arguments());

  try {
    // 1. The user-interface bindings: fonts, theme and language before any view exists.
    Fonts::load();
    (void)Theme::instance();
    (void)Language::instance();
    mark("ui bindings");

    // 2. The database in the application-support folder (VANTORY_DB picks another file).
    QString path = qEnvironmentVariable("VANTORY_DB");
    if (path.isEmpty()) {
      path = AppDatabase::defaultPath();
      QDir().mkpath(QFileInfo(path).absolutePath());
    }
    std::unique_ptr<AppDatabase> database = AppDatabase::open(path.toStdString());
    mark("database open");

    // 3. The repositories on the database.
    SystemClock clock;
    RecordRepository records(*database, clock);
    PrefsRepository prefs(*database);
    InstrumentRepository instruments(*database, clock);

    // 4. Load them (one connection, one thread: one after the other).
    records.load();
    mark("record log loaded");
    prefs.load();
    instruments.load();
    mark("stores loaded");

    // 5. The quote client (one-second pause before its retry, ten-second request time-out) and the
    // market data on it, the database and the instruments.
    QNetworkAccessManager quoteHttp;
    YahooClient::Options quoteOptions;
    quoteOptions.retryDelay = std::chrono::milliseconds(1000);
    quoteOptions.requestTimeout = std::chrono::milliseconds(10000);
    quoteOptions.baseOverride = endpoints::quoteBaseFromEnvironment();
    YahooClient quoteClient(quoteHttp, clock, quoteOptions);
    YahooMarketData marketData(quoteClient, clock, *database, instruments);
    QCoro::waitFor(marketData.init());
    mark("market data ready");

    // 6.–10. Session, device identity, API client, sync service and ban guard.
    // 6. The session, its token in the system keyring (one keyring entry per database file).
    KeychainSecureStore secureStore(KeychainSecureStore::serviceFor(path, AppDatabase::defaultPath()));
    SessionRepository session(*database, prefs, secureStore, endpoints::defaultServerUrl());
    if (const Loaded loaded = QCoro::waitFor(loadSession(session)); loaded.error)
      std::rethrow_exception(loaded.error);
    // 7. The device identity, from the machine or else the installation's id.
    DeviceIdentity deviceIdentity = DeviceIdentity::forThisPlatform();
    deviceIdentity.load(records.deviceId());
    // 8. The API client: the session's current address and the device's identity on every request.
    QNetworkAccessManager apiHttp;
    ApiClient api(
        apiHttp, [&session] { return session.serverUrl(); },
        [&deviceIdentity] { return deviceIdentity.banId(); }, QString::fromLatin1(kAppVersion));
    // 9. Sync, showing at once an outage recorded before a restart.
    SyncService sync(api, records, session, clock);
    sync.restoreStatus();
    // 10. The ban guard: a ban from any pass locks; one probe now, not awaited.
    BanGuard banGuard(api, *database, session, QString::fromLatin1(kAppVersion));
    banGuard.load();
    sync.setBanCallback([&banGuard](const QString& reason) { banGuard.lock(reason); });
    (void)banGuard.check();
    mark("account and sync ready");

    // 11. The desktop notifier.
    // Taps reach the root through the notifier's signal; where no notification service answers, the
    // tray's message stands in once the tray hands over its presenter.
    LocalNotifier notifier(true, makeDesktopNotifications(), std::make_unique<TrayMessageNotifications>(),
                           &prefs, &clock);
    notifier.init(notificationTexts(appLocale(
        QString::fromStdString(prefs.get("locale").value_or(std::string())), QLocale::system().name())));

    // 12.–14. Tickets, push registrar and account service.
    // The desktop has no push token source; the registrar still withdraws a server-side token at
    // log-out. Granting notifications registers again.
    NoPushTokens pushTokens;
    PushRegistrar push(api, session, pushTokens, [&notifier] { return notifier.permitted(); });
    notifier.setPermissionGranted([&push] { (void)push.registerDevice(); });
    (void)push.registerDevice();
    AccountService account(api, session, records, sync, banGuard, push, deviceIdentity.name());

    // 15.–18. Background upload, update check, updater, launch payload: with their own changes.

    // 19. Hidden in the tray when asked.
    // 20. The root view and the router.
    AppServices services{.database = *database,
                         .records = records,
                         .prefs = prefs,
                         .instruments = instruments,
                         .clock = clock,
                         .startHidden = options.hidden,
                         .marketData = &marketData,
                         .session = &session,
                         .deviceIdentity = &deviceIdentity,
                         .api = &api,
                         .sync = &sync,
                         .banGuard = &banGuard,
                         .push = &push,
                         .account = &account,
                         .notifier = &notifier,
                         .launchPayload = notifier.launchPayload()};
    VantoryApp root(services);
    MainWindow window(root.rootView());
    mark("root view built");
    if (probe != nullptr) window.installEventFilter(probe);
    if (!options.hidden) window.show();
    return QApplication::exec();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Start-up failed: %s\n", e.what());
    return 1;
  }
}

}  // namespace vantory
