#pragma once

// The root of the views: applies the theme and language from the preferences, owns the router
// with the first-run rule, and shows the routed pages in the main window.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/desktop/desktop_routes.h"
#include "ui/features/account/view_models/account_view_model.h"

namespace vantory {

class ScheduledWorkService;
class UpdateCheck;
class Updater;

class AccountService;
class ApiClient;
class AppDatabase;
class BanGuard;
class DesktopTray;
class Clock;
class DeviceIdentity;
class LocalNotifier;
class PushRegistrar;
class SessionRepository;
class SyncScheduler;
class AlertChecker;
class ReminderScheduler;
class SyncService;
class InstrumentRepository;
class MarketData;
class PortfolioViewModel;
class WatchlistViewModel;
class PrefsRepository;
class RecordRepository;
class RouterView;
class SettingsViewModel;
class TicketService;
class TicketsViewModel;

// The shared objects start-up hands to the root.
struct AppServices {
  AppDatabase& database;
  RecordRepository& records;
  PrefsRepository& prefs;
  InstrumentRepository& instruments;
  const Clock& clock;
  bool startHidden = false;
  MarketData* marketData = nullptr;  // the quote service, through its interface
  // Account and sync; absent in tests that do not need them.
  SessionRepository* session = nullptr;
  DeviceIdentity* deviceIdentity = nullptr;
  ApiClient* api = nullptr;
  SyncService* sync = nullptr;
  BanGuard* banGuard = nullptr;
  PushRegistrar* push = nullptr;
  AccountService* account = nullptr;
  // Desktop notifications, and the payload of the notification that started the program.
  LocalNotifier* notifier = nullptr;
  QString launchPayload = QString();
  // The system scheduler's checks while the program is closed; absent where there is none.
  ScheduledWorkService* scheduledWork = nullptr;
  // The update offer and the updater behind the rail's update button; absent in most tests.
  UpdateCheck* updateCheck = nullptr;
  Updater* updater = nullptr;
};

// The first run lasts while the preference "welcomed" is not "true" and no portfolio is live.
bool isFirstRun(const PrefsRepository& prefs, const RecordRepository& records);

// The root view: the routed pages, with a short cross-fade when the theme changes.
class RootView : public QWidget {
  Q_OBJECT

 public:
  RootView(Router* router, QWidget* parent = nullptr);
  [[nodiscard]] RouterView* routerView() const { return routerView_; }
  static constexpr int kThemeFadeMs = 200;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fadeFromSnapshot();
  RouterView* routerView_;
};

class VantoryApp : public QObject {
  Q_OBJECT

 public:
  explicit VantoryApp(AppServices services, QObject* parent = nullptr);
  ~VantoryApp() override;

  [[nodiscard]] Router* router() const { return router_; }
  // Made on first use; owned by the caller's window once placed there.
  RootView* rootView();
  [[nodiscard]] const AppServices& services() const { return services_; }
  // The shared portfolio view model, made on first use and owned by the root.
  PortfolioViewModel* portfolio();
  // The shared watchlist view model, made with the root view; it tracks held tickers from then on.
  WatchlistViewModel* watchlist();

  // The shared settings view model, made on first use and owned by the root; whenever it notifies,
  // the theme and language are applied again.
  SettingsViewModel* settings();
  // The session, sync, account service and ban guard, as the account views take them.
  [[nodiscard]] AccountContext accountContext() const;

  // Reads the theme and language preferences again and applies them.
  void applySettings();

  // The alert checker, made at start-up; the sync service hands it the records other devices fired.
  [[nodiscard]] AlertChecker* alertChecker() const { return alertChecker_.get(); }
  // One alert tick: a heartbeat and a check, unless the window is hidden with no tray icon to keep
  // the program in view. Failures are only logged.
  void tick();

  // The tray, once made: refreshed whenever the portfolio changes; while its icon is shown, a hidden
  // window still has its alerts checked.
  void setTray(DesktopTray* tray);

  // Runs `work` once the root view has painted its first frame, so that start-up work the frame
  // does not draw never holds it back. Started hidden, there is no frame to wait for: the work runs
  // on the next turn of the event loop. A window that is shown but never painted (minimised at
  // start) lets it run after kFirstFrameWaitMs. Work queued after the frame runs at once.
  void afterFirstFrame(std::function<void()> work);
  [[nodiscard]] bool firstFramePassed() const { return firstFramePassed_; }
  static constexpr int kFirstFrameWaitMs = 1000;

  // The "alert or reminder" chooser for a ticker, over the window of `context`; the stock view is
  // handed this as its alert action.
  void showAlertChoice(QWidget* context, const std::string& ticker);
  // Shows the window (restored when minimised), raises it and gives it the focus: through the tray's
  // window service when there is a tray, else on the root's own window.
  void bringForward();
  // The support tickets of the signed-in account, for every view; made with the root when there is
  // an account stack (none in tests without one).
  [[nodiscard]] TicketsViewModel* tickets() const { return tickets_; }

 Q_SIGNALS:
  // A tapped notification asks for the watchlist's alerts tab (its view model answers this), and
  // for fresh support tickets.
  void alertsTabRequested();
  void ticketsRefreshRequested();

 private:
  [[nodiscard]] DesktopViews views();
  // The panel for a slot of the main window's grid.
  QWidget* makePanel(const QString& key, QWidget* parent);
  // The root state's start-up, run once when the root view is first made.
  void startUp();
  AppServices services_;
  bool started_ = false;
  Router* router_;
  QPointer<RootView> root_;
  // Runs sync passes while the root lives; in view while the window is shown.
  std::unique_ptr<SyncScheduler> syncScheduler_;
  PortfolioViewModel* portfolio_ = nullptr;
  WatchlistViewModel* watchlist_ = nullptr;
  SettingsViewModel* settings_ = nullptr;
  // Opens what a tapped notification points at, with the window brought forward; anything unknown
  // is ignored.
  void openFromNotification(const QString& payload);
  std::unique_ptr<ReminderScheduler> reminders_;
  std::unique_ptr<AlertChecker> alertChecker_;
  QTimer alertTick_;
  QPointer<DesktopTray> tray_;
  // Support tickets: the client of the server's ticket endpoints and the list every view reads.
  std::unique_ptr<TicketService> ticketService_;
  TicketsViewModel* tickets_ = nullptr;
  void addTicketViews(DesktopViews& views);
  // Start-up work waiting for the first frame, in the order it was queued.
  void passFirstFrame();
  std::vector<std::function<void()>> afterFirstFrame_;
  bool firstFramePassed_ = false;
  bool firstFrameWatched_ = false;
  // Whether the root view was last shown or hidden, for a sync scheduler started after the frame.
  bool shown_ = true;
};

}  // namespace vantory
