// The alerts and reminders views' logic over a real database and a real quote-standin: the sheets'
// checks and prefill, the rows of the list, the notification settings, the one-time permission
// question, and the running checker and reminder scheduler picking up what the views save.

#include "ui/features/alerts/view_models/alerts_view_model.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimeZone>

#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "data/services/alert_checker.h"
#include "data/services/notifier.h"
#include "data/services/reminder_scheduler.h"
#include "domain/alert_rules.h"
#include "domain/record_builders.h"
#include "l10n/language.h"
#include "tests/data/alerts/recording_platform.h"
#include "tests/ui/features/log_trade/log_trade_env.h"
#include "tests/ui/features/log_trade/trade_fixture.h"
#include "ui/core/format.h"
#include "ui/core/notification_texts.h"
#include "ui/features/shared/view_models/watchlist_view_model.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::get;
using testing::TradeLedger;

constexpr const char* kVolvo = "VOLV-B.ST";
// Language code handed to the format helpers so that expected texts are built the same way the
// rows build theirs.
const QString kEn = QStringLiteral("en");

class AlertsModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::sharedStandin().clearFaults();
    Language::instance().setPreference(QStringLiteral("en"));
    ledger = std::make_unique<TradeLedger>(testing::sharedStandin());
    // The view model takes the ledger's market, records and clock, so it is created after the
    // ledger.
    watch = std::make_unique<WatchlistViewModel>(ledger->market, *ledger->records, ledger->clock);
  }
  // Waits for one more refresh of the watchlist, then destroys the view model explicitly while the
  // ledger it refers to still exists.
  void TearDown() override {
    get(watch->refresh());
    watch.reset();
    Language::instance().setPreference(QStringLiteral("en"));
  }

  // A sheet opened for Volvo, its quote fetched.
  std::unique_ptr<AlertSheetModel> sheetForVolvo() {
    // The sheet keeps the watchlist it was given, so it must not outlive the fixture.
    auto sheet = std::make_unique<AlertSheetModel>(*watch);
    get(sheet->openFor(kVolvo));
    return sheet;
  }

  // Declared before watch, so even without TearDown it is destroyed after the view model that
  // refers to it.
  std::unique_ptr<TradeLedger> ledger;
  std::unique_ptr<WatchlistViewModel> watch;
};

// Every refusal must do three things: save returns false, the sheet shows the case's message, and
// the record count stays unchanged.
TEST_F(AlertsModelTest, EveryRefusalKeepsTheSheetOpenWithItsMessageAndSavesNothing) {
  struct Case {
    const char* name;
    bool pick;
    const char* price;
    const char* message;
  };
  // With nothing picked the pick message wins even over a valid price; zero, negative, non-numeric
  // and empty prices share one message.
  const Case cases[] = {
      {"nothing picked", false, "100", "Pick a stock first."},
      {"zero", true, "0", "Enter a price above 0."},
      {"negative", true, "-5", "Enter a price above 0."},
      {"no number", true, "abc", "Enter a price above 0."},
      {"empty", true, "", "Enter a price above 0."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new sheet per case, so an earlier case's pick or error cannot carry over.
    AlertSheetModel sheet(*watch);
    if (c.pick) get(sheet.openFor(kVolvo));
    sheet.typePrice(QString::fromLatin1(c.price));
    const auto before = ledger->recordCount();
    // AlertSheetModel::save is a task to wait for, while ReminderSheetModel::save below returns a
    // bool directly.
    EXPECT_FALSE(get(sheet.save()));
    EXPECT_EQ(sheet.error(), QString::fromUtf8(c.message));
    EXPECT_EQ(ledger->recordCount(), before);
  }

  struct ReminderCase {
    const char* name;
    QString text;
  };
  // Empty, whitespace-only and 201-character texts share one message; exactly 200 is accepted, as
  // checked after the loop.
  const ReminderCase reminders[] = {
      {"empty", QString()},
      {"only spaces", QStringLiteral("    ")},
      {"201 characters", QString(201, QLatin1Char('x'))},
  };
  for (const ReminderCase& c : reminders) {
    SCOPED_TRACE(c.name);
    // The reminder sheet takes the current time, from which it derives its default date.
    ReminderSheetModel sheet(*watch, ledger->clock.now());
    sheet.setText(c.text);
    const auto before = ledger->recordCount();
    EXPECT_FALSE(sheet.save());
    EXPECT_EQ(sheet.error(), QStringLiteral("Write what to be reminded of."));
    EXPECT_EQ(ledger->recordCount(), before);
  }
  // 200 characters are fine.
  ReminderSheetModel full(*watch, ledger->clock.now());
  full.setText(QString(200, QLatin1Char('x')));
  EXPECT_TRUE(full.save()) << full.error().toStdString();
}

// The price field is prefilled at 5% above the quote for above and 5% below for below, with two
// decimals, only until the user types.
TEST_F(AlertsModelTest, PriceFieldIsPrefilledFromTheQuoteUntilTheUserTypes) {
  auto sheet = sheetForVolvo();
  ASSERT_TRUE(sheet->picked().has_value());
  ASSERT_TRUE(sheet->quote().has_value());
  const double price = sheet->quote()->price;
  // The preview shows the ticker without its exchange suffix, then the quote formatted in its
  // currency.
  EXPECT_EQ(sheet->preview(),
            QStringLiteral("VOLV-B \u00b7 now ") + formatMoney(QStringLiteral("SEK"), kEn, price));
  // Worked number: a quote of 100 would prefill 105.00.
  EXPECT_EQ(sheet->priceText(), QString::number(price * 1.05, 'f', 2));
  EXPECT_TRUE(sheet->results().empty());

  sheet->setKind(AlertKind::below);
  // Below uses 95% of the quote, 95.00 for a quote of 100.
  EXPECT_EQ(sheet->priceText(), QString::number(price * 0.95, 'f', 2));
  // The move kind has no price; coming back prefills again.
  sheet->setKind(AlertKind::moves);
  // The move kind shows a hint with the current sensitivity instead of a price.
  EXPECT_EQ(sheet->movesHint(), QStringLiteral("Uses your sensitivity in Settings → Notifications (Calm)."));
  sheet->setKind(AlertKind::above);
  EXPECT_EQ(sheet->priceText(), QString::number(price * 1.05, 'f', 2));

  // Typed by the user: kind changes and a new quote leave it alone.
  sheet->typePrice(QStringLiteral("123.4"));
  // After typePrice the field counts as the user's, so a kind change no longer rewrites it.
  sheet->setKind(AlertKind::below);
  EXPECT_EQ(sheet->priceText(), QStringLiteral("123.4"));
  get(sheet->pick(*sheet->picked()));
  // Picking the same instrument again fetches a new quote, and the typed text still stays.
  EXPECT_EQ(sheet->priceText(), QStringLiteral("123.4"));

  // Saved as typed, below, in the quote's currency, with the chosen repetition.
  sheet->setRepeatEvery(true);
  // kWeek is stored as 10080 minutes, which is 7 × 24 × 60.
  sheet->setIntervalMinutes(AlertSheetModel::kWeek);
  ASSERT_TRUE(get(sheet->save())) << sheet->error().toStdString();
  // Saving goes through the watchlist, whose state then holds exactly this one alert.
  ASSERT_EQ(watch->state().alerts().size(), 1u);
  const Alert& alert = watch->state().alerts().begin()->value;
  EXPECT_EQ(alert.ticker, kVolvo);
  // The kind is stored as the string "below", and setRepeatEvery(true) as "every".
  EXPECT_EQ(alert.condition, "below");
  EXPECT_DOUBLE_EQ(alert.price, 123.4);
  EXPECT_EQ(alert.currency, "SEK");
  EXPECT_EQ(alert.repeat, "every");
  EXPECT_EQ(alert.minIntervalMinutes, 10080);
}

// prefillPrice uses the given language's decimal separator, two decimals and no thousands
// grouping.
TEST_F(AlertsModelTest, PrefillIsWrittenInTheUsersLanguage) {
  Language::instance().setPreference(QStringLiteral("sv"));
  // Two decimals, no grouping.
  EXPECT_EQ(prefillPrice(1000, AlertKind::above, QStringLiteral("sv")), QStringLiteral("1050,00"));
  EXPECT_EQ(prefillPrice(1000, AlertKind::below, kEn), QStringLiteral("950.00"));
  // 12.3456 × 1.05 = 12.96288, rounded to 12.96.
  EXPECT_EQ(prefillPrice(12.3456, AlertKind::above, kEn), QStringLiteral("12.96"));
  auto sheet = sheetForVolvo();
  ASSERT_TRUE(sheet->quote().has_value());
  // The sheet follows the language set above, so its prefill carries a comma.
  EXPECT_TRUE(sheet->priceText().contains(QLatin1Char(','))) << sheet->priceText().toStdString();
  // What was prefilled reads back as the same number.
  ASSERT_TRUE(get(sheet->save())) << sheet->error().toStdString();
  // The 0.006 tolerance covers the rounding to two decimals, at most 0.005, when the comma text is
  // read back.
  EXPECT_NEAR(watch->state().alerts().begin()->value.price, sheet->quote()->price * 1.05, 0.006);
}

// Saving the moves kind adds no price alert; it marks the ticker as tracked with alertOnMoves set.
TEST_F(AlertsModelTest, AMoveWatchIsSetThroughTracking) {
  auto sheet = sheetForVolvo();
  sheet->setKind(AlertKind::moves);
  ASSERT_TRUE(get(sheet->save())) << sheet->error().toStdString();
  const TrackedTicker* tracked = watch->state().tracked().find(kVolvo);
  ASSERT_NE(tracked, nullptr);
  EXPECT_TRUE(tracked->alertOnMoves);
  EXPECT_TRUE(watch->state().alerts().empty());
}

// Both searches start before either is awaited; the list must hold only the newer query's answers,
// none with a VOLV ticker, and at most kResultLimit of them.
TEST_F(AlertsModelTest, SearchListsOnlyTheNewestQuerysAnswer) {
  AlertSheetModel sheet(*watch);
  auto older = sheet.setQuery(QStringLiteral("volvo"));
  auto newer = sheet.setQuery(QStringLiteral("ericsson"));
  get(std::move(older));
  get(std::move(newer));
  ASSERT_FALSE(sheet.results().empty());
  EXPECT_LE(sheet.results().size(), AlertSheetModel::kResultLimit);
  for (const Instrument& i : sheet.results()) EXPECT_EQ(i.ticker.find("VOLV"), std::string::npos) << i.ticker;
  // Picking clears the list.
  get(sheet.pick(sheet.results().front()));
  // Picking a result empties the list.
  EXPECT_TRUE(sheet.results().empty());
}

// Builds four price alerts, a move watch and two reminders, then checks the order and texts that
// alertSections produces.
TEST_F(AlertsModelTest, RowsOfTheListInTheirOrderWithTheirTexts) {
  get(watch->track(kVolvo));
  get(watch->refresh());
  const Quote volvo = *watch->quote(kVolvo);
  // Arguments as used here: ticker, above flag, currency, repeat-every flag, minimum interval in
  // minutes and target; this once alert aims at 80% of the quote, and its id is kept to find its
  // row.
  const std::string lastOnce = watch->newPriceAlert(kVolvo, true, "SEK", false, 1440, volvo.price * 0.8);
  watch->newPriceAlert("ERIC-B.ST", false, "SEK", true, 60, 10);
  watch->newPriceAlert("AAPL", true, "USD", true, 10080, 1000);
  watch->newPriceAlert("ABB.ST", true, "SEK", true, 1440, 1000);
  // The once alert went off: the fold records when and disarms it.
  ledger->records->append(alertFired(lastOnce, "2024-03-11T14:00:00.000Z", PayloadNumber(1.0)));
  get(watch->setMoves(kVolvo, true));
  // Reminders take local times; "weekly" repeats, while "none" reads as once.
  watch->newReminder("Later", QDateTime(QDate(2024, 4, 2), QTime(9, 30), Qt::LocalTime), "weekly");
  watch->newReminder("Sooner", QDateTime(QDate(2024, 3, 20), QTime(18, 0), Qt::LocalTime), "none");
  get(watch->refresh());

  const AlertSections sections = alertSections(*watch, QStringLiteral("en"));
  // Four price alerts plus the move watch make five rows.
  ASSERT_EQ(sections.alerts.size(), 5u);
  // By ticker, then the move watch.
  EXPECT_EQ(sections.alerts[0].title,
            QString(QStringLiteral("AAPL above ") + formatMoney(QStringLiteral("USD"), kEn, 1000)));
  // Price rows are sorted by ticker, and the move watch comes after all of them.
  EXPECT_EQ(sections.alerts[1].title,
            QString(QStringLiteral("ABB above ") + formatMoney(QStringLiteral("SEK"), kEn, 1000)));
  EXPECT_EQ(sections.alerts[2].title,
            QString(QStringLiteral("ERIC-B below ") + formatMoney(QStringLiteral("SEK"), kEn, 10)));
  // The once alert on the kVolvo ticker sorts fourth, after ERIC-B.
  EXPECT_EQ(sections.alerts[3].id, lastOnce);
  EXPECT_EQ(sections.alerts[4].type, AlertRow::Type::moves);
  EXPECT_EQ(sections.alerts[4].title, QStringLiteral("VOLV-B moves a lot in a day"));
  // No sensitivity was chosen, so the move row names Calm.
  EXPECT_EQ(sections.alerts[4].subtitle, QStringLiteral("Every trading day · sensitivity: Calm"));

  // Went off, with the date and the target; its switch is off.
  EXPECT_EQ(sections.alerts[3].subtitle, QString(QStringLiteral("Went off Mar 11, 2024 at ") +
                                                 formatMoney(QStringLiteral("SEK"), kEn, volvo.price * 0.8)));
  // The fired once alert is disarmed and its switch reads off, while the repeating alert stays on.
  EXPECT_FALSE(sections.alerts[3].on);
  EXPECT_TRUE(sections.alerts[2].on);

  // With a quote: how far away, without a sign, and the repeat text.
  const auto eric = watch->quote("ERIC-B.ST");
  ASSERT_TRUE(eric.has_value());
  // Distance is |target / price − 1| as a percentage with one decimal; any plus sign from
  // formatPct is stripped, as the row shows none.
  QString away = formatPct(std::abs(10 / eric->price - 1) * 100, kEn, 1);
  away.remove(QLatin1Char('+'));
  const QString expected = QStringLiteral("Now ") + formatMoney(QStringLiteral("SEK"), kEn, eric->price) +
                           QStringLiteral(" · ") + away +
                           QStringLiteral(" away · every time, at most once an hour");
  EXPECT_EQ(sections.alerts[2].subtitle, expected);
  // 10080 minutes reads as a week, 1440 as a day and 60 as an hour.
  EXPECT_TRUE(sections.alerts[0].subtitle.endsWith(QStringLiteral(" away · every time, at most once a week")))
      << sections.alerts[0].subtitle.toStdString();
  EXPECT_TRUE(sections.alerts[1].subtitle.endsWith(QStringLiteral("every time, at most once a day")));

  // Reminders oldest first, with weekday, date, time and repetition.
  ASSERT_EQ(sections.reminders.size(), 2u);
  // Reminders are sorted by due time, so "Sooner" comes first though it was added second.
  EXPECT_EQ(sections.reminders[0].title, QStringLiteral("Sooner"));
  // Weekday, date and 24-hour time come from the local due time; "none" reads as once.
  EXPECT_EQ(sections.reminders[0].subtitle, QStringLiteral("Wed, Mar 20, 2024, 18:00 · once"));
  EXPECT_FALSE(sections.reminders[0].repeating);
  EXPECT_EQ(sections.reminders[1].subtitle, QStringLiteral("Tue, Apr 2, 2024, 09:30 · weekly"));
  EXPECT_TRUE(sections.reminders[1].repeating);
}

// Without a quote only the repeat text is shown.
TEST_F(AlertsModelTest, RepeatTextsWithoutAQuote) {
  struct Case {
    std::string repeat;
    double minutes;
    const char* text;
  };
  // 90 minutes, between an hour and a day, reads as the day text.
  const Case cases[] = {
      {"once", 1440, "once"},
      {"every", 60, "every time, at most once an hour"},
      {"every", 1440, "every time, at most once a day"},
      {"every", 10080, "every time, at most once a week"},
      {"every", 90, "every time, at most once a day"},
  };
  for (const Case& c : cases) {
    Alert alert;
    alert.repeat = c.repeat;
    alert.minIntervalMinutes = c.minutes;
    alert.currency = "SEK";
    EXPECT_EQ(priceAlertSubtitle(alert, std::nullopt, kEn), QString::fromUtf8(c.text))
        << c.repeat << c.minutes;
  }
  // A repeating alert that fired still tells the distance, not when it went off.
  Alert every;
  // A fired every alert keeps its repeat text, since only once alerts say "Went off"; with
  // minIntervalMinutes left at its default the text is the day one.
  every.repeat = "every";
  every.firedAt = "2024-03-11T14:00:00.000Z";
  EXPECT_EQ(priceAlertSubtitle(every, std::nullopt, kEn), QStringLiteral("every time, at most once a day"));
}

TEST_F(AlertsModelTest, SensitivityIsCalmUntilChosen) {
  // sensitivityName maps the three known values, and any other, such as "loud", reads as Normal.
  EXPECT_EQ(sensitivityName("calm"), QStringLiteral("Calm"));
  EXPECT_EQ(sensitivityName("active"), QStringLiteral("Active"));
  EXPECT_EQ(sensitivityName("normal"), QStringLiteral("Normal"));
  EXPECT_EQ(sensitivityName("loud"), QStringLiteral("Normal"));

  // The null second argument leaves the model without a notifier, so hasNotifier and permitted are
  // false.
  NotificationSettingsModel settings(*ledger->records, nullptr);
  EXPECT_EQ(settings.sensitivity(), "calm");
  // The choice is written as a setting record, which sensitivityOf reads back from the records'
  // state.
  settings.setSensitivity("active");
  EXPECT_EQ(settings.sensitivity(), "active");
  EXPECT_EQ(sensitivityOf(ledger->records->state().settings()), "active");
  EXPECT_FALSE(settings.hasNotifier());
  EXPECT_FALSE(settings.permitted());
}

TEST_F(AlertsModelTest, InsightsAndQuietHoursAreStoredAsSettings) {
  NotificationSettingsModel settings(*ledger->records, nullptr);
  EXPECT_FALSE(settings.insights());
  settings.setInsights(true);
  EXPECT_TRUE(settings.insights());

  // On by default, 22:00 to 08:00.
  EXPECT_TRUE(settings.quietHours());
  EXPECT_EQ(settings.quietStart(), QTime(22, 0));
  EXPECT_EQ(settings.quietEnd(), QTime(8, 0));
  settings.setQuietHours(false);
  EXPECT_FALSE(settings.quietHours());
  // Turning quiet hours off stores no start, so quietHoursOf has an empty first.
  const QuietHours none = quietHoursOf(ledger->records->state().settings());
  EXPECT_FALSE(none.first.has_value());
  // Picking one end keeps the other, or its default when there was no quiet period.
  settings.setQuietStart(QTime(23, 15));
  EXPECT_TRUE(settings.quietHours());
  EXPECT_EQ(quietHoursOf(ledger->records->state().settings()),
            (QuietHours{std::string("23:15"), std::string("08:00")}));
  // Turning quiet hours on stores the default 22:00 start again, replacing 23:15, and the new end
  // keeps that start.
  settings.setQuietHours(true);
  settings.setQuietEnd(QTime(7, 5));
  EXPECT_EQ(quietHoursOf(ledger->records->state().settings()),
            (QuietHours{std::string("22:00"), std::string("07:05")}));
}

TEST_F(AlertsModelTest, ReminderStartsTomorrowAtNineAndCarriesTheSymbol) {
  // The third argument is a symbol that prefills the text as "Check <symbol>".
  ReminderSheetModel sheet(*watch, ledger->clock.now(), QStringLiteral("VOLV-B"));
  EXPECT_EQ(sheet.text(), QStringLiteral("Check VOLV-B"));
  // 2024-03-12 10:00 UTC is 11:00 in Stockholm; tomorrow is the 13th.
  EXPECT_EQ(sheet.date(), QDate(2024, 3, 13));
  // The default time is 09:00 local.
  EXPECT_EQ(sheet.time(), QTime(9, 0));
  sheet.setRepeat("monthly");
  // The 33 seconds are not kept in the stored due time.
  sheet.setTime(QTime(7, 45, 33));
  ASSERT_TRUE(sheet.save()) << sheet.error().toStdString();
  ASSERT_EQ(watch->state().reminders().size(), 1u);
  const Reminder& r = watch->state().reminders().begin()->value;
  EXPECT_EQ(r.text, "Check VOLV-B");
  // 07:45 in Stockholm in winter time is 06:45 UTC.
  EXPECT_EQ(r.dueTime, "2024-03-13T06:45:00.000Z");
  EXPECT_EQ(r.repeat, std::optional<std::string>("monthly"));
}

TEST_F(AlertsModelTest, PermissionIsAskedOnlyOnceAfterTheFirstSave) {
  std::vector<PlatformNotification> shown;
  // The notifier shows through a recording platform that appends each shown notification to shown.
  LocalNotifier notifier(true, std::make_unique<testing::RecordingPlatform>(&shown), nullptr, ledger->prefs,
                         &ledger->clock);
  notifier.init(nullptr);
  // askNotificationsOnce returns an action; building it stores nothing, and running it sets
  // notifications_asked to "true".
  const std::function<void()> ask = askNotificationsOnce({ledger->prefs, &notifier});
  // Making the action asks nothing yet: only running it after a save does.
  EXPECT_FALSE(ledger->prefs->get("notifications_asked").has_value());
  ask();
  EXPECT_EQ(ledger->prefs->get("notifications_asked"), std::optional<std::string>("true"));

  // A notifier that cannot show anything is asked for permission, and stays off.
  ledger->prefs->set("notifications_asked", "false");
  // A notifier without a platform is still asked, so the flag is set, but permission stays false.
  LocalNotifier off(true, nullptr);
  askNotificationsOnce({ledger->prefs, &off})();
  EXPECT_EQ(ledger->prefs->get("notifications_asked"), std::optional<std::string>("true"));
  EXPECT_FALSE(off.permitted());

  // Without a notifier nothing is asked and nothing remembered.
  ledger->prefs->set("notifications_asked", "false");
  // With a null notifier the action leaves the flag at "false".
  askNotificationsOnce({ledger->prefs, nullptr})();
  EXPECT_EQ(ledger->prefs->get("notifications_asked"), std::optional<std::string>("false"));
}

// The services the running program has: what the views save reaches them without a restart.
TEST_F(AlertsModelTest, RunningCheckerAndSchedulerPickUpWhatTheViewsSave) {
  std::vector<PlatformNotification> shown;
  LocalNotifier notifier(true, std::make_unique<testing::RecordingPlatform>(&shown), nullptr, ledger->prefs,
                         &ledger->clock);
  notifier.init(nullptr);
  // Notification texts are built in English each time they are needed.
  NotificationTextsSource texts = [] { return notificationTexts(QStringLiteral("en")); };
  // The scheduler and checker share the ledger's records, prefs, clock and notifier with the view
  // models.
  ReminderScheduler reminders(notifier, *ledger->prefs, *ledger->records, ledger->clock, texts);
  AlertChecker checker(*ledger->db, *ledger->records, *ledger->market, notifier, ledger->clock, texts);
  // Queued events are delivered before the first check, which finds nothing to fire.
  QCoreApplication::processEvents();
  get(checker.check());
  EXPECT_TRUE(shown.empty());

  // A reminder set through the sheet is scheduled and shows at its time.
  ReminderSheetModel reminder(*watch, ledger->clock.now());
  reminder.setText(QStringLiteral("Rebalance"));
  // Today's local date at 13:30 lies after the fixed clock's time, so the reminder is scheduled
  // but not yet due.
  reminder.setDate(ledger->clock.now().toLocalTime().date());
  reminder.setTime(QTime(13, 30));
  ASSERT_TRUE(reminder.save());
  // Events are processed so the scheduler has handled the saved reminder; exactly one notification
  // is then scheduled.
  QCoreApplication::processEvents();
  ASSERT_EQ(notifier.scheduled().size(), 1u);
  // Before its time showDue shows nothing.
  notifier.showDue();
  EXPECT_TRUE(shown.empty());
  // Moving the clock to exactly 13:30 local makes the reminder due.
  ledger->clock.set(QDateTime(ledger->clock.now().toLocalTime().date(), QTime(13, 30), Qt::LocalTime));
  notifier.showDue();
  QCoreApplication::processEvents();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, QStringLiteral("Rebalance"));
  // Reminder notifications carry the "alerts" payload, while price alerts carry "stock:" followed
  // by the ticker.
  EXPECT_EQ(shown[0].payload, QStringLiteral("alerts"));

  // An alert set through the sheet fires at the next check.
  auto sheet = sheetForVolvo();
  ASSERT_TRUE(sheet->quote().has_value());
  sheet->setKind(AlertKind::below);
  // A below target at twice the current price is already met, so the next check fires it.
  sheet->typePrice(QString::number(sheet->quote()->price * 2, 'f', 2));
  ASSERT_TRUE(get(sheet->save())) << sheet->error().toStdString();
  const auto result = get(checker.check());
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(result->fired.size(), 1u);
  // The reminder's notification stays first, so the alert's is the second.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].payload, QStringLiteral("stock:VOLV-B.ST"));
  EXPECT_TRUE(shown[1].title.startsWith(QStringLiteral("VOLV-B below "))) << shown[1].title.toStdString();
  // Once alerts disarm as they fire: the row says so.
  const AlertSections sections = alertSections(*watch, QStringLiteral("en"));
  ASSERT_EQ(sections.alerts.size(), 1u);
  EXPECT_TRUE(sections.alerts[0].subtitle.startsWith(QStringLiteral("Went off ")))
      << sections.alerts[0].subtitle.toStdString();
  EXPECT_FALSE(sections.alerts[0].on);
  // The scheduler is disposed explicitly while the notifier and ledger it was given still exist.
  reminders.dispose();
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
