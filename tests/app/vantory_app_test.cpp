#include "app/vantory_app.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTest>
#include <vector>

#include "../data/alerts/recording_platform.h"
#include "../support/test_device.h"
#include "data/services/notifier.h"
#include "data/storage/clock.h"
#include "domain/ids.h"
#include "ui/desktop/desktop_shell.h"
#include "ui/desktop/router_view.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

class VantoryAppTest : public ::testing::Test {
 protected:
  AppServices services() { return {*device_.db, *records_, *prefs_, *device_.instruments, clock_, false}; }

  FixedClock clock_{QDateTime(QDate(2024, 3, 5), QTime(12, 0))};
  testing::TestDevice device_{clock_};
  RecordRepository* records_ = device_.records;
  PrefsRepository* prefs_ = device_.prefs;
};

// A fresh device lands on the welcome view; "/account" stays reachable; a deleted portfolio does
// not end the first run, a live one or the "welcomed" preference does.
TEST_F(VantoryAppTest, FirstRunRuleOverTheRealStores) {
  VantoryApp app(services());
  Router* router = app.router();
  EXPECT_TRUE(isFirstRun(*prefs_, *records_));
  EXPECT_EQ(router->location(), QStringLiteral("/welcome"));
  router->go(QStringLiteral("/account?create=1"));
  EXPECT_EQ(router->location(), QStringLiteral("/account?create=1"));

  const std::string id = newId(clock_.instant());
  records_->append(portfolioCreate(id, "Main"));
  EXPECT_FALSE(isFirstRun(*prefs_, *records_));
  router->go(QStringLiteral("/welcome"));
  EXPECT_EQ(router->location(), QStringLiteral("/home"));

  records_->append(portfolioDelete(id));
  EXPECT_TRUE(isFirstRun(*prefs_, *records_));
  router->go(QStringLiteral("/home"));
  EXPECT_EQ(router->location(), QStringLiteral("/welcome"));

  prefs_->set("welcomed", "true");
  router->go(QStringLiteral("/welcome"));
  EXPECT_EQ(router->location(), QStringLiteral("/home"));
}

TEST_F(VantoryAppTest, RootViewShowsTheShellAtHome) {
  prefs_->set("welcomed", "true");
  VantoryApp app(services());
  RootView* root = app.rootView();
  root->resize(1440, 900);
  root->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
  EXPECT_NE(qobject_cast<DesktopShell*>(root->routerView()->basePage()), nullptr);
}

// Start-up work that draws nothing waits for the first frame: nothing of it runs before the root
// view paints, then all of it in the order queued; work queued later runs at once.
TEST_F(VantoryAppTest, WorkAfterTheFirstFrameWaitsForItsPaint) {
  prefs_->set("welcomed", "true");
  VantoryApp app(services());
  RootView* root = app.rootView();
  bool painted = false;
  struct PaintSpy : QObject {
    bool* painted;
    explicit PaintSpy(bool* p) : painted(p) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) *painted = true;
      return false;
    }
  } spy(&painted);
  root->installEventFilter(&spy);
  std::vector<std::pair<int, bool>> ran;  // which, and whether the root had painted by then
  app.afterFirstFrame([&] { ran.emplace_back(1, painted); });
  app.afterFirstFrame([&] { ran.emplace_back(2, painted); });
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran.empty());
  EXPECT_FALSE(app.firstFramePassed());

  root->resize(1440, 900);
  root->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 2; }, 5000));
  EXPECT_EQ(ran, (std::vector<std::pair<int, bool>>{{1, true}, {2, true}}));
  app.afterFirstFrame([&] { ran.emplace_back(3, painted); });
  EXPECT_EQ(ran.size(), 3u);
  root->removeEventFilter(&spy);
}

// Started hidden there is no frame to wait for; a window that never paints does not hold the work
// back for good either.
TEST_F(VantoryAppTest, WorkAfterTheFirstFrameRunsWithoutAFrame) {
  for (const bool hidden : {true, false}) {
    SCOPED_TRACE(hidden);
    AppServices s = services();
    s.startHidden = hidden;
    VantoryApp app(s);
    app.rootView();
    bool ran = false;
    app.afterFirstFrame([&] { ran = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 10 * VantoryApp::kFirstFrameWaitMs));
    EXPECT_FALSE(app.rootView()->isVisible());
  }
}

// The reminders are scheduled once the first frame is on screen, not while the window is built.
TEST(VantoryAppReminders, ScheduledAfterTheFirstFrame) {
  FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(12, 0))};
  testing::TestDevice device(clock,
                             {.market = testing::marketAt(QUrl(QStringLiteral("http://127.0.0.1:9")))});
  device.prefs->set("welcomed", "true");
  device.records->append(reminderSet(
      newId(clock.instant()),
      {.text = "Rebalance", .dueTime = isoUtc(Clock::toInstant(clock.now().addDays(1))), .repeat = "none"}));
  std::vector<PlatformNotification> shown;
  LocalNotifier notifier(true, std::make_unique<testing::RecordingPlatform>(&shown), nullptr, device.prefs,
                         &clock);
  notifier.init(nullptr);
  AppServices services{*device.db, *device.records, *device.prefs, *device.instruments, clock, false};
  services.notifier = &notifier;
  services.marketData = device.market;
  VantoryApp app(services);
  RootView* root = app.rootView();
  QCoreApplication::processEvents();
  EXPECT_TRUE(notifier.scheduled().empty());
  root->resize(1440, 900);
  root->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.scheduled().size() == 1; }, 5000));
  EXPECT_EQ(notifier.scheduled()[0].title, QStringLiteral("Rebalance"));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
