#include "app/vantory_app.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTest>

#include "../support/test_device.h"
#include "data/storage/clock.h"
#include "domain/ids.h"
#include "ui/desktop/desktop_shell.h"
#include "ui/desktop/router_view.h"

namespace vantory {
namespace {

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

}  // namespace
}  // namespace vantory
