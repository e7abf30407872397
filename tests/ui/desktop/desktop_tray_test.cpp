// The tray's logic over stand-ins for the tray icon, the window and the autostart entry, with the
// preferences in a real database file.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "data/storage/clock.h"
#include "l10n/language.h"
#include "platform/desktop_services.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/test_device.h"
#include "ui/core/kit/segmented.h"
#include "ui/core/kit/switch.h"
#include "ui/core/kit/text_line.h"
#include "ui/desktop/close_question.h"
#include "ui/desktop/desktop_tray.h"
#include "ui/desktop/desktop_tray_settings.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::FakeAutostart;
using testing::FakeTray;
using testing::FakeWindow;

TraySummary fullSummary() {
  return {.name = QStringLiteral("Main"),
          .value = QStringLiteral("125 000 kr"),
          .day = QStringLiteral("+1.2 %"),
          .best = std::pair{QStringLiteral("VOLV B"), QStringLiteral("+3.4 %")},
          .worst = std::pair{QStringLiteral("ERIC B"), QStringLiteral("−2.1 %")},
          .market = std::pair{QStringLiteral("OMXS30"), QStringLiteral("+0.8 %")}};
}

class DesktopTrayTest : public ::testing::Test {
 protected:
  void make(bool trayAvailable, std::optional<TraySummary> summary = std::nullopt) {
    auto trayService = std::make_unique<FakeTray>();
    trayService->available = trayAvailable;
    auto windowService = std::make_unique<FakeWindow>();
    auto autostartService = std::make_unique<FakeAutostart>();
    fakeTray = trayService.get();
    window = windowService.get();
    autostart = autostartService.get();
    summary_ = std::move(summary);
    tray = std::make_unique<DesktopTray>(
        std::move(trayService), std::move(windowService), std::move(autostartService), *device.prefs,
        [this] { return summary_; }, [] { return trayTexts(); });
  }

  FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0))};
  testing::TestDevice device{clock};
  std::optional<TraySummary> summary_;
  std::unique_ptr<DesktopTray> tray;
  FakeTray* fakeTray = nullptr;
  FakeWindow* window = nullptr;
  FakeAutostart* autostart = nullptr;
};

// "--hidden" hides the window only where a tray icon can bring it back.
TEST_F(DesktopTrayTest, StartsHiddenOnlyWithAWorkingTray) {
  struct Case {
    bool hidden;
    bool trayAvailable;
    bool windowShown;
  };
  for (const Case c : {Case{false, true, true}, Case{true, true, false}, Case{false, false, true},
                       Case{true, false, true}}) {
    SCOPED_TRACE(::testing::Message() << "hidden " << c.hidden << ", tray " << c.trayAvailable);
    make(c.trayAvailable);
    tray->start(c.hidden);
    EXPECT_EQ(tray->iconShown(), c.trayAvailable);
    EXPECT_EQ(window->isVisible, c.windowShown);
  }
}

// With "--hidden" the tray's "Open Vantory" and a click on the icon bring the window.
TEST_F(DesktopTrayTest, OpenAndAClickShowTheHiddenWindow) {
  make(true);
  tray->start(true);
  ASSERT_FALSE(window->isVisible);
  fakeTray->picked(QStringLiteral("open"));
  EXPECT_TRUE(window->isVisible);
  window->hide();
  fakeTray->activated();
  EXPECT_TRUE(window->isVisible);
}

// What closing the window does, by the stored choice and whether the icon is shown.
TEST_F(DesktopTrayTest, ClosingFollowsTheStoredChoiceAndTheIcon) {
  enum class Outcome { hidden, quit, asked };
  struct Case {
    const char* stored;  // nullptr: nothing stored
    bool iconShown;
    Outcome outcome;
  };
  for (const Case c : {Case{nullptr, true, Outcome::asked}, Case{"tray", true, Outcome::hidden},
                       Case{"quit", true, Outcome::quit}, Case{nullptr, false, Outcome::quit},
                       Case{"tray", false, Outcome::quit}, Case{"quit", false, Outcome::quit},
                       Case{"bogus", true, Outcome::asked}}) {
    SCOPED_TRACE(::testing::Message()
                 << (c.stored != nullptr ? c.stored : "none") << ", icon " << c.iconShown);
    if (c.stored != nullptr) {
      device.prefs->set("close_action", c.stored);
    } else {
      device.prefs->remove({"close_action"});
    }
    make(c.iconShown);
    tray->start(false);
    QSignalSpy questions(tray.get(), &DesktopTray::closeQuestion);
    window->close();
    EXPECT_EQ(questions.size(), c.outcome == Outcome::asked ? 1 : 0);
    EXPECT_EQ(window->quits, c.outcome == Outcome::quit ? 1 : 0);
    EXPECT_EQ(window->isVisible, c.outcome == Outcome::asked);
    if (c.outcome == Outcome::quit) {
      EXPECT_FALSE(fakeTray->shown) << "the icon outlived the program";
    }
  }
}

// The first close asks; "Keep running" is remembered and later closes hide without asking.
TEST_F(DesktopTrayTest, KeepRunningIsRememberedAndQuitEndsTheProgram) {
  make(true);
  tray->start(false);
  QSignalSpy questions(tray.get(), &DesktopTray::closeQuestion);
  window->close();
  ASSERT_EQ(questions.size(), 1);
  tray->answerClose(true);
  EXPECT_FALSE(window->isVisible);
  EXPECT_EQ(device.prefs->get("close_action"), "tray");
  EXPECT_EQ(tray->closeAction(), CloseAction::tray);

  window->show();
  window->close();
  EXPECT_EQ(questions.size(), 1);
  EXPECT_FALSE(window->isVisible);
  EXPECT_EQ(window->quits, 0);

  // Answering "Quit" another time stores that and ends the program.
  tray->answerClose(false);
  EXPECT_EQ(device.prefs->get("close_action"), "quit");
  EXPECT_EQ(window->quits, 1);
  EXPECT_TRUE(fakeTray->removed);
}

// Without a portfolio the menu holds only the three actions and the tip is the name alone.
TEST_F(DesktopTrayTest, WithoutAPortfolioOnlyTheActions) {
  make(true);
  tray->start(false);
  EXPECT_EQ(fakeTray->tip, QStringLiteral("Vantory"));
  EXPECT_EQ(fakeTray->menuKeys(),
            (QStringList{QStringLiteral("open"), QStringLiteral("autostart"), QStringLiteral("quit")}));
  EXPECT_EQ(fakeTray->menu[0].label, QStringLiteral("Open Vantory"));
  EXPECT_EQ(fakeTray->menu[1].label, QStringLiteral("Start at log-in"));
  EXPECT_EQ(fakeTray->menu[1].checked, std::optional<bool>(false));
  EXPECT_EQ(fakeTray->menu[2].label, QStringLiteral("Quit"));
}

// The menu's figure rows: disabled, in order, each only when known, then a separator.
TEST(TrayMenu, FigureRowsOnlyWhenKnown) {
  const TrayTexts texts = trayTexts();
  const std::vector<TrayMenuRow> full = trayMenu(fullSummary(), texts, true);
  const std::vector<TrayMenuRow> expected{
      {QStringLiteral("value"), QStringLiteral("Portfolio value: 125 000 kr"), false, {}},
      {QStringLiteral("today"), QStringLiteral("Today: +1.2 %"), false, {}},
      {QStringLiteral("best"), QStringLiteral("Best today: VOLV B +3.4 %"), false, {}},
      {QStringLiteral("worst"), QStringLiteral("Worst today: ERIC B −2.1 %"), false, {}},
      {QStringLiteral("market"), QStringLiteral("Market: OMXS30 +0.8 %"), false, {}},
      {QStringLiteral("-"), QString(), false, {}},
      {QStringLiteral("open"), QStringLiteral("Open Vantory"), true, {}},
      {QStringLiteral("autostart"), QStringLiteral("Start at log-in"), true, true},
      {QStringLiteral("quit"), QStringLiteral("Quit"), true, {}},
  };
  EXPECT_EQ(full, expected);

  // A portfolio with one holding: it is the best, and there is no worst row.
  TraySummary one = fullSummary();
  one.worst.reset();
  one.market.reset();
  QStringList keys;
  for (const TrayMenuRow& row : trayMenu(one, texts, false)) keys.append(row.key);
  EXPECT_EQ(keys, (QStringList{QStringLiteral("value"), QStringLiteral("today"), QStringLiteral("best"),
                               QStringLiteral("-"), QStringLiteral("open"), QStringLiteral("autostart"),
                               QStringLiteral("quit")}));
}

// A long name drops the market, then the worst, then the best item, and finally cuts the text.
TEST(TrayTip, DropsItemsFromTheEndThenCuts) {
  const QString dot = QStringLiteral(" · ");
  const QString head = QStringLiteral(" 125 000 kr (+1.2 %)");
  const QString best = QStringLiteral("▲ VOLV B +3.4 %");
  const QString worst = QStringLiteral("▼ ERIC B −2.1 %");
  const QString market = QStringLiteral("OMXS30 +0.8 %");
  const auto named = [](qsizetype length) { return QString(length, QLatin1Char('n')); };
  const auto tipFor = [&](const QString& name) {
    TraySummary s = fullSummary();
    s.name = name;
    return trayTip(s);
  };
  const auto joined = [&](const QString& name, qsizetype items) {
    QStringList parts{QStringLiteral("Vantory"), name + head, best, worst, market};
    return QStringList(parts.mid(0, items)).join(dot);
  };
  // Lengths chosen around the 127-character limit for each number of items kept.
  const qsizetype all = joined(QString(), 5).size();
  const qsizetype withoutMarket = joined(QString(), 4).size();
  const qsizetype withoutWorst = joined(QString(), 3).size();
  const qsizetype twoItems = joined(QString(), 2).size();
  struct Case {
    qsizetype nameLength;
    qsizetype itemsKept;
  };
  for (const Case c : {Case{1, 5}, Case{127 - all, 5}, Case{128 - all, 4}, Case{127 - withoutMarket, 4},
                       Case{128 - withoutMarket, 3}, Case{127 - withoutWorst, 3}, Case{128 - withoutWorst, 2},
                       Case{127 - twoItems, 2}}) {
    SCOPED_TRACE(c.nameLength);
    const QString tip = tipFor(named(c.nameLength));
    EXPECT_EQ(tip, joined(named(c.nameLength), c.itemsKept));
    EXPECT_LE(tip.size(), 127);
  }
  // The name's item stays even when it alone is too long: cut to 126 characters and "…".
  for (const qsizetype length : {128 - twoItems, 128 - twoItems + 200}) {
    const QString tip = tipFor(named(length));
    EXPECT_EQ(tip, joined(named(length), 2).left(126) + QStringLiteral("…"));
    EXPECT_EQ(tip.size(), 127);
  }
  EXPECT_EQ(trayTip(std::nullopt), QStringLiteral("Vantory"));
}

// The autostart row shows the entry as read back after each change, also when the change failed.
TEST_F(DesktopTrayTest, AutostartShowsTheStateReadBack) {
  make(true);
  tray->start(false);
  QSignalSpy changes(tray.get(), &DesktopTray::changed);
  fakeTray->picked(QStringLiteral("autostart"));
  EXPECT_TRUE(autostart->on);
  EXPECT_TRUE(tray->autostartEnabled());
  EXPECT_EQ(fakeTray->menu.back().key, QStringLiteral("quit"));
  EXPECT_EQ(fakeTray->menu[1].checked, std::optional<bool>(true));

  autostart->writable = false;
  fakeTray->picked(QStringLiteral("autostart"));
  EXPECT_EQ(autostart->writes, 2);
  EXPECT_TRUE(tray->autostartEnabled()) << "a failed removal must not read as off";
  EXPECT_EQ(fakeTray->menu[1].checked, std::optional<bool>(true));
  EXPECT_EQ(changes.size(), 2);
}

// The tray's "Quit" removes the icon and ends the program; refreshes follow the summary.
TEST_F(DesktopTrayTest, QuitAndRefresh) {
  make(true, fullSummary());
  tray->start(false);
  EXPECT_TRUE(fakeTray->tip.startsWith(QStringLiteral("Vantory · Main 125 000 kr (+1.2 %)")));
  summary_.reset();
  tray->refresh();
  EXPECT_EQ(fakeTray->tip, QStringLiteral("Vantory"));
  fakeTray->picked(QStringLiteral("quit"));
  EXPECT_EQ(window->quits, 1);
  EXPECT_TRUE(fakeTray->removed);
  // A refresh after the icon is gone leaves it gone.
  summary_ = fullSummary();
  tray->refresh();
  EXPECT_EQ(fakeTray->tip, QStringLiteral("Vantory"));
}

// Messages go to the icon only while it is shown.
TEST_F(DesktopTrayTest, MessagesNeedTheIcon) {
  for (const bool available : {true, false}) {
    make(available);
    tray->start(false);
    tray->showMessage(QStringLiteral("AAPL above 100"), QStringLiteral("Now 101"));
    EXPECT_EQ(fakeTray->messages.size(), available ? 1U : 0U);
  }
}

// The tray speaks the language in force: Swedish by preference, English otherwise, also on a
// German system.
TEST(TrayTextsTest, FollowTheLanguage) {
  Language& language = Language::instance();
  struct Case {
    const char* preference;
    const char* system;
    QStringList texts;
  };
  const QStringList english{QStringLiteral("Open Vantory"),    QStringLiteral("Quit"),
                            QStringLiteral("Start at log-in"), QStringLiteral("Portfolio value"),
                            QStringLiteral("Today"),           QStringLiteral("Best today"),
                            QStringLiteral("Worst today"),     QStringLiteral("Market")};
  const QStringList swedish{
      QStringLiteral("Öppna Vantory"), QStringLiteral("Avsluta"),  QStringLiteral("Starta vid inloggning"),
      QStringLiteral("Portföljvärde"), QStringLiteral("Idag"),     QStringLiteral("Bäst idag"),
      QStringLiteral("Sämst idag"),    QStringLiteral("Marknaden")};
  for (const Case& c : {Case{"sv", "en_US", swedish}, Case{"", "en_US", english}, Case{"", "de_DE", english},
                        Case{"", "sv_SE", swedish}}) {
    SCOPED_TRACE(::testing::Message() << c.preference << " / " << c.system);
    const QString system = QString::fromLatin1(c.system);
    language.setSystemLocaleSource([system] { return system; });
    language.setPreference(QString::fromLatin1(c.preference));
    const TrayTexts t = trayTexts();
    EXPECT_EQ((QStringList{t.open, t.quit, t.autostart, t.portfolioValue, t.today, t.bestToday, t.worstToday,
                           t.market}),
              c.texts);
    // The close question too.
    CloseQuestion question;
    EXPECT_EQ(question.windowTitle(), c.texts == swedish
                                          ? QStringLiteral("Låta Vantory köra vidare i systemfältet?")
                                          : QStringLiteral("Keep Vantory running in the tray?"));
  }
  language.setSystemLocaleSource([] { return QStringLiteral("en_US"); });
  language.setPreference(QStringLiteral("en"));
}

// The close question: "Keep running" answers yes, "Quit" no, and dismissing it answers nothing.
TEST(CloseQuestionTest, AnswersByButtonAndNothingWhenDismissed) {
  struct Case {
    const char* action;  // a button's object name, or "escape"
    std::optional<bool> answer;
  };
  for (const Case c :
       {Case{"closeQuestionKeep", true}, Case{"closeQuestionQuit", false}, Case{"escape", {}}}) {
    SCOPED_TRACE(c.action);
    QWidget parent;
    parent.show();
    std::optional<bool> answered;
    int answers = 0;
    QPointer<CloseQuestion> dialog = askClose(&parent, [&](bool toTray) {
      answered = toTray;
      ++answers;
    });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Keep Vantory running in the tray?"));
    if (QString::fromLatin1(c.action) == QStringLiteral("escape")) {
      QTest::keyClick(dialog, Qt::Key_Escape);
    } else {
      auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(c.action));
      ASSERT_NE(button, nullptr);
      QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(answered, c.answer);
    EXPECT_EQ(answers, c.answer ? 1 : 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
  }
}

// The settings: the close choice reads as the tray while nothing is stored and stores what is
// picked; the switch sets the entry and shows the state read back.
TEST_F(DesktopTrayTest, SettingsStoreTheChoiceAndShowTheEntry) {
  make(true);
  tray->start(false);
  DesktopTraySettings settings(tray.get());
  EXPECT_EQ(settings.closeChoice()->selected(), QStringLiteral("tray"));
  EXPECT_FALSE(device.prefs->get("close_action").has_value());
  QTest::mouseClick(settings.closeChoice()->segment(1), Qt::LeftButton);
  EXPECT_EQ(device.prefs->get("close_action"), "quit");
  EXPECT_EQ(settings.closeChoice()->selected(), QStringLiteral("quit"));

  QAbstractButton* autostartSwitch = settings.autostartSwitch();
  EXPECT_TRUE(autostartSwitch->isEnabled());
  EXPECT_EQ(autostartSwitch->text(), QStringLiteral("Start at log-in"));
  EXPECT_FALSE(autostartSwitch->isChecked());
  QTest::mouseClick(autostartSwitch, Qt::LeftButton);
  EXPECT_TRUE(autostart->on);
  EXPECT_TRUE(autostartSwitch->isChecked());

  autostart->writable = false;
  QTest::mouseClick(autostartSwitch, Qt::LeftButton);
  EXPECT_TRUE(autostartSwitch->isChecked()) << "the switch must show the entry, not the wish";
  // The tray's own menu changes the switch too.
  autostart->writable = true;
  fakeTray->picked(QStringLiteral("autostart"));
  EXPECT_FALSE(autostartSwitch->isChecked());
}

// The scheduled checks' switch shows what the scheduler says: on after a switch that worked, the
// scheduler's reason after one it refused, and disabled with a reason where none is installed.
TEST_F(DesktopTrayTest, ScheduledChecksSwitchFollowsTheScheduler) {
  struct Scheduler final : ScheduledWorkService {
    bool installed = true;
    bool on = false;
    QString refusal;
    bool available() const override { return installed; }
    bool enabled() const override { return on; }
    QString set(bool wanted) override {
      if (refusal.isEmpty()) on = wanted;
      return refusal;
    }
  } scheduler;
  make(true);
  tray->start(false);
  {
    DesktopTraySettings settings(tray.get(), &scheduler);
    QAbstractButton* box = settings.scheduledSwitch();
    ASSERT_TRUE(box->isEnabled());
    EXPECT_FALSE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(scheduler.on);
    EXPECT_TRUE(box->isChecked());

    scheduler.refusal = QStringLiteral("Failed to connect to bus");
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked()) << "a refused switch stays where the scheduler is";
    EXPECT_TRUE(settings.scheduledHint()->text().contains(QStringLiteral("Failed to connect to bus")));
  }
  scheduler.installed = false;
  DesktopTraySettings settings(tray.get(), &scheduler);
  EXPECT_FALSE(settings.scheduledSwitch()->isEnabled());
  EXPECT_FALSE(settings.scheduledSwitch()->isChecked());
  EXPECT_TRUE(settings.scheduledHint()->text().startsWith(QStringLiteral("Not available here")));
  // Without a scheduler there is no row for it; without a tray none for the tray.
  DesktopTraySettings without(tray.get());
  EXPECT_FALSE(without.scheduledSwitch()->isVisibleTo(&without));
  EXPECT_TRUE(without.autostartSwitch()->isVisibleTo(&without));
  DesktopTraySettings noTray(nullptr, &scheduler);
  EXPECT_FALSE(noTray.autostartSwitch()->isVisibleTo(&noTray));
  EXPECT_FALSE(noTray.closeChoice()->isVisibleTo(&noTray));
  EXPECT_TRUE(noTray.scheduledSwitch()->isVisibleTo(&noTray));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
