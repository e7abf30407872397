// The first run end to end: a fresh device lands on the welcome view, and each of its buttons
// leads where it should; continuing without an account leaves a selected "Main" portfolio.

#include "ui/features/onboarding/views/welcome_screen.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "app/vantory_app.h"
#include "data/storage/clock.h"
#include "tests/support/test_device.h"
#include "ui/core/router.h"
#include "ui/desktop/desktop_shell.h"
#include "ui/desktop/router_view.h"
#include "ui/features/home/views/pc_portfolio_panel.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

class WelcomeScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = std::make_unique<testing::TestDevice>(clock_);
    open();
  }
  void TearDown() override { close(); }

  // The root over the device's stores, shown.
  void open() {
    database_ = device_->db;
    records_ = device_->records;
    prefs_ = device_->prefs;
    app_ = std::make_unique<VantoryApp>(
        AppServices{*database_, *records_, *prefs_, *device_->instruments, clock_, false});
    root_ = app_->rootView();
    root_->resize(1200, 820);
    root_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root_));
  }
  void close() { app_.reset(); }
  // What a restarted program shows over the same file.
  void restart() {
    close();
    device_->reopen();
    open();
  }
  WelcomeScreen* welcome() { return root_->findChild<WelcomeScreen*>(); }

  FixedClock clock_{QDateTime(QDate(2024, 3, 5), QTime(12, 0))};
  std::unique_ptr<testing::TestDevice> device_;
  AppDatabase* database_ = nullptr;
  RecordRepository* records_ = nullptr;
  PrefsRepository* prefs_ = nullptr;
  std::unique_ptr<VantoryApp> app_;
  RootView* root_ = nullptr;
};

TEST_F(WelcomeScreenTest, ContinuingWithoutAnAccountOpensHomeWithAMainPortfolio) {
  EXPECT_EQ(app_->router()->location(), QStringLiteral("/welcome"));
  WelcomeScreen* screen = welcome();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->continueButton()->text(), QStringLiteral("Continue without account"));

  QTest::mouseClick(screen->continueButton(), Qt::LeftButton);
  EXPECT_EQ(app_->router()->location(), QStringLiteral("/home"));
  const auto& portfolios = records_->state().portfolios();
  ASSERT_EQ(portfolios.size(), 1u);
  const auto& entry = *portfolios.begin();
  EXPECT_EQ(entry.value.name, "Main");
  EXPECT_EQ(prefs_->get("welcomed"), "true");
  EXPECT_EQ(prefs_->get("selected_portfolio"), entry.key());
  EXPECT_EQ(app_->portfolio()->selectedId(), entry.key());

  // The shell replaces the welcome view on the next turn of the event loop.
  QTRY_VERIFY(root_->findChild<PcPortfolioPanel*>() != nullptr);
  EXPECT_EQ(root_->findChild<PcPortfolioPanel*>()->switcherText(), QStringLiteral("Main"));

  // A restarted program goes straight home, and the welcome place leads there too.
  restart();
  EXPECT_EQ(app_->router()->location(), QStringLiteral("/home"));
  app_->router()->go(QStringLiteral("/welcome"));
  EXPECT_EQ(app_->router()->location(), QStringLiteral("/home"));
}

TEST_F(WelcomeScreenTest, AccountButtonsOpenTheAccountPlaceAndChangeNothing) {
  struct Case {
    QPushButton* (WelcomeScreen::*button)() const;
    QString location;
  };
  const Case cases[] = {
      {&WelcomeScreen::logInButton, QStringLiteral("/account")},
      {&WelcomeScreen::createAccountButton, QStringLiteral("/account?create=1")},
  };
  for (const Case& c : cases) {
    app_->router()->go(QStringLiteral("/welcome"));
    QTRY_VERIFY(welcome() != nullptr && welcome()->isVisible());
    QTest::mouseClick((welcome()->*c.button)(), Qt::LeftButton);
    EXPECT_EQ(app_->router()->location(), c.location);
  }
  EXPECT_TRUE(records_->state().portfolios().empty());
  EXPECT_FALSE(prefs_->get("welcomed"));
  EXPECT_TRUE(isFirstRun(*prefs_, *records_));
}

// A refused append leaves the buttons usable and the device on its first run.
TEST_F(WelcomeScreenTest, AFailedContinueGivesTheButtonsBack) {
  WelcomeScreen* screen = welcome();
  ASSERT_NE(screen, nullptr);
  database_->db().exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON records BEGIN SELECT RAISE(ABORT, 'full'); END");
  QTest::mouseClick(screen->continueButton(), Qt::LeftButton);
  EXPECT_FALSE(screen->working());
  EXPECT_TRUE(screen->continueButton()->isEnabled());
  EXPECT_TRUE(screen->logInButton()->isEnabled());
  EXPECT_EQ(app_->router()->location(), QStringLiteral("/welcome"));
  EXPECT_FALSE(prefs_->get("welcomed"));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
