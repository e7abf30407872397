// The alert checker against quote-standin (serving the prices each test sets), a real database and
// a clock the test moves.

#include "data/services/alert_checker.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include "data/services/notifier.h"
#include "recording_platform.h"
#include "tests/data/market/standin.h"
#include "tests/support/run_task.h"
#include "tests/support/test_device.h"
#include "ui/core/format.h"
#include "ui/core/notification_texts.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::run;
using testing::Standin;

// Milliseconds, like every clock move here. The default step of later() is one minute plus a
// second, which its comment says is past the market data's quote freshness.
constexpr qint64 kMinute = 60 * 1000;

struct Price {
  double price;
  double previousClose;
};

class AlertCheckerTest : public ::testing::Test {
 protected:
  // Created once and shared by every test, so SetUp has to reset its faults and its request log
  // each time.
  static void SetUpTestSuite() { standin_ = new Standin("2026-03-10T15:00:00Z"); }
  static void TearDownTestSuite() {
    delete standin_;
    standin_ = nullptr;
  }

  // Clearing faults and the log first keeps one test's canned answers and request counts from
  // leaking into the next.
  void SetUp() override {
    standin_->clearFaults();
    standin_->clearLog();
    // The device takes clock_, so stored times, quote ages and note days all follow the clock the
    // test moves.
    device_ = std::make_unique<testing::TestDevice>(
        clock_, testing::DeviceOptions{.market = testing::marketAt(standin_->base())});
    db_ = device_->db;
    records_ = device_->records;
    market_ = device_->market;
    // shown_ must outlive the notifier, which the member order guarantees.
    notifier_ = std::make_unique<LocalNotifier>(true, std::make_unique<testing::RecordingPlatform>(&shown_));
    notifier_->init(notificationTexts(QStringLiteral("en")));
    // The texts come from a lambda that reads language_ on each call. Setting language_ before a
    // check, as NotesInSwedish does, changes the wording without rebuilding the checker.
    checker_ = std::make_unique<AlertChecker>(*db_, *records_, *market_, *notifier_, clock_,
                                              [this] { return notificationTexts(language_); });
  }

  // The stand-in answers every batch quote with these prices, its market open around the clock's now.
  void prices(const std::map<std::string, Price>& prices) {
    // The regular trading period is built one hour either side of the clock's time at this call.
    // After a large clock move a test calls prices() again so the market still counts as open.
    const qint64 now = clock_.now().toSecsSinceEpoch();
    nlohmann::json results = nlohmann::json::array();
    // One spark result per symbol: the symbol plus a one-element response array holding the meta
    // object.
    for (const auto& [symbol, p] : prices) {
      nlohmann::json meta = {
          {"symbol", symbol},
          {"currency", "USD"},
          {"exchangeName", "NMS"},
          {"fullExchangeName", "NasdaqGS"},
          {"instrumentType", "EQUITY"},
          {"regularMarketPrice", p.price},
          {"previousClose", p.previousClose},
          {"currentTradingPeriod", {{"regular", {{"start", now - 3600}, {"end", now + 3600}}}}}};
      results.push_back({{"symbol", symbol}, {"response", nlohmann::json::array({{{"meta", meta}}})}});
    }
    // Faults are cleared first so this answer replaces any earlier one. This also clears any other
    // fault, such as the rate failure in the insight test.
    standin_->clearFaults();
    // The fault mechanism doubles as the canned success: a 200 JSON body on the batch quote path,
    // with times -1 so it answers every request.
    standin_->fault({{"path", "/v7/finance/spark"},
                     {"status", 200},
                     {"times", -1},
                     {"content_type", "application/json"},
                     {"body", nlohmann::json{{"spark", {{"result", results}, {"error", nullptr}}}}.dump()}});
  }

  // Moves past the market data's quote freshness, so the next check asks again.
  void later(qint64 ms = kMinute + 1000) { clock_.advance(ms); }

  // An alert on AAPL at 100 dollars, above unless said otherwise.
  static AlertSet aapl(const char* condition = "above") {
    // Threshold 100 USD. The wording tests show this as "$100.00" in English.
    return {.ticker = "AAPL", .condition = condition, .price = 100, .currency = "USD"};
  }
  std::string alert(const AlertSet& a = aapl()) {
    // The id comes from the clock's instant, so ids follow the test's time.
    const std::string id = newId(clock_.instant());
    // The alert exists only as an appended record. The checker sees it through the repository's
    // state.
    records_->append(alertSet(id, a));
    return id;
  }
  void watch(const std::string& symbol) {
    // alertOnMoves marks the ticker for big-move notes. In these tests, moves of 11% and more
    // produce one.
    records_->append(tickerTrack({.ticker = symbol, .currency = "USD", .alertOnMoves = true}));
  }
  void setting(const std::string& key, const SettingValue& value) {
    records_->append(settingSet(key, value));
  }

  // Drives the coroutine to completion. nullopt means the checker stood down, as the background
  // test shows.
  std::optional<CheckResult> check(bool background = false) { return run(checker_->check(background)).get(); }

  // Reads the first column of the first row. Every query used here is a COUNT(*), which always
  // yields one row.
  int count(const std::string& sql) {
    SQLite::Statement s(db_->db(), sql);
    s.executeStep();
    return s.getColumn(0).getInt();
  }
  // alert_sides keeps the side last seen for each alert. No row yields nullopt, as after the alert
  // is cleared.
  std::optional<std::string> sideOf(const std::string& alertId) {
    SQLite::Statement s(db_->db(), "SELECT side FROM alert_sides WHERE alert_id = ?");
    s.bind(1, alertId);
    if (!s.executeStep()) return std::nullopt;
    return s.getColumn(0).getString();
  }
  // Each firing appends an 'alert.fired' record, so this counts firings whether or not a note was
  // shown.
  int firedRecords() { return count("SELECT COUNT(*) FROM records WHERE kind = 'alert.fired'"); }

  static Standin* standin_;
  // 16:00 in Stockholm.
  FixedClock clock_{QDateTime(QDate(2026, 3, 10), QTime(16, 0), QTimeZone("Europe/Stockholm"))};
  QString language_ = QStringLiteral("en");
  std::unique_ptr<testing::TestDevice> device_;
  AppDatabase* db_ = nullptr;
  RecordRepository* records_ = nullptr;
  MarketData* market_ = nullptr;
  std::vector<PlatformNotification> shown_;
  std::unique_ptr<LocalNotifier> notifier_;
  std::unique_ptr<AlertChecker> checker_;
};

Standin* AlertCheckerTest::standin_ = nullptr;

// A crossing needs a previous side. The first check only records "outside", and the second, at
// 105.5, crosses to "inside" and fires.
TEST_F(AlertCheckerTest, CrossingUpwardFiresOnce) {
  const std::string id = alert();
  prices({{"AAPL", {95, 95}}});
  // 95 is not above 100, so the side is "outside". With nothing before it, there is no crossing
  // and no note.
  ASSERT_TRUE(check().has_value());
  EXPECT_EQ(sideOf(id), "outside");
  EXPECT_TRUE(shown_.empty());

  // Moving past freshness makes the next check fetch the new price instead of reusing the held
  // quote.
  later();
  prices({{"AAPL", {105.5, 95}}});
  const auto result = check();
  ASSERT_EQ(result->fired.size(), 1u);
  EXPECT_EQ(firedRecords(), 1);
  const Alert& a = *records_->state().alerts().find(id);
  EXPECT_FALSE(a.armed);
  // firedAt is the clock's instant at the check that fired.
  EXPECT_EQ(a.firedAt, isoUtc(clock_.instant()));
  EXPECT_EQ(sideOf(id), "inside");
  ASSERT_EQ(shown_.size(), 1u);
  // The threshold and the current price both get two decimals: 105.5 becomes "$105.50".
  EXPECT_EQ(shown_[0].title, QStringLiteral("AAPL above $100.00"));
  EXPECT_EQ(shown_[0].body, QStringLiteral("Now $105.50"));
  EXPECT_EQ(shown_[0].payload, QStringLiteral("stock:AAPL"));
  EXPECT_FALSE(shown_[0].automatic);
  // The platform id is notificationId of the note's key, the same hashing the D-Bus test applies
  // to an "alert:…" key.
  EXPECT_EQ(shown_[0].id, notificationId(result->notes[0].key));
  // Alert notes are logged with counts = 0, while move and insight notes are logged with counts =
  // 1. The cap test counts only the latter.
  EXPECT_EQ(
      count(
          "SELECT COUNT(*) FROM notification_log WHERE kind = 'alert' AND counts = 0 AND day = '2026-03-10'"),
      1);

  // Still above: a "once" alert is spent.
  later();
  // Above, then below, then above again: the spent "once" alert adds no record and no note on the
  // way back in.
  check();
  later();
  prices({{"AAPL", {90, 95}}});
  check();
  later();
  prices({{"AAPL", {110, 95}}});
  check();
  EXPECT_EQ(firedRecords(), 1);
  EXPECT_EQ(shown_.size(), 1u);
}

// An "every" alert may fire on each inward crossing, but no sooner than minIntervalMinutes after
// its last firing.
TEST_F(AlertCheckerTest, EveryRespectsItsMinimumInterval) {
  AlertSet every = aapl();
  every.repeat = "every";
  every.minIntervalMinutes = 60;
  alert(every);
  // The clock moves first, then the price is set, so the trading window is built around the new
  // time. Returns the running total of firings.
  const auto step = [&](double price, qint64 advance) {
    later(advance);
    prices({{"AAPL", {price, 95}}});
    check();
    return firedRecords();
  };
  // No advance: this is the first check at 105, already inside the threshold.
  EXPECT_EQ(step(105, 0), 0);             // first sight, already inside: no crossing
  EXPECT_EQ(step(95, kMinute * 2), 0);    // out
  EXPECT_EQ(step(101, kMinute * 2), 1);   // in: fires
  EXPECT_EQ(step(95, kMinute * 10), 1);   // out
  // The firing step came ten plus ten minutes earlier, under the 60-minute minimum: the crossing
  // is seen but not fired.
  EXPECT_EQ(step(102, kMinute * 10), 1);  // in again 20 minutes later: too soon
  EXPECT_EQ(step(95, kMinute * 20), 1);   // out
  // The advances since the firing step add up to 10 + 10 + 20 + 20 = 60 minutes, enough to fire
  // again.
  EXPECT_EQ(step(103, kMinute * 20), 2);  // in, 62 minutes after the first firing
  EXPECT_EQ(shown_.size(), 2u);
}

// During quiet hours a move is neither shown nor logged. Once they end, the same move is still
// there to be shown.
TEST_F(AlertCheckerTest, QuietHoursHoldMovesBackUntilTheyEnd) {
  watch("AAPL");
  // set() jumps the clock back from 16:00. prices() follows it so the market opens around the new
  // time.
  clock_.set(QDateTime(QDate(2026, 3, 10), QTime(7, 30), QTimeZone("Europe/Stockholm")));
  prices({{"AAPL", {115, 100}}});
  check();
  EXPECT_TRUE(shown_.empty());
  // Nothing is logged at 07:30, so the 08:00 check still finds the move unclaimed for the day.
  EXPECT_EQ(count("SELECT COUNT(*) FROM notification_log"), 0);

  clock_.set(QDateTime(QDate(2026, 3, 10), QTime(8, 0), QTimeZone("Europe/Stockholm")));
  prices({{"AAPL", {115, 100}}});
  check();
  ASSERT_EQ(shown_.size(), 1u);
  // 115 against a previous close of 100 is +15.00%.
  EXPECT_EQ(shown_[0].title, QStringLiteral("AAPL +15.00% today"));
  EXPECT_EQ(shown_[0].body, QStringLiteral("A big move on a stock you watch."));
  // Move notes are marked automatic; the user's own alert in the first test is not.
  EXPECT_TRUE(shown_[0].automatic);
  // The key is per ticker per day, which is why the check a minute later shows nothing new.
  EXPECT_EQ(count("SELECT COUNT(*) FROM notification_log WHERE key = 'move:AAPL:2026-03-10' AND counts = 1"),
            1);

  // Once a day.
  later();
  check();
  EXPECT_EQ(shown_.size(), 1u);
}

// A, B, C and D are watched one at a time, each followed by a check. The first three checks each
// show the newly watched ticker; the fourth shows nothing and logs nothing for D.
TEST_F(AlertCheckerTest, DailyCapStopsTheFourthNote) {
  const std::map<std::string, Price> all = {
      {"A", {120, 100}}, {"B", {80, 100}}, {"C", {111, 100}}, {"D", {125, 100}}};
  for (const char* symbol : {"A", "B", "C", "D"}) {
    watch(symbol);
    later();
    // Every check is served all four prices, but only the tickers watched so far can produce a
    // note.
    prices(all);
    check();
  }
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_EQ(shown_[2].title, QStringLiteral("C +11.00% today"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM notification_log WHERE counts = 1"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM notification_log WHERE key LIKE 'move:D:%'"), 0);

  // A new day starts a new count.
  clock_.set(QDateTime(QDate(2026, 3, 11), QTime(16, 0), QTimeZone("Europe/Stockholm")));
  prices(all);
  check();
  ASSERT_EQ(shown_.size(), 4u);
  EXPECT_EQ(shown_[3].title, QStringLiteral("4 big moves today"));
  // Items are ordered by the size of the move whatever its sign: 25, then A and B at 20 each, then
  // 11. Falls are written with U+2212 minus, and items are joined by a middle dot.
  EXPECT_EQ(shown_[3].body,
            QStringLiteral("D +25.00% \u00b7 A +20.00% \u00b7 B \u221220.00% \u00b7 C +11.00%"));
  // The summary has no single stock, so it opens the alerts view.
  EXPECT_EQ(shown_[3].payload, QStringLiteral("alerts"));
}

// Both checks are created before either is awaited. They share one run: one spark request, the
// same fired list and a single firing.
TEST_F(AlertCheckerTest, TwoChecksAtOnceShareOneRun) {
  alert();
  prices({{"AAPL", {101, 95}}});
  // Log cleared so the count below covers only these two checks.
  standin_->clearLog();
  QCoro::Task<std::optional<CheckResult>> first = checker_->check();
  QCoro::Task<std::optional<CheckResult>> second = checker_->check();
  const auto a = run(std::move(first)).get();
  const auto b = run(std::move(second)).get();
  EXPECT_EQ(standin_->count("/v7/finance/spark"), 1u);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->fired, b->fired);
  EXPECT_EQ(a->fired.size(), 1u);
  EXPECT_EQ(firedRecords(), 1);
  EXPECT_EQ(shown_.size(), 1u);
  // The slot is free again afterwards: the next check runs on its own.
  watch("MSFT");
  later();
  prices({{"AAPL", {101, 95}}, {"MSFT", {400, 400}}});
  EXPECT_TRUE(check().has_value());
  EXPECT_EQ(standin_->count("/v7/finance/spark"), 2u);
}

// Over the freshness limit, a quote takes no part: the result has no sides and the stored side
// stays as it was.
TEST_F(AlertCheckerTest, StaleQuotesTakeNoPart) {
  const std::string id = alert();
  prices({{"AAPL", {95, 95}}});
  check();
  ASSERT_EQ(sideOf(id), "outside");
  // The service fails from now on: the market data answers with the price it has, 181 s old.
  standin_->clearFaults();
  // From now on the batch quote path answers 503, so the market data can offer only the quote it
  // already holds.
  standin_->fault({{"path", "/v7/finance/spark"}, {"status", 503}, {"times", -1}});
  // 181 s is one second past the 180 s that FreshQuotesBecomePricesWithTheirMarketsState still
  // accepts.
  later(181 * 1000);
  const auto result = check();
  EXPECT_TRUE(result->sides.empty());
  EXPECT_EQ(sideOf(id), "outside");
}

// A check drops the side row of a cleared alert. It also deletes the notification_log row dated
// seven days and one second before now.
TEST_F(AlertCheckerTest, RemovedAlertsLoseTheirSideAndOldLogRowsGo) {
  const std::string id = alert();
  prices({{"AAPL", {95, 95}}});
  check();
  ASSERT_EQ(sideOf(id), "outside");
  SQLite::Statement old(
      db_->db(),
      "INSERT INTO notification_log (key, kind, ticker, day, counts, at) VALUES ('move:X:old', 'move', 'X', "
      "'2026-03-02', 1, ?)");
  // Seven days and one extra second before the clock's now, in seconds.
  old.bind(1, static_cast<int64_t>(clock_.now().toSecsSinceEpoch() - 7 * 24 * 3600 - 1));
  old.exec();
  records_->append(alertClear(id));
  later();
  check();
  EXPECT_EQ(sideOf(id), std::nullopt);
  EXPECT_EQ(count("SELECT COUNT(*) FROM notification_log"), 0);
}

// A heartbeat marks foreground activity. A background check 119 s later stands down: it returns
// nullopt, sends no request and fires nothing. At 121 s it runs and fires.
TEST_F(AlertCheckerTest, BackgroundStandsDownWhileTheForegroundChecks) {
  alert();
  prices({{"AAPL", {101, 95}}});
  checker_->heartbeat();
  later(119 * 1000);
  standin_->clearLog();
  EXPECT_FALSE(check(true).has_value());
  EXPECT_EQ(standin_->count(), 0u);
  EXPECT_EQ(firedRecords(), 0);
  later(2 * 1000);
  EXPECT_TRUE(check(true).has_value());
  EXPECT_EQ(firedRecords(), 1);
}

// The insight needs both settings and every currency rate. While the USDSEK chart fails, nothing
// is shown or logged; once it answers, the portfolio note appears.
TEST_F(AlertCheckerTest, PortfolioInsightNeedsEveryRate) {
  setting("notify_insights", true);
  setting("notify_sensitivity", "active");
  const std::string portfolio = newId(clock_.instant());
  records_->append(portfolioCreate(portfolio, "Main"));
  // Negative shares record a sale. MSFT ends at 5 shares after buying 5, selling 5 and buying 5
  // again.
  const auto buy = [&](const std::string& ticker, double shares, double price) {
    records_->append(tradeAdd(newId(clock_.instant()), {.portfolioId = portfolio,
                                                        .ticker = ticker,
                                                        .shares = shares,
                                                        .priceNative = price,
                                                        .nativeCurrency = "USD",
                                                        .enteredPrice = price,
                                                        .enteredCurrency = "USD",
                                                        .tradeTime = isoUtc(clock_.instant()),
                                                        .priceSource = "typed"}));
  };
  buy("AAPL", 10, 90);
  buy("MSFT", 5, 100);
  buy("MSFT", -5, 100);  // sold again: no longer held
  buy("MSFT", 5, 100);
  const std::map<std::string, Price> quotes = {{"AAPL", {110, 100}}, {"MSFT", {100, 100}}};

  // No dollar rate to be had: no insight, and nothing logged.
  prices(quotes);
  // Added after prices() because prices() clears all faults. On the later call, prices() alone
  // removes this fault, which is how the rate service comes back.
  standin_->fault({{"path", "/v8/finance/chart/USDSEK=X"}, {"status", 503}, {"times", -1}});
  check();
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM notification_log"), 0);

  later();
  prices(quotes);  // and the rate service is back
  check();
  ASSERT_EQ(shown_.size(), 1u);
  // 10 × 110 + 5 × 100 against 10 × 100 + 5 × 100, in any one currency.
  EXPECT_EQ(shown_[0].title, QStringLiteral("Your portfolio +6.67% today"));
  EXPECT_EQ(shown_[0].body, QStringLiteral("Across all your holdings."));
  EXPECT_EQ(shown_[0].payload, QStringLiteral("alerts"));
  // The insight key carries only the day, so there is at most one insight note a day.
  EXPECT_EQ(count("SELECT COUNT(*) FROM notification_log WHERE key = 'insight:2026-03-10' AND counts = 1"),
            1);
}

// The checker picks up language_ through its lambda at check time, so no rebuild is needed.
TEST_F(AlertCheckerTest, NotesInSwedish) {
  language_ = QStringLiteral("sv");
  alert(aapl("below"));
  // A single check at 99.5 against the below-100 threshold is expected to show exactly one note.
  prices({{"AAPL", {99.5, 95}}});
  check();
  ASSERT_EQ(shown_.size(), 1u);
  // Swedish formatting uses a decimal comma and a no-break space before the dollar sign.
  EXPECT_EQ(shown_[0].title, QStringLiteral("AAPL under 100,00\u00a0$"));
  EXPECT_EQ(shown_[0].body, QStringLiteral("Nu 99,50\u00a0$"));
}

TEST_F(AlertCheckerTest, ServerFiredAlerts) {
  const std::string id = alert();
  // Serialises an alertFired record for this alert at the given time, with price 104.25, as coming
  // from the given device.
  auto body = [&](const std::string& recordId, const QDateTime& firedAt,
                  const std::string& device = "server-alerts") {
    const Instant at = Clock::toInstant(firedAt);
    return alertFired(id, isoUtc(at), 104.25).toRec(recordId, device, at).toJson().dump();
  };
  const QDateTime now = clock_.now();
  // Of the three records, only r-new is shown. r-old is seven hours old, and r-other comes from
  // "some-device" rather than "server-alerts".
  testing::get(checker_->notifyServerFired({body("r-old", now.addSecs(-7 * 3600)),
                                            body("r-other", now.addSecs(-3600), "some-device"),
                                            body("r-new", now.addSecs(-3600))}));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].title, QStringLiteral("AAPL above $100.00"));
  EXPECT_EQ(shown_[0].body, QStringLiteral("Now $104.25"));
  // The platform id comes from "server:" plus the record id, which keys repeats of the same
  // record.
  EXPECT_EQ(shown_[0].id, notificationId("server:r-new"));
  // The same record again is not shown again.
  testing::get(checker_->notifyServerFired({body("r-new", now.addSecs(-3600))}));
  EXPECT_EQ(shown_.size(), 1u);

  // This device already told of the alert 5 hours before the server's firing: not again.
  prices({{"AAPL", {101, 95}}});
  // The local crossing at 101 fires and shows a second note on this device.
  check();
  ASSERT_EQ(shown_.size(), 2u);
  later(3 * 3600 * 1000);
  // A server firing dated a minute ago, three hours after the local note, is not shown again.
  testing::get(checker_->notifyServerFired({body("r-later", clock_.now().addSecs(-60))}));
  EXPECT_EQ(shown_.size(), 2u);

  // A body that is not JSON makes the call throw.
  EXPECT_THROW(testing::get(checker_->notifyServerFired({"not json"})), std::exception);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// Only fresh quotes take part (180 seconds old still does), each with its market's state as the rules
// know it: a closed market stops alerts, a fund's once-a-day pricing does not.
TEST(AlertCheckPrices, FreshQuotesBecomePricesWithTheirMarketsState) {
  // The reference instant that every quote's age counts back from.
  const QDateTime now(QDate(2026, 3, 10), QTime(15, 0), QTimeZone::utc());
  // Each quote is fetched ageSecs before now. All are in SEK so the currency check is uniform.
  const auto quote = [&](const std::string& symbol, double price, double previousClose, qint64 ageSecs) {
    Quote q;
    q.symbol = symbol;
    q.currency = "SEK";
    q.price = price;
    q.previousClose = previousClose;
    q.fetchedAt = now.addSecs(-ageSecs);
    return std::pair{symbol, q};
  };
  // EDGE sits exactly at 180 s and stays; OLD at 181 s is dropped.
  const std::map<std::string, Quote> quotes = {quote("OPEN", 110, 100, 0), quote("EDGE", 99, 100, 180),
                                               quote("FUND", 50, 50, 60), quote("SHUT", 10, 8, 30),
                                               quote("OLD", 1, 2, 181)};
  const std::map<std::string, MarketState> markets = {{"OPEN", MarketState::open},
                                                      {"EDGE", MarketState::open},
                                                      {"FUND", MarketState::daily},
                                                      {"SHUT", MarketState::closed},
                                                      {"OLD", MarketState::open}};

  // freshQuotes filters by age against now. pricesNow maps each survivor's market state through
  // the callback.
  const auto fresh = freshQuotes(quotes, now);
  const auto prices = pricesNow(fresh, [&](const std::string& symbol) { return markets.at(symbol); });
  // Percentages from price over previousClose: 99/100 → −1, 50/50 → 0, 110/100 → 10, 10/8 → 25.
  // SHUT keeps its percentage but carries the closed state.
  const struct {
    const char* symbol;
    double pct;
    PriceState state;
  } expected[] = {{"EDGE", -1, PriceState::open},
                  {"FUND", 0, PriceState::daily},
                  {"OPEN", 10, PriceState::open},
                  {"SHUT", 25, PriceState::closed}};
  // Four fresh quotes: OLD is the only one dropped.
  EXPECT_EQ(fresh.size(), std::size(expected));
  ASSERT_EQ(prices.size(), std::size(expected));
  for (const auto& e : expected) {
    const PriceNow& p = prices.at(e.symbol);
    EXPECT_EQ(p.price, quotes.at(e.symbol).price) << e.symbol;
    EXPECT_EQ(p.currency, "SEK") << e.symbol;
    EXPECT_NEAR(p.pct, e.pct, 1e-9) << e.symbol;
    EXPECT_EQ(p.state, e.state) << e.symbol;
  }
}

// Every kind of note in both languages, with the formatting of the language.
TEST(NoteText, WordingInBothLanguages) {
  // Display names per ticker. The title uses "VOLV B" while the payload keeps the raw "VOLV-B.ST".
  const auto symbolFor = [](const std::string& ticker) {
    return ticker == "VOLV-B.ST" ? QStringLiteral("VOLV B") : QString::fromStdString(ticker);
  };
  Note move;
  move.kind = NoteKind::move;
  move.ticker = "VOLV-B.ST";
  move.pct = -6.2;
  Note insight;
  insight.kind = NoteKind::insight;
  insight.pct = 3.1;
  Note summary;
  summary.kind = NoteKind::summary;
  summary.pct = -2.5;
  summary.moves = {{"VOLV-B.ST", -6.2}, {"AAPL", 4.5}};
  // The same summary without a portfolio percentage. With pct, the portfolio counts as an item ("3
  // big moves"); without it, only the two moves count.
  Note summaryOfMoves = summary;
  summaryOfMoves.pct.reset();

  struct Case {
    const char* language;
    const char* moveTitle;
    const char* moveBody;
    const char* insightTitle;
    const char* insightBody;
    const char* summaryTitle;
    const char* summaryBody;
    const char* movesTitle;
  } cases[] = {
      {"en", "VOLV B {-6.2} today", "A big move on a stock you watch.", "Your portfolio {3.1} today",
       "Across all your holdings.", "3 big moves today", "Portfolio {-2.5} · VOLV B {-6.2} · AAPL {4.5}",
       "2 big moves today"},
      {"sv", "VOLV B {-6.2} idag", "Ett stort utslag i en aktie du bevakar.", "Din portfölj {3.1} idag",
       "Över alla dina innehav.", "3 stora rörelser idag", "Portfölj {-2.5} · VOLV B {-6.2} · AAPL {4.5}",
       "2 stora rörelser idag"},
  };
  for (const Case& c : cases) {
    const QString language = QString::fromUtf8(c.language);
    const auto texts = notificationTexts(language);
    // Percentages as the language writes them.
    const auto fill = [&](const char* pattern) {
      QString out = QString::fromUtf8(pattern);
      for (const double pct : {-6.2, 3.1, -2.5, 4.5})
        out.replace(QStringLiteral("{%1}").arg(pct), formatPct(pct, language, 2));
      return out;
    };
    NoteText t = noteText(*texts, move, symbolFor);
    EXPECT_EQ(t.title, fill(c.moveTitle)) << c.language;
    EXPECT_EQ(t.body, fill(c.moveBody)) << c.language;
    EXPECT_EQ(t.payload, QStringLiteral("stock:VOLV-B.ST"));
    t = noteText(*texts, insight, symbolFor);
    EXPECT_EQ(t.title, fill(c.insightTitle)) << c.language;
    EXPECT_EQ(t.body, fill(c.insightBody)) << c.language;
    EXPECT_EQ(t.payload, QStringLiteral("alerts"));
    t = noteText(*texts, summary, symbolFor);
    EXPECT_EQ(t.title, fill(c.summaryTitle)) << c.language;
    EXPECT_EQ(t.body, fill(c.summaryBody)) << c.language;
    t = noteText(*texts, summaryOfMoves, symbolFor);
    EXPECT_EQ(t.title, fill(c.movesTitle)) << c.language;
    // The reminder word is checked here because it comes from the same texts object.
    EXPECT_EQ(texts->reminder(),
              language == QStringLiteral("sv") ? QStringLiteral("Påminnelse") : QStringLiteral("Reminder"));
  }
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
