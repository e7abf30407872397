// The tray wired into the program: the notifier's stand-in messages, a later start, a clicked
// notification and the close question, and the alert tick while the window is hidden in the tray.

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/app.h"
#include "app/vantory_app.h"
#include "data/services/notifier.h"
#include "data/storage/clock.h"
#include "platform/single_instance.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/run_task.h"
#include "tests/support/test_device.h"
#include "ui/desktop/close_question.h"
#include "ui/desktop/desktop_tray.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// A desktop where no notification service answers.
class SilentPlatform final : public NotificationPlatform {
 public:
  bool init() override { return false; }
  QCoro::Task<void> show(PlatformNotification) override { co_return; }
  void cancel(quint32) override {}
};

class TrayWiringTest : public ::testing::Test {
 protected:
  TrayWiringTest()
      : notifier(true, std::make_unique<SilentPlatform>(), std::make_unique<TrayMessageNotifications>()) {
    auto trayService = std::make_unique<testing::FakeTray>();
    auto windowService = std::make_unique<testing::FakeWindow>();
    fakeTray = trayService.get();
    window = windowService.get();
    tray = std::make_unique<DesktopTray>(
        std::move(trayService), std::move(windowService), std::make_unique<testing::FakeAutostart>(),
        *device.prefs, [] { return std::nullopt; }, [] { return trayTexts(); });
    notifier.init(nullptr);
    instance = std::make_unique<SingleInstance>(dir.filePath(QStringLiteral("vantory.sqlite")));
    connectTray(*tray, notifier, *instance, widget);
  }

  FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0))};
  testing::TestDevice device{clock};
  QTemporaryDir dir;
  QWidget widget;
  LocalNotifier notifier;
  std::unique_ptr<SingleInstance> instance;
  std::unique_ptr<DesktopTray> tray;
  testing::FakeTray* fakeTray = nullptr;
  testing::FakeWindow* window = nullptr;
};

// Without a notification service the tray's message stands in; clicking it opens the window and
// hands the payload to the program.
TEST_F(TrayWiringTest, TrayMessagesStandInForNotifications) {
  tray->start(true);
  ASSERT_TRUE(notifier.permitted());
  ASSERT_FALSE(window->isVisible);
  QStringList taps;
  QObject::connect(&notifier, &LocalNotifier::tapped, &notifier, [&](const QString& p) { taps.append(p); });
  testing::run(notifier.show(7, QStringLiteral("AAPL above 100"), QStringLiteral("Now 101"),
                             QStringLiteral("stock:AAPL")))
      .get();
  ASSERT_EQ(fakeTray->messages.size(), 1U);
  EXPECT_EQ(fakeTray->messages[0].first, QStringLiteral("AAPL above 100"));
  fakeTray->messageClicked();
  EXPECT_EQ(taps, QStringList{QStringLiteral("stock:AAPL")});
  EXPECT_TRUE(window->isVisible);
}

// A later start on the same database brings the hidden window forward.
TEST_F(TrayWiringTest, ALaterStartBringsTheWindowForward) {
  tray->start(true);
  ASSERT_TRUE(instance->claim());
  ASSERT_FALSE(window->isVisible);
  QMetaObject::invokeMethod(
      &widget, [&] { SingleInstance(dir.filePath(QStringLiteral("vantory.sqlite"))).askForward(300); },
      Qt::QueuedConnection);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->isVisible; }, 10000));
}

// The first close puts the question over the window; "Keep running" hides it into the tray.
TEST_F(TrayWiringTest, TheCloseQuestionIsAskedOverTheWindow) {
  widget.show();
  tray->start(false);
  window->close();
  CloseQuestion* question = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (question = widget.findChild<CloseQuestion*>()) != nullptr; }));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(question));
  QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("closeQuestionKeep")), Qt::LeftButton);
  EXPECT_FALSE(window->isVisible);
  EXPECT_EQ(device.prefs->get("close_action"), "tray");
}

// Hidden in the tray, the program keeps beating and checking alerts; hidden without an icon it does
// not (the scheduled background check does the work then).
TEST(AlertTickInTray, ChecksWhileHiddenOnlyWithTheIcon) {
  for (const bool iconShown : {true, false}) {
    SCOPED_TRACE(iconShown);
    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0))};
    testing::TestDevice device(clock,
                               {.market = testing::marketAt(QUrl(QStringLiteral("http://127.0.0.1:9")))});
    LocalNotifier notifier(true, std::make_unique<SilentPlatform>());
    notifier.init(nullptr);
    AppServices services{*device.db, *device.records, *device.prefs, *device.instruments, clock, true};
    services.notifier = &notifier;
    services.marketData = device.market;
    VantoryApp app(services);
    auto trayService = std::make_unique<testing::FakeTray>();
    trayService->available = iconShown;
    DesktopTray tray(
        std::move(trayService), std::make_unique<testing::FakeWindow>(),
        std::make_unique<testing::FakeAutostart>(), *device.prefs, [] { return std::nullopt; },
        [] { return trayTexts(); });
    RootView* root = app.rootView();
    app.setTray(&tray);
    tray.start(true);
    ASSERT_FALSE(root->isVisible());
    app.tick();
    QCoreApplication::processEvents();
    SQLite::Statement s(device.db->db(), "SELECT value FROM device WHERE key = 'foreground_at'");
    EXPECT_EQ(s.executeStep(), iconShown);
  }
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
