#include "app/app.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "app/background_check.h"
#include "app/background_sync.h"
#include "app/main_window.h"
#include "app/vantory_app.h"
#include "data/services/endpoints.h"
#include "data/services/notifier.h"
#include "data/services/update_check.h"
#include "data/services/updater.h"
#include "data/stack/account_stack.h"
#include "data/stack/local_store.h"
#include "data/stack/market_stack.h"
#include "data/storage/clock.h"
#include "data/storage/database.h"
#include "l10n/app_locale.h"
#include "l10n/language.h"
#include "platform/desktop_services.h"
#include "platform/keychain_secure_store.h"
#include "platform/large_heap_pages.h"
#include "platform/qt_tray_icon.h"
#include "platform/qt_window.h"
#include "platform/single_instance.h"
#include "platform/update_installer.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"
#include "ui/core/notification_texts.h"
#include "ui/core/theme.h"
#include "ui/desktop/close_question.h"
#include "ui/desktop/desktop_tray.h"
#include "ui/desktop/tray_summary.h"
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

void printStartupStep(const QElapsedTimer& sinceStart, const char* step) {
  std::fprintf(stderr, "startup: %-28s %7.1f ms  %6.1f MiB\n", step, sinceStart.nsecsElapsed() / 1e6,
               residentMiB());
}

// Prints the start-up timing once the window has painted its first frame.
class FirstFrameProbe : public QObject {
 public:
  FirstFrameProbe(QElapsedTimer timer, QObject* parent) : QObject(parent), timer_(timer) {}
  void mark(const char* step) { printStartupStep(timer_, step); }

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

// Reading a whole log without a snapshot goes through SQLite's mapping of the database file, and
// every page read stays resident in this process for as long as the mapping lives: a large ledger's
// file is tens of megabytes the window never reads again. The mapping is dropped once the stores are
// loaded (its size set to nothing and back); later reads map again only what they touch.
void releaseLoadedPages(AppDatabase& database) {
  SQLite::Database& db = database.db();
  const std::int64_t mapped = db.execAndGet("PRAGMA mmap_size").getInt64();
  if (mapped <= 0) return;
  db.exec("PRAGMA mmap_size = 0");
  db.exec("PRAGMA mmap_size = " + std::to_string(mapped));
}

// The state snapshot is a cache: a failure to write it costs the next start a full fold, no data.
void writeSnapshot(RecordRepository& records) {
  try {
    records.saveSnapshot();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vantory: state snapshot not written: %s\n", e.what());
  }
}

constexpr const char* kHostUsage =
    "usage: vantory [--hidden]\n"
    "       vantory --background-check | --background-sync\n"
    "       vantory --version | --help\n"
    "\n"
    "  --hidden             start in the tray without showing the window (as at log-in)\n"
    "  --background-check   check price alerts and reminders once, without a window\n"
    "  --background-sync    run one sync pass, without a window\n"
    "\n"
    "VANTORY_DB picks another database file; VANTORY_QUOTE_BASE another quote service;\n"
    "VANTORY_UPDATE_BASE another host for the update manifest.\n";
}  // namespace

QMessageBox* startupFailureBox(const QString& databasePath, const QString& reason) {
  auto* box = new QMessageBox(
      QMessageBox::Critical,
      QCoreApplication::translate("vantory::StartupFailure", "Vantory could not start"),
      QCoreApplication::translate("vantory::StartupFailure", "The database %1 could not be opened.")
          .arg(databasePath),
      QMessageBox::Ok);
  box->setObjectName(QStringLiteral("startupFailure"));
  box->setInformativeText(QCoreApplication::translate("vantory::StartupFailure", "Reason: %1").arg(reason));
  return box;
}

void connectTray(DesktopTray& tray, LocalNotifier& notifier, SingleInstance& instance, QWidget& window) {
  if (auto* fallback = qobject_cast<TrayMessageNotifications*>(notifier.fallback())) {
    fallback->setPresenter(
        [&tray](const QString& title, const QString& body) { tray.showMessage(title, body); },
        [&tray] { return tray.iconShown(); });
    QObject::connect(&tray, &DesktopTray::messageClicked, fallback,
                     &TrayMessageNotifications::messageClicked);
  }
  QObject::connect(&instance, &SingleInstance::forwardRequested, &tray, [&tray] {
    std::fputs("vantory: window brought forward for a later start\n", stderr);
    tray.showWindow();
  });
  // The notifier's tap opens its place through the root; the window has to be there to show it.
  QObject::connect(&notifier, &LocalNotifier::tapped, &tray, &DesktopTray::showWindow);
  QObject::connect(&tray, &DesktopTray::closeQuestion, &tray, [&tray, window = QPointer<QWidget>(&window)] {
    if (window == nullptr) return;
    askClose(window, [tray = QPointer<DesktopTray>(&tray)](bool toTray) {
      if (tray != nullptr) tray->answerClose(toTray);
    });
  });
}

StartOptions parseStartOptions(const QStringList& arguments) {
  StartOptions options;
  options.hidden = arguments.contains(QStringLiteral("--hidden"));
  return options;
}

int appMain(int argc, char* argv[]) {
  // Answered before anything starts: no window, no database, no second-instance handshake.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--version") {
      std::printf("vantory %s\n", kAppVersion);
      return 0;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHostUsage, stdout);
      return 0;
    }
  }
  // Background entry points run without a window (a system scheduler starts them).
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--background-sync") return runBackgroundSync(argc, argv);
    if (std::string_view(argv[i]) == "--background-check") return runBackgroundCheck(argc, argv);
  }
  QElapsedTimer sinceStart;
  sinceStart.start();
  const bool timing = qEnvironmentVariable("VANTORY_STARTUP_TIMING") == QStringLiteral("1");
  // Called from the loading thread too.
  const auto mark = [timing, sinceStart](const char* step) {
    if (timing) printStartupStep(sinceStart, step);
  };
  // Named before anything asks for a folder: the database's default place is named after them.
  QCoreApplication::setApplicationName(QStringLiteral("Vantory"));
  QCoreApplication::setOrganizationName(QStringLiteral("Tessaly"));
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  const StartOptions options = parseStartOptions(arguments);
  const QString databasePath = QString::fromStdString(LocalStore::pathFromEnvironment());

  // One program per database file: a later start brings the running window forward (unless it was
  // started hidden, at log-in) and ends. The lock comes first, so that only the program that will
  // run reads the database.
  SingleInstance instance(databasePath);
  const bool claimed = instance.lock();

  // The local store: the database in the application-support folder (VANTORY_DB picks another file)
  // and the repositories on it, loaded one after the other on a thread of their own while the
  // application object and the user-interface bindings are made; the event thread takes them over
  // before it uses them. A snapshot the load made anew is written once the first frame is on screen
  // (encoding it is tens of milliseconds on a large ledger), and the state as it is at the end before
  // the program ends, so that the next start reads it rather than folding the whole log again.
  SystemClock clock;
  std::future<std::unique_ptr<LocalStore>> loading;
  if (claimed) {
    loading = std::async(std::launch::async, [&clock, &mark, eventThread = QThread::currentThread(),
                                              path = databasePath.toStdString()] {
      auto store =
          std::make_unique<LocalStore>(path, clock, mark, RecordRepository::SnapshotWrite::whenAsked);
      store->records().moveToThread(eventThread);
      return store;
    });
  }

  QApplication app(argc, argv);
  QApplication::setApplicationVersion(QString::fromLatin1(kAppVersion));
  // The desktop entry's name lets the desktop match the window to its launcher and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("com.tessaly.Vantory"));
  QApplication::setWindowIcon(QIcon(DesktopTray::kIconPath));
  auto* probe = timing ? new FirstFrameProbe(sinceStart, &app) : nullptr;
  mark("application");
  if (!claimed) {
    if (!options.hidden && !instance.askForward()) {
      std::fputs("vantory: already running on this database, and it did not answer\n", stderr);
    }
    return 0;
  }
  instance.listen();
  mark("single instance");

  try {
    // 1. The user-interface bindings: fonts, theme and language before any view exists.
    Fonts::load();
    (void)Theme::instance();
    (void)Language::instance();
    mark("ui bindings");

    // 2. The local store, loaded meanwhile. Waiting for it, this thread makes ready what the window
    // will first use once it is loaded: typefaces, libraries and heap.
    const auto loaded = [&loading] {
      return loading.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    Fonts::prepareWhile([&loaded] { return !loaded(); });
    // The keyring's client library is loaded at its first use, right after the ledger.
    if (!loaded()) KeychainSecureStore::prepare();
    if (!loaded()) prepareFormats(Language::currentName());
    warmHeapWhile(loaded);
    const std::unique_ptr<LocalStore> taken = loading.get();
    LocalStore& store = *taken;
    mark("local store taken over");
    releaseLoadedPages(store.database());

    // 3. The market data: the quote client (one-second pause before its retry, ten-second request
    // time-out, VANTORY_QUOTE_BASE when set) and the market data on it, the database and the
    // instruments.
    MarketStack market(store, MarketOptions::fromEnvironment());
    QCoro::waitFor(market.data().init());
    mark("market data ready");

    // 4. Account and sync: the session with its token in the system keyring (one keyring entry per
    // database file), the device identity, the API client, sync (showing at once an outage recorded
    // before a restart), the ban guard (a ban from any pass locks), push registration and the account
    // service. Push registration asks the desktop notifier, set up in step 5, whether notifications
    // are permitted.
    KeychainSecureStore secureStore(
        KeychainSecureStore::serviceFor(QString::fromStdString(store.path()), AppDatabase::defaultPath()));
    LocalNotifier notifier(true, makeDesktopNotifications(), std::make_unique<TrayMessageNotifications>(),
                           &store.prefs(), &clock);
    AccountStack account(store, secureStore,
                         {.notificationsPermitted = [&notifier] { return notifier.permitted(); }});
    mark("account and sync ready");

    // 5. The desktop notifier. Taps reach the root through its signal; where no notification service
    // answers, the tray's message stands in once the tray hands over its presenter. The desktop has no
    // push token source; the registrar still withdraws a server-side token at log-out. Granting
    // notifications registers again.
    notifier.init(notificationTexts(
        appLocale(QString::fromStdString(store.prefs().get("locale").value_or(std::string())),
                  QLocale::system().name())));
    notifier.setPermissionGranted([&account] { (void)account.push().registerDevice(); });

    std::unique_ptr<ScheduledWorkService> scheduledWork = makeScheduledWork();

    // 5b. The update check: the maker's manifest now and every six hours (VANTORY_UPDATE_BASE picks
    // another host); the updater hands a verified download to this platform's installer and ends the
    // program. A feed override that cannot be used only switches the check off.
    QNetworkAccessManager updateHttp;
    std::unique_ptr<UpdateCheck> updateCheck;
    try {
      updateCheck = std::make_unique<UpdateCheck>(updateFeedFetcher(updateHttp, endpoints::updateFeedUrl()),
                                                  QString::fromLatin1(kAppVersion));
    } catch (const endpoints::EndpointError& e) {
      std::fprintf(stderr, "vantory: no update check: %s\n", e.what());
    }
    const std::unique_ptr<UpdateInstaller> updateInstaller =
        makeUpdateInstaller(QCoreApplication::applicationFilePath());
    Updater updater(updateHttp, QDir::tempPath(), *updateInstaller, [] { QCoreApplication::exit(0); });

    // 6. The root view and the router, with the payload of a notification whose tap started the
    // program; the window, unless the program starts hidden in the tray.
    AppServices services{.database = store.database(),
                         .records = store.records(),
                         .prefs = store.prefs(),
                         .instruments = store.instruments(),
                         .clock = clock,
                         .startHidden = options.hidden,
                         .marketData = &market.data(),
                         .session = &account.session(),
                         .deviceIdentity = &account.identity(),
                         .api = &account.api(),
                         .sync = &account.sync(),
                         .banGuard = &account.banGuard(),
                         .push = &account.push(),
                         .account = &account.accountService(),
                         .notifier = &notifier,
                         .launchPayload = notifier.launchPayload(),
                         .scheduledWork = scheduledWork.get(),
                         .updateCheck = updateCheck.get(),
                         .updater = &updater};
    VantoryApp root(services);
    MainWindow window(root.rootView());
    mark("root view built");
    if (probe != nullptr) window.installEventFilter(probe);
    if (!options.hidden) window.show();

    // 7. The tray: the icon with today's figures, closing into the tray, start at log-in. Its message
    // stands in for notifications where no notification service answers. A later start, the tray's
    // "Open" and a clicked notification bring the window forward.
    DesktopTray tray(
        std::make_unique<QtTrayIcon>(), std::make_unique<QtWindow>(&window),
        makeAutostart(QCoreApplication::applicationFilePath()), store.prefs(),
        [&root] { return traySummary(*root.portfolio(), Language::instance().current()); },
        [] { return trayTexts(); });
    connectTray(tray, notifier, instance, window);
    root.setTray(&tray);
    // The ban probe and the push registration (neither awaited), the tray and the update check start
    // once the first frame is on screen: none of them draws in it.
    root.afterFirstFrame([&account] {
      (void)account.banGuard().check();
      (void)account.push().registerDevice();
    });
    root.afterFirstFrame([&tray, &root, hidden = options.hidden] {
      tray.start(hidden);
      // With an icon to come back through, the program lives on with no window shown; it ends
      // through the tray or the close answer.
      if (tray.iconShown()) QApplication::setQuitOnLastWindowClosed(false);
      // Started hidden at log-in: alerts are checked now, not only a minute later.
      if (!tray.window().visible()) root.tick();
    });
    // The scheduled checks are switched on once, at the first start on the usual database (the units
    // run the program on that one); after that only the settings change them.
    if (qEnvironmentVariableIsEmpty("VANTORY_DB") && !store.prefs().get("scheduled_checks_set")) {
      QTimer::singleShot(3000, &tray, [&store, work = scheduledWork.get()] {
        if (!work->available()) return;
        const QString refused = work->set(true);
        if (!refused.isEmpty()) {
          std::fprintf(stderr, "vantory: could not switch on the scheduled checks: %s\n",
                       qPrintable(refused));
          return;
        }
        store.prefs().set("scheduled_checks_set", "true");
      });
    }
    if (updateCheck != nullptr) root.afterFirstFrame([&updateCheck] { updateCheck->start(); });
    root.afterFirstFrame([&store] {
      if (store.records().snapshotDue()) writeSnapshot(store.records());
    });
    // Start-up is over: from now on memory freed at the top of the heap goes back to the system.
    root.afterFirstFrame([] { keepHeapTight(); });
    const int status = QApplication::exec();
    writeSnapshot(store.records());
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Start-up failed: %s\n", e.what());
    // Started from the desktop, standard error is seen by nobody: the reason goes on screen too. The
    // off-screen platform has no screen to show it on.
    const QString platform = QGuiApplication::platformName();
    if (platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal")) {
      std::unique_ptr<QMessageBox> box(startupFailureBox(databasePath, QString::fromUtf8(e.what())));
      box->exec();
    }
    return 1;
  }
}

}  // namespace vantory
