// Tapped notifications reach the root and open their places in the real router.

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <QCoreApplication>
#include <QTest>

#include "../data/alerts/recording_platform.h"
#include "../support/test_device.h"
#include "app/vantory_app.h"
#include "data/services/notifier.h"
#include "data/storage/clock.h"
#include "domain/ids.h"
#include "ui/core/router.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

TEST(NotificationTaps, OpenTheirPlaces) {
  FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0))};
  testing::TestDevice device(clock);
  RecordRepository& records = *device.records;
  // Past the first run, so that pages are not redirected to the welcome.
  records.append(portfolioCreate(newId(clock.instant()), "Main"));

  std::vector<PlatformNotification> shown;
  auto platform = std::make_unique<testing::RecordingPlatform>(&shown);
  testing::RecordingPlatform* desktop = platform.get();
  LocalNotifier notifier(true, std::move(platform));
  notifier.init(nullptr);

  AppServices services{*device.db, *device.records, *device.prefs, *device.instruments, clock, false};
  services.notifier = &notifier;
  VantoryApp app(services);
  app.rootView();
  int alertsTab = 0;
  int ticketRefreshes = 0;
  QObject::connect(&app, &VantoryApp::alertsTabRequested, &app, [&] { ++alertsTab; });
  QObject::connect(&app, &VantoryApp::ticketsRefreshRequested, &app, [&] { ++ticketRefreshes; });
  Router* router = app.router();

  struct Case {
    const char* payload;
    const char* from;
    const char* lands;
    bool forward;  // the window is brought forward
  } cases[] = {
      {"stock:VOLV-B.ST", "/home", "/home/stock/VOLV-B.ST", true},
      {"stock:^OMX", "/home", "/home/stock/%5EOMX", true},
      {"stock:EURSEK=X", "/home", "/home/stock/EURSEK%3DX", true},
      {"alerts", "/home/stock/AAPL", "/home/alerts", true},
      {"tickets", "/home", "/more/tickets", true},
      {"stock:", "/home/settings", "/home/settings", false},
      {"ticket", "/home/settings", "/home/settings", false},
      {"ALERTS", "/home/settings", "/home/settings", false},
  };
  for (const Case& c : cases) {
    router->go(QString::fromUtf8(c.from));
    app.rootView()->hide();
    desktop->tap(QString::fromUtf8(c.payload));
    EXPECT_EQ(router->location(), QString::fromUtf8(c.lands)) << c.payload;
    EXPECT_EQ(app.rootView()->isVisible(), c.forward) << c.payload;
  }
  EXPECT_EQ(alertsTab, 1);
  EXPECT_EQ(ticketRefreshes, 1);
}

// The alert tick beats and checks only while the window is shown, the first time right after its first
// frame; showing it again checks at once.
TEST(AlertTick, OnlyWhileTheWindowIsShown) {
  FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0))};
  // Nothing to price, so the checks never reach the (absent) quote service.
  testing::TestDevice device(clock,
                             {.market = testing::marketAt(QUrl(QStringLiteral("http://127.0.0.1:9")))});
  std::vector<PlatformNotification> shown;
  LocalNotifier notifier(true, std::make_unique<testing::RecordingPlatform>(&shown));
  notifier.init(nullptr);

  AppServices services{*device.db, *device.records, *device.prefs, *device.instruments, clock, false};
  services.notifier = &notifier;
  services.marketData = device.market;
  VantoryApp app(services);
  const auto heartbeat = [&]() -> std::string {
    SQLite::Statement s(device.db->db(), "SELECT value FROM device WHERE key = 'foreground_at'");
    return s.executeStep() ? s.getColumn(0).getString() : std::string("none");
  };
  RootView* root = app.rootView();
  ASSERT_NE(app.alertChecker(), nullptr);
  app.tick();
  EXPECT_EQ(heartbeat(), "none");

  const auto utc = [&] { return clock.now().toUTC().toString(Qt::ISODateWithMs).toStdString(); };
  root->show();
  const std::string first = utc();
  // The first check follows the first frame.
  EXPECT_TRUE(QTest::qWaitFor([&] { return heartbeat() == first; }, 5000)) << heartbeat();

  clock.advance(60 * 1000);
  root->hide();
  app.tick();
  QCoreApplication::processEvents();
  EXPECT_EQ(heartbeat(), first);
  root->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(heartbeat(), utc());
  EXPECT_NE(utc(), first);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
