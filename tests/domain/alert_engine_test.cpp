// One alert check from plain values: price alerts, move notes, the insight, summaries, quiet hours
// and the daily cap.

#include <gtest/gtest.h>

#include "domain/alert_engine.h"
#include "domain/record_builders.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// Builds one runCheck input from plain fixture state. Nothing is carried between checks on its
// own: a test copies r.sides into sides or r.log into log to stand for the next run.
class AlertEngine : public ::testing::Test {
 protected:
  // 2026-03-10 12:30 local (UTC+1).
  LocalNow noon{*parseIsoInstant("2026-03-10T11:30:00.123456Z"), 2026, 3, 10, 12, 30};

  // An armed one-off alert on AAPL above `price`, for a test to vary.
  static AlertSet aapl(PayloadNumber price) {
    return {.ticker = "AAPL",
            .condition = "above",
            .price = price,
            .currency = "USD",
            .armed = true,
            .repeat = "once"};
  }
  // Feeds a built record through AccountState::apply, the same step the fold uses for stored
  // records.
  void apply(const RecordDraft& record) { state.apply(record.kind, record.entityId, record.payload); }
  void alert(const std::string& id, const AlertSet& a) { apply(alertSet(id, a)); }
  void watch(const std::string& symbol, bool onMoves = true) {
    apply(tickerTrack({.ticker = symbol, .currency = "SEK", .alertOnMoves = onMoves}));
  }
  void setting(const std::string& key, const SettingValue& value) { apply(settingSet(key, value)); }
  // By default the quote is open, in USD and with no daily move.
  void price(const std::string& symbol, double p, double pct = 0, PriceState st = PriceState::open,
             const std::string& currency = "USD") {
    prices[symbol] = PriceNow{p, currency, pct, st};
  }
  CheckResult check(LocalNow now) {
    return runCheck(CheckInput{state, prices, sides, log, now, portfolioPct});
  }
  CheckResult check() { return check(noon); }

  AccountState state;
  std::map<std::string, PriceNow> prices;
  std::map<std::string, Side> sides;
  std::vector<LogEntry> log;
  std::optional<double> portfolioPct;
};

TEST_F(AlertEngine, OnceAboveFiresAtTheTargetWithoutPreviousSide) {
  alert("a1", aapl(100));
  price("AAPL", 100);
  const CheckResult r = check();
  ASSERT_EQ(r.notes.size(), 1u);
  const Note& n = r.notes[0];
  EXPECT_EQ(n.kind, NoteKind::priceAlert);
  // The key holds the alert id and the check's instant cut to milliseconds: the input's .123456
  // seconds appear as .123.
  EXPECT_EQ(n.key, "alert:a1:2026-03-10T11:30:00.123Z");
  EXPECT_EQ(n.ticker, "AAPL");
  EXPECT_EQ(n.price, 100);
  EXPECT_EQ(n.currency, "USD");
  EXPECT_EQ(n.condition, "above");
  EXPECT_EQ(n.target, 100);
  EXPECT_EQ(r.fired, (std::vector<FiredAlert>{{"a1", 100}}));
  EXPECT_EQ(r.sides.at("a1"), Side::inside);
  // The false field marks a price alert as not counting toward the daily cap; the last field is
  // the local day key.
  EXPECT_EQ(r.log, (std::vector<LogEntry>{{n.key, "alert", "AAPL", false, "2026-03-10"}}));
}

TEST_F(AlertEngine, SidesByCondition) {
  AlertSet above = aapl(100);
  above.armed = false;
  alert("above", above);
  AlertSet below = above;
  below.condition = "below";
  alert("below", below);
  AlertSet other = above;
  other.condition = "sideways";
  other.price = 99.99;
  alert("other", other);
  for (double p : {99.99, 100.0, 100.01}) {
    price("AAPL", p);
    const CheckResult r = check();
    // above is inside at or over its price, below is inside at or under it. The unknown condition
    // acts like below, being inside at 99.99 only. Disarmed alerts still get sides but make no
    // notes.
    EXPECT_EQ(r.sides.at("above"), p >= 100 ? Side::inside : Side::outside) << p;
    EXPECT_EQ(r.sides.at("below"), p <= 100 ? Side::inside : Side::outside) << p;
    EXPECT_EQ(r.sides.at("other"), p <= 99.99 ? Side::inside : Side::outside) << p;
    EXPECT_TRUE(r.notes.empty());
  }
}

TEST_F(AlertEngine, UnusableQuotesLeaveTheAlertUnevaluated) {
  alert("a1", aapl(100));
  struct Case {
    const char* name;
    PriceState state;
    const char* currency;
    bool evaluated;
  } cases[] = {{"closed market", PriceState::closed, "USD", false},
               {"other currency", PriceState::open, "SEK", false},
               {"fund priced daily", PriceState::daily, "USD", true}};
  for (const Case& c : cases) {
    price("AAPL", 150, 0, c.state, c.currency);
    const CheckResult r = check();
    // A closed market or a currency other than the alert's leaves the alert without a side. A
    // daily-priced fund is evaluated and fires at 150.
    EXPECT_EQ(r.sides.contains("a1"), c.evaluated) << c.name;
    EXPECT_EQ(r.fired.size(), c.evaluated ? 1u : 0u) << c.name;
  }
  prices.clear();
  // With no quote at all, no alert gets a side.
  EXPECT_TRUE(check().sides.empty());
}

TEST_F(AlertEngine, EveryFiresOnlyOnACrossingIn) {
  AlertSet every = aapl(100);
  every.repeat = "every";
  every.minIntervalMinutes = 60;
  alert("a1", every);
  price("AAPL", 105);
  // With no earlier side there is no crossing, so an every alert stays quiet. Never having fired,
  // it is not held back by its 60-minute interval.
  CheckResult r = check();  // first sight, already inside
  EXPECT_TRUE(r.fired.empty());
  sides = r.sides;
  price("AAPL", 95);
  r = check();
  EXPECT_EQ(r.sides.at("a1"), Side::outside);
  sides = r.sides;
  price("AAPL", 101);
  r = check();
  EXPECT_EQ(r.fired, (std::vector<FiredAlert>{{"a1", 101}}));
}

TEST_F(AlertEngine, MoveThresholdsFollowSensitivity) {
  setting("notify_sensitivity", "normal");
  watch("VOLV-B.ST");
  watch("ERIC-B.ST");
  watch("SAND.ST", false);
  price("VOLV-B.ST", 1, -6.0);
  price("ERIC-B.ST", 1, -5.99);
  price("SAND.ST", 1, 20);
  // Normal sensitivity moves need 6 percent: -6.0 reaches it, -5.99 does not, and SAND.ST's 20
  // percent is ignored because moves are off for it.
  const CheckResult r = check();
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0].kind, NoteKind::move);
  EXPECT_EQ(r.notes[0].key, "move:VOLV-B.ST:2026-03-10");
  EXPECT_EQ(r.notes[0].pct, -6.0);
  EXPECT_EQ(r.log,
            (std::vector<LogEntry>{{"move:VOLV-B.ST:2026-03-10", "move", "VOLV-B.ST", true, "2026-03-10"}}));
  // Once a day only.
  log = r.log;
  // Feeding the log back shows the same symbol's move key is not sent twice on one day.
  EXPECT_TRUE(check().notes.empty());
}

TEST_F(AlertEngine, ClosedMarketsMakeNoMoves) {
  watch("VOLV-B.ST");
  price("VOLV-B.ST", 1, 15, PriceState::closed);
  // A 15 percent move on a closed market is not reported.
  EXPECT_TRUE(check().notes.empty());
}

TEST_F(AlertEngine, InsightAlone) {
  setting("notify_insights", true);
  setting("notify_sensitivity", "active");
  portfolioPct = -2.0;
  // Active sensitivity puts the insight threshold at 2, so -2.0 qualifies and 1.99 below does not.
  CheckResult r = check();
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0].kind, NoteKind::insight);
  EXPECT_EQ(r.notes[0].key, "insight:2026-03-10");
  EXPECT_EQ(r.notes[0].pct, -2.0);
  EXPECT_EQ(r.log,
            (std::vector<LogEntry>{{"insight:2026-03-10", "insight", std::nullopt, true, "2026-03-10"}}));
  portfolioPct = 1.99;
  EXPECT_TRUE(check().notes.empty());
  setting("notify_insights", "true");  // a text is not the switch
  portfolioPct = 30;
  EXPECT_TRUE(check().notes.empty());
}

TEST_F(AlertEngine, SeveralItemsMakeOneSummaryAndEachIsDoneForTheDay) {
  setting("notify_insights", true);
  watch("A");
  watch("B");
  price("A", 1, 11);
  price("B", 1, -14);
  portfolioPct = 5.5;
  log = {{"move:X:2026-03-10", "move", "X", true, "2026-03-10"}};
  CheckResult r = check();
  ASSERT_EQ(r.notes.size(), 1u);
  const Note& n = r.notes[0];
  EXPECT_EQ(n.kind, NoteKind::summary);
  EXPECT_EQ(n.key, "summary:2026-03-10:1");
  EXPECT_EQ(n.pct, 5.5);
  // With default sensitivity both moves qualify, and the summary lists them by size of move, -14
  // before 11.
  EXPECT_EQ(n.moves, (std::vector<std::pair<std::string, double>>{{"B", -14}, {"A", 11}}));
  // The summary counts once toward the cap, while each item it carries is logged as not counted,
  // so it is done for the day without using up the cap.
  EXPECT_EQ(r.log,
            (std::vector<LogEntry>{{"summary:2026-03-10:1", "summary", std::nullopt, true, "2026-03-10"},
                                   {"insight:2026-03-10", "insight", std::nullopt, false, "2026-03-10"},
                                   {"move:B:2026-03-10", "move", "B", false, "2026-03-10"},
                                   {"move:A:2026-03-10", "move", "A", false, "2026-03-10"}}));
  for (const auto& e : r.log) log.push_back(e);
  EXPECT_TRUE(check().notes.empty());
  // A third symbol the same day comes alone.
  watch("C");
  price("C", 1, 10);
  r = check();
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0].key, "move:C:2026-03-10");
  // The summary without the insight carries no percentage.
  log.clear();
  setting("notify_insights", false);
  r = check();
  ASSERT_EQ(r.notes.size(), 1u);
  // The trailing 1 or 0 in the key records whether the insight is included.
  EXPECT_EQ(r.notes[0].key, "summary:2026-03-10:0");
  EXPECT_FALSE(r.notes[0].pct.has_value());
  EXPECT_EQ(r.notes[0].moves.size(), 3u);
}

TEST_F(AlertEngine, DailyCap) {
  setting("notify_insights", true);
  watch("A");
  price("A", 1, 12);
  auto counted = [](int n) {
    std::vector<LogEntry> entries;
    for (int i = 0; i < n; ++i)
      entries.push_back({"move:S" + std::to_string(i) + ":2026-03-10", "move", "S" + std::to_string(i), true,
                         "2026-03-10"});
    // This alert entry is added to every log to show it is left out of the count.
    entries.push_back({"alert:z:1", "alert", "Z", false, "2026-03-10"});  // price alerts never count
    return entries;
  };
  // The third counted note is the last.
  log = counted(2);
  // Two counted notes earlier still allow this one; with three the cap is reached and nothing more
  // is sent.
  EXPECT_EQ(check().notes.size(), 1u);
  log = counted(3);
  EXPECT_TRUE(check().notes.empty());
  // After the cap only a falling portfolio still produces an insight; the move is dropped unlogged.
  portfolioPct = 6;
  EXPECT_TRUE(check().notes.empty());
  // A falling portfolio still gets an insight past the cap, while a rising one does not.
  portfolioPct = -6;
  const CheckResult r = check();
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0].kind, NoteKind::insight);
  EXPECT_EQ(r.log,
            (std::vector<LogEntry>{{"insight:2026-03-10", "insight", std::nullopt, true, "2026-03-10"}}));
}

TEST_F(AlertEngine, QuietHoursHoldMovesBackButNotPriceAlerts) {
  watch("A");
  price("A", 1, 12);
  AlertSet onA = aapl(0.5);
  onA.ticker = "A";
  alert("a1", onA);
  LocalNow night = noon;
  night.hour = 23;
  // 23:00 falls in the default quiet hours of 22:00 to 08:00, so the move waits while the price
  // alert is sent.
  CheckResult r = check(night);
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0].kind, NoteKind::priceAlert);
  ASSERT_EQ(r.log.size(), 1u);  // the move is not logged, so it comes later
  EXPECT_EQ(r.log[0].kind, "alert");
  // Clearing the alert keeps it from firing again, so the morning check carries only the held
  // move.
  apply(alertClear("a1"));
  LocalNow morning = noon;
  morning.hour = 8;
  morning.minute = 0;
  // Quiet hours end at 08:00 exactly, so 08:00 is no longer quiet.
  r = check(morning);
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0].key, "move:A:2026-03-10");
  // Equal start and end: never quiet.
  setting("quiet_hours_start", "23:00");
  setting("quiet_hours_end", "23:00");
  // Equal start and end turn quiet hours off, so at 23:00 the move goes out.
  EXPECT_EQ(check(night).notes.size(), 1u);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
