#include "app/vantory_app.h"

#include <QDebug>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "data/logging.h"
#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "data/repositories/session_repository.h"
#include "data/services/alert_checker.h"
#include "data/services/notifier.h"
#include "data/services/reminder_scheduler.h"
#include "data/services/sync_scheduler.h"
#include "data/services/sync_service.h"
#include "data/services/ticket_service.h"
#include "l10n/language.h"
#include "ui/core/notification_texts.h"
#include "ui/core/theme.h"
#include "ui/desktop/account_gate.h"
#include "ui/desktop/desktop_rail.h"
#include "ui/desktop/desktop_shell.h"
#include "ui/desktop/desktop_tray.h"
#include "ui/desktop/desktop_tray_settings.h"
#include "ui/desktop/router_view.h"
#include "ui/desktop/sync_status_line.h"
#include "ui/desktop/update_button.h"
#include "ui/features/account/views/account_screen.h"
#include "ui/features/alerts/views/alert_sheets.h"
#include "ui/features/alerts/views/alerts_tab.h"
#include "ui/features/broker_import/view_models/broker_import_view_model.h"
#include "ui/features/broker_import/views/broker_import_screen.h"
#include "ui/features/home/views/pc_portfolio_panel.h"
#include "ui/features/home/views/pc_positions_panel.h"
#include "ui/features/log_trade/views/log_trade_sheet.h"
#include "ui/features/log_trade/views/pc_trade_panel.h"
#include "ui/features/onboarding/views/welcome_screen.h"
#include "ui/features/performance/views/pc_stats_panel.h"
#include "ui/features/portfolio/views/portfolio_detail_screen.h"
#include "ui/features/settings/view_models/settings_view_model.h"
#include "ui/features/settings/views/more_screen.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"
#include "ui/features/shared/view_models/watchlist_view_model.h"
#include "ui/features/stock/views/stock_screen.h"
#include "ui/features/support/view_models/tickets_view_model.h"
#include "ui/features/support/views/report_bug_screen.h"
#include "ui/features/support/views/ticket_bell.h"
#include "ui/features/support/views/ticket_message_screen.h"
#include "ui/features/support/views/ticket_thread_screen.h"
#include "ui/features/support/views/tickets_screen.h"
#include "ui/features/trade_log/views/desktop_trade_log.h"
#include "ui/features/trade_log/views/trade_log_screen.h"
#include "ui/features/watchlist/views/add_stock_sheet.h"
#include "ui/features/watchlist/views/pc_tracked_panel.h"

namespace vantory {
namespace {

// Tells the sync scheduler whether the window is shown.
class ShownWatcher : public QObject {
 public:
  ShownWatcher(QWidget* watched, std::function<void(bool)> onChange)
      : QObject(watched), onChange_(std::move(onChange)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) onChange_(true);
    if (event->type() == QEvent::Hide) onChange_(false);
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(bool)> onChange_;
};

// Tells once when the watched view has painted its first frame.
class FirstPaintWatcher : public QObject {
 public:
  FirstPaintWatcher(QWidget* watched, std::function<void()> onPainted)
      : QObject(watched), onPainted_(std::move(onPainted)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && onPainted_) {
      watched->removeEventFilter(this);
      // The frame reaches the screen once this paint returns; what waits for it runs right after.
      QTimer::singleShot(0, this, std::exchange(onPainted_, nullptr));
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> onPainted_;
};

}  // namespace

bool isFirstRun(const PrefsRepository& prefs, const RecordRepository& records) {
  if (prefs.get("welcomed") == "true") return false;
  for (const auto& entry : records.state().portfolios()) {
    if (!entry.value.deleted) return false;
  }
  return true;
}

RootView::RootView(Router* router, QWidget* parent)
    : QWidget(parent), routerView_(new RouterView(router, this)) {
  setObjectName(QStringLiteral("rootView"));
  connect(&Theme::instance(), &Theme::aboutToChange, this, &RootView::fadeFromSnapshot);
}

void RootView::resizeEvent(QResizeEvent* event) {
  routerView_->setGeometry(rect());
  QWidget::resizeEvent(event);
}

void RootView::fadeFromSnapshot() {
  // The old theme's picture lies over the new one and fades out, linearly.
  if (!isVisible()) return;
  auto* snapshot = new QLabel(this);
  snapshot->setPixmap(grab());
  snapshot->setGeometry(rect());
  snapshot->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* effect = new QGraphicsOpacityEffect(snapshot);
  snapshot->setGraphicsEffect(effect);
  snapshot->show();
  snapshot->raise();
  auto* fade = new QPropertyAnimation(effect, "opacity", snapshot);
  fade->setDuration(kThemeFadeMs);
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  fade->setEasingCurve(QEasingCurve::Linear);
  connect(fade, &QPropertyAnimation::finished, snapshot, &QObject::deleteLater);
  fade->start();
}

VantoryApp::VantoryApp(AppServices services, QObject* parent) : QObject(parent), services_(services) {
  applySettings();
  // Support tickets go through the account's server; without an account stack there are none.
  if (services_.api != nullptr && services_.session != nullptr) {
    ticketService_ = std::make_unique<TicketService>(*services_.api, *services_.session);
    tickets_ = new TicketsViewModel(*ticketService_, *services_.session, this);
    connect(this, &VantoryApp::ticketsRefreshRequested, tickets_, [this] { (void)tickets_->refresh(); });
  }
  Router::Redirect firstRun = [this](const RouteState& state) {
    return firstRunRule(isFirstRun(services_.prefs, services_.records), state.path);
  };
  router_ = desktopRouter(std::move(firstRun), views(), this);
}

VantoryApp::~VantoryApp() {
  if (syncScheduler_) syncScheduler_->stop();
  // The ticket list goes before the views: a closing ticket window then asks it for nothing.
  delete tickets_;
  tickets_ = nullptr;
  delete root_;
}

DesktopViews VantoryApp::views() {
  DesktopViews views;
  views.shell = [this](const RouteState&) {
    std::function<void()> browseLists;
    if (services_.marketData != nullptr) {
      browseLists = [this] { showAddStockOrListSheet(root_, watchlist()); };
    }
    auto* shell = new DesktopShell(
        router_, [this](const QString& key, QWidget* parent) { return makePanel(key, parent); },
        std::move(browseLists));
    // Sync trouble shows at the foot of the rail: the status line as tooltip, refused changes on click.
    if (services_.sync != nullptr) shell->rail()->setBottom(new SyncRailIcon(services_.sync));
    // Unread support answers ring the bell below the rail's buttons.
    if (tickets_ != nullptr) shell->rail()->addAfterButtons(new TicketBell(tickets_, router_));
    // The update offer sits at the very foot of the rail, shown only while a version is offered.
    if (services_.updateCheck != nullptr) {
      shell->rail()->setBottom(new UpdateButton(services_.updateCheck, services_.updater));
    }
    return shell;
  };
  views.welcome = [this](const RouteState&) {
    return new WelcomeScreen(portfolio(), services_.prefs, router_);
  };
  // The account view: stand-alone from the welcome view, in a window from the settings.
  views.account = [this](const RouteState& state) -> QWidget* {
    AccountScreen::Options options;
    options.standalone = true;
    options.create = state.queryValue(QStringLiteral("create")) == QStringLiteral("1");
    options.fromWelcome = isFirstRun(services_.prefs, services_.records);
    return new AccountScreen(accountContext(), portfolio(), services_.prefs, router_, options);
  };
  views.moreAccount = [this](const RouteState&) -> QWidget* {
    return new AccountScreen(accountContext(), portfolio(), services_.prefs, router_,
                             AccountScreen::Options{});
  };
  views.trades = [this](const RouteState&) -> QWidget* {
    return new DesktopTradeLog(
        portfolio(),
        [](const QWidget* context, const std::string& ticker) {
          openTradeLog(context, QString::fromStdString(ticker));
        },
        [this] { router_->push(QStringLiteral("/home/import")); });
  };
  views.stock = [this](const RouteState& state) -> QWidget* {
    const QString ticker = state.param(QStringLiteral("ticker"));
    if (services_.marketData == nullptr) return placeholderView(ticker);
    const TradeServices trade{*services_.marketData, *portfolio(), services_.prefs, services_.records,
                              services_.clock};
    StockActions actions;
    actions.logTrade = [trade](QWidget* context, const std::string& symbol) {
      showLogTradeSheet(context, trade, symbol);
    };
    actions.alertOrReminder = [this](QWidget* context, const std::string& symbol) {
      showAlertChoice(context, symbol);
    };
    return new StockScreen(services_.records, *portfolio(), *services_.marketData, services_.clock,
                           std::move(actions), ticker.toStdString());
  };
  views.stockTrades = [this](const RouteState& state) -> QWidget* {
    const QString ticker = state.param(QStringLiteral("ticker"));
    // Editing and deleting go through the trade sheet, which needs the market data.
    if (services_.marketData == nullptr) return placeholderView(ticker);
    const TradeServices trade{*services_.marketData, *portfolio(), services_.prefs, services_.records,
                              services_.clock};
    TradeLogActions actions;
    actions.edit = [trade](QWidget* context, const std::string& tradeId) {
      showLogTradeSheet(context, trade, std::nullopt, tradeId);
    };
    actions.confirmDelete = [trade](QWidget* context, std::string tradeId) {
      return confirmDeleteTrade(context, trade, std::move(tradeId));
    };
    return new TradeLogScreen(*portfolio(), std::move(actions), ticker.toStdString());
  };
  views.portfolio = [this](const RouteState& state) {
    const DetailTab tab = PortfolioDetailViewModel::tabFromQuery(state.queryValue(QStringLiteral("tab")));
    return new PortfolioDetailScreen(portfolio(), router_, tab);
  };
  // Settings: the tiles that open other windows go through the router; the tray's options show
  // where the program has a tray or a scheduler. The tickets tile shows only once support has replied.
  views.settings = [this](const RouteState&) -> QWidget* {
    SettingsActions actions;
    actions.account = [this] { router_->push(QStringLiteral("/more/account")); };
    actions.reportBug = [this] { router_->push(QStringLiteral("/more/report-bug")); };
    actions.notifications = [this](QWidget* context) {
      showNotificationsSheet(context, services_.records, services_.notifier);
    };
    if (tickets_ != nullptr) {
      actions.tickets = [this] { router_->push(QStringLiteral("/more/tickets")); };
      actions.ticketsReplied = [tickets = QPointer<TicketsViewModel>(tickets_)] {
        return tickets != nullptr && tickets->list().hasReplies;
      };
    }
    // Without a tray icon the panel still switches the scheduled checks, which matter most then.
    if (tray_ != nullptr || services_.scheduledWork != nullptr) {
      actions.traySettings = [tray = QPointer<DesktopTray>(tray_),
                              work = services_.scheduledWork]() -> QWidget* {
        return new DesktopTraySettings(tray, work);
      };
    }
    actions.brokerImport = [this] { router_->push(QStringLiteral("/home/import")); };
    return new MoreScreen(settings(), std::move(actions));
  };
  // Alerts and reminders.
  views.alerts = [this](const RouteState&) -> QWidget* {
    return new DesktopAlerts(watchlist(), NotificationAccess{&services_.prefs, services_.notifier});
  };
  addTicketViews(views);
  // Trades from a broker's export file: a view model of its own for each visit.
  views.brokerImport = [this](const RouteState&) -> QWidget* {
    auto* model =
        new BrokerImportViewModel(services_.records, services_.prefs, services_.marketData, services_.clock);
    BrokerImportActions actions;
    actions.close = [this] { router_->pop(); };
    return new BrokerImportScreen(model, std::move(actions));
  };
  return views;
}

void VantoryApp::addTicketViews(DesktopViews& views) {
  views.reportBug = [this](const RouteState&) -> QWidget* {
    ReportBugScreen::Permitted permitted;
    if (services_.notifier != nullptr)
      permitted = [notifier = services_.notifier] { return notifier->permitted(); };
    return new ReportBugScreen(tickets_, router_, std::move(permitted));
  };
  views.tickets = [this](const RouteState&) -> QWidget* { return new TicketsScreen(tickets_, router_); };
  views.ticketThread = [this](const RouteState& state) -> QWidget* {
    return new TicketThreadScreen(tickets_, router_, state.param(QStringLiteral("id")).toLongLong());
  };
  views.ticket = [this](const RouteState& state) -> QWidget* {
    return new TicketMessageScreen(tickets_, router_, state.param(QStringLiteral("id")).toLongLong());
  };
}

QWidget* VantoryApp::makePanel(const QString& key, QWidget* parent) {
  if (key == PanelKey::portfolio) return new PcPortfolioPanel(portfolio(), router_, parent);
  if (key == PanelKey::positions) return new PcPositionsPanel(portfolio(), router_, parent);
  if (key == PanelKey::trade && services_.marketData != nullptr) {
    return new PcTradePanel(TradeServices{*services_.marketData, *portfolio(), services_.prefs,
                                          services_.records, services_.clock},
                            parent);
  }
  if (key == PanelKey::tracked) {
    return new PcTrackedPanel(
        watchlist(), portfolio(), router_,
        [this](QWidget* context) { showAddStockOrListSheet(context, watchlist()); }, parent);
  }
  if (key == PanelKey::stats) return new PcStatsPanel(portfolio(), services_.marketData, parent);
  return DesktopShell::emptyPanel(key, parent);
}

AccountContext VantoryApp::accountContext() const {
  return AccountContext{services_.session, services_.sync, services_.account, services_.banGuard};
}

WatchlistViewModel* VantoryApp::watchlist() {
  if (watchlist_ == nullptr) {
    watchlist_ = new WatchlistViewModel(services_.marketData, services_.records, services_.clock, this);
    connect(this, &VantoryApp::alertsTabRequested, watchlist_,
            [this] { watchlist_->showTab(WatchTab::alerts); });
    // On the desktop the alerts have a page of their own.
    connect(this, &VantoryApp::alertsTabRequested, this,
            [this] { router_->go(QStringLiteral("/home/alerts")); });
  }
  return watchlist_;
}

SettingsViewModel* VantoryApp::settings() {
  if (settings_ == nullptr) {
    settings_ = new SettingsViewModel(services_.prefs, services_.records, services_.clock, this);
    // The frame follows the preferences at once: theme and language without a restart. Each does
    // its work only when what is in force changes (the view model also notifies on every record).
    connect(settings_, &SettingsViewModel::changed, this, [this] {
      Language::instance().setPreference(settings_->locale());
      Theme::instance().setMode(themeModeFromText(services_.prefs.get("theme")));
    });
  }
  return settings_;
}

PortfolioViewModel* VantoryApp::portfolio() {
  if (portfolio_ == nullptr) {
    portfolio_ = new PortfolioViewModel(services_.marketData, services_.prefs, services_.records,
                                        services_.clock, this);
  }
  return portfolio_;
}

RootView* VantoryApp::rootView() {
  if (root_ == nullptr) {
    root_ = new RootView(router_);
    // The gates: a ban, else a demanded password change, replaces every page.
    if (services_.banGuard != nullptr || services_.session != nullptr)
      new AccountGate(accountContext(), root_);
  }
  if (!started_) {
    started_ = true;
    // Lives with the root view: from now on a bought ticker is tracked without being asked.
    watchlist();
    startUp();
  }
  return root_;
}

void VantoryApp::afterFirstFrame(std::function<void()> work) {
  if (firstFramePassed_) {
    work();
    return;
  }
  afterFirstFrame_.push_back(std::move(work));
  if (firstFrameWatched_ || root_ == nullptr) return;
  firstFrameWatched_ = true;
  if (services_.startHidden) {
    QTimer::singleShot(0, this, &VantoryApp::passFirstFrame);
    return;
  }
  new FirstPaintWatcher(root_, [this] { passFirstFrame(); });
  QTimer::singleShot(kFirstFrameWaitMs, this, &VantoryApp::passFirstFrame);
}

void VantoryApp::passFirstFrame() {
  if (firstFramePassed_) return;
  firstFramePassed_ = true;
  const std::vector<std::function<void()>> waiting = std::exchange(afterFirstFrame_, {});
  for (const auto& work : waiting) work();
}

void VantoryApp::startUp() {
  // 1. Notification taps.
  if (services_.notifier != nullptr)
    connect(services_.notifier, &LocalNotifier::tapped, this, &VantoryApp::openFromNotification);

  // 2. The sync scheduler, in view while the window is shown.
  if (services_.sync != nullptr) {
    syncScheduler_ = std::make_unique<SyncScheduler>(*services_.sync, services_.records);
    // Its first pass gathers and sends what is unsent: not before the first frame is on screen.
    afterFirstFrame([this] {
      if (!syncScheduler_) return;
      syncScheduler_->start();
      if (!shown_) syncScheduler_->inView(false);
    });
    new ShownWatcher(root_, [this](bool shown) {
      shown_ = shown;
      if (!syncScheduler_) return;
      syncScheduler_->inView(shown);
      // Hidden with changes waiting: the background upload of this platform would be registered
      // here; the desktop has none.
    });
  }

  // 2b. The support tickets now, and again whenever the window is shown (the session's changes
  // refresh them by themselves).
  if (tickets_ != nullptr) {
    afterFirstFrame([this] {
      if (tickets_ != nullptr) (void)tickets_->refresh();
    });
    new ShownWatcher(root_, [this, first = true](bool shown) mutable {
      if (shown && !first && tickets_ != nullptr) (void)tickets_->refresh();
      if (shown) first = false;
    });
  }

  // 3. The launch payload, after the first frame.
  if (!services_.launchPayload.isEmpty()) {
    const QString payload = services_.launchPayload;
    afterFirstFrame([this, payload] { openFromNotification(payload); });
  }

  // 4. The reminder scheduler, the alert checker and the 60-second tick.
  if (services_.notifier != nullptr && services_.marketData != nullptr) {
    // The texts of the language in force, remade only when it changes.
    auto cache = std::make_shared<std::pair<QString, std::shared_ptr<const NotificationTexts>>>();
    NotificationTextsSource texts = [cache] {
      const QString language = Language::instance().current();
      if (!cache->second || cache->first != language) *cache = {language, notificationTexts(language)};
      return cache->second;
    };
    // Rescheduling every reminder draws nothing: it waits for the first frame.
    afterFirstFrame([this, texts] {
      reminders_ = std::make_unique<ReminderScheduler>(*services_.notifier, services_.prefs,
                                                       services_.records, services_.clock, texts);
    });
    alertChecker_ =
        std::make_unique<AlertChecker>(services_.database, services_.records, *services_.marketData,
                                       *services_.notifier, services_.clock, texts);
    // Alerts fired on the user's other devices (or by the server) arrive with the synced records.
    if (services_.sync != nullptr) {
      connect(services_.sync, &SyncService::recordsArrived, this, [this](const QList<QByteArray>& arrived) {
        std::vector<std::string> bodies;
        bodies.reserve(static_cast<std::size_t>(arrived.size()));
        for (const QByteArray& body : arrived) bodies.emplace_back(body.toStdString());
        [](QPointer<VantoryApp> self, std::vector<std::string> fired) -> QCoro::Task<void> {
          try {
            if (self && self->alertChecker_)
              co_await self->alertChecker_->notifyServerFired(std::move(fired));
          } catch (const std::exception& e) {
            qCDebug(lcAlerts).noquote()
                << QStringLiteral("Alert check failed: ") + QString::fromUtf8(e.what());
          }
        }(QPointer<VantoryApp>(this), std::move(bodies));
      });
    }
    alertTick_.setInterval(60 * 1000);
    connect(&alertTick_, &QTimer::timeout, this, &VantoryApp::tick);
    alertTick_.start();
    tick();
    // Shown again: a background check may have fired alerts meanwhile, so the log is read afresh first.
    // The first check draws nothing in the first frame, so it runs right after it.
    new ShownWatcher(root_, [this, first = true](bool shown) mutable {
      if (!shown) return;
      if (std::exchange(first, false)) {
        afterFirstFrame([this] { tick(); });
        return;
      }
      services_.records.load();
      tick();
    });
  }
}

void VantoryApp::setTray(DesktopTray* tray) {
  tray_ = tray;
  if (tray != nullptr) connect(portfolio(), &PortfolioViewModel::changed, tray, &DesktopTray::refresh);
}

void VantoryApp::tick() {
  if (!alertChecker_ || root_ == nullptr) return;
  // Hidden in the tray the program is still running for its alerts; hidden without a tray icon it
  // cannot be reached, and the scheduled background check does the work.
  const bool inTray = tray_ != nullptr && tray_->iconShown();
  if (!root_->isVisible() && !inTray) return;
  [](QPointer<VantoryApp> self) -> QCoro::Task<void> {
    try {
      self->alertChecker_->heartbeat();
      co_await self->alertChecker_->check();
    } catch (const std::exception& e) {
      qCDebug(lcAlerts).noquote() << QStringLiteral("Alert check failed: ") + QString::fromUtf8(e.what());
    }
  }(QPointer<VantoryApp>(this));
}

void VantoryApp::openFromNotification(const QString& payload) {
  const QString stockPrefix = QStringLiteral("stock:");
  if (payload.startsWith(stockPrefix) && payload.size() > stockPrefix.size()) {
    // Encoded as a URI component: only letters, digits and -_.!~*'() stay as they are.
    const QByteArray ticker = QUrl::toPercentEncoding(payload.mid(stockPrefix.size()), "!~*'()");
    router_->go(QStringLiteral("/home/stock/") + QString::fromLatin1(ticker));
  } else if (payload == QStringLiteral("tickets")) {
    Q_EMIT ticketsRefreshRequested();
    router_->go(QStringLiteral("/more/tickets"));
  } else if (payload == QStringLiteral("alerts")) {
    // Its listener opens the alerts page.
    Q_EMIT alertsTabRequested();
  } else {
    return;
  }
  // The user clicked to see this: the page must not open behind other windows.
  bringForward();
}

void VantoryApp::bringForward() {
  if (tray_ != nullptr) {
    tray_->showWindow();
    return;
  }
  if (root_ == nullptr) return;
  QWidget* window = root_->window();
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}

void VantoryApp::showAlertChoice(QWidget* context, const std::string& ticker) {
  showAlertChoiceSheet(context, watchlist(), ticker,
                       NotificationAccess{&services_.prefs, services_.notifier});
}

void VantoryApp::applySettings() {
  Language::instance().setPreference(
      QString::fromStdString(services_.prefs.get("locale").value_or(std::string())));
  Theme::instance().setMode(themeModeFromText(services_.prefs.get("theme")));
  Theme::instance().apply();
}

}  // namespace vantory
