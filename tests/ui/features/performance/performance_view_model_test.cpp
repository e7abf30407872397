// The performance view model over a real database and a quote-standin: realised gains by local
// month, this year's total and the win rate of a small ledger worked out by hand; the value history
// and period gain of each range against the price histories the stand-in serves; overlapping
// reloads, the loading state and a price history that cannot be fetched.

#include "ui/features/performance/view_models/performance_view_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <set>

#include "data/storage/clock.h"
#include "tests/ui/features/home/home_fixture.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::get;
using testing::run;

constexpr std::chrono::milliseconds kNoTimer = std::chrono::hours(1);

Instant at(const char* iso) {
  return Clock::toInstant(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate));
}

class PerformanceViewModelTest : public testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    main_ = device_->portfolio("Main");
    portfolio_ = std::make_unique<PortfolioViewModel>(device_->market, *device_->prefs, *device_->records,
                                                      device_->clock, nullptr, kNoTimer);
  }
  void TearDown() override {
    if (vm_) settle();
    vm_.reset();
    if (portfolio_) get(portfolio_->refresh());
    portfolio_.reset();
    HomeTest::TearDown();
  }

  // Prices and rates first, then the view model, its first reload finished.
  PerformanceViewModel& start() {
    get(portfolio_->refresh());
    vm_ = std::make_unique<PerformanceViewModel>(portfolio_.get(), device_->market);
    settle();
    return *vm_;
  }
  // Every reload started so far, overtaken ones too, has ended.
  void settle() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return vm_->reloadsRunning() == 0; }, 20000));
  }

  std::string main_;
  std::unique_ptr<PortfolioViewModel> portfolio_;
  std::unique_ptr<PerformanceViewModel> vm_;
};

// Sales in three currencies' worth of months, one of them in the first half hour of a month in
// Stockholm while still the month before in UTC, one in another portfolio, one voided.
TEST_F(PerformanceViewModelTest, RealisedGainsByLocalMonthThisYearAndWinRate) {
  device_->trade(main_, "VOLV-B.ST", 10, 100, "SEK", "2023-10-02T09:00:00Z");
  device_->trade(main_, "VOLV-B.ST", -4, 130, "SEK", "2023-12-15T10:00:00Z");  // +120
  device_->trade(main_, "VOLV-B.ST", -2, 90, "SEK", "2023-12-31T23:30:00Z");   // −20, January locally
  device_->trade(main_, "ERIC-B.ST", 20, 50, "SEK", "2024-02-05T09:00:00Z");
  device_->trade(main_, "ERIC-B.ST", -5, 60, "SEK", "2024-02-20T09:00:00Z");  // +50
  device_->trade(main_, "ERIC-B.ST", -5, 62, "SEK", "2024-03-01T09:00:00Z");  // +60
  device_->trade(main_, "AAPL", 2, 150, "USD", "2023-11-01T15:00:00Z");
  device_->trade(main_, "AAPL", -1, 170, "USD", "2023-11-20T15:00:00Z");  // +20 USD
  const std::string voided = device_->trade(main_, "ERIC-B.ST", -1, 500, "SEK", "2024-03-04T09:00:00Z");
  device_->records->append(tradeVoid(voided));
  const std::string other = device_->portfolio("Other");
  device_->trade(other, "VOLV-B.ST", 1, 10, "SEK", "2024-02-10T09:00:00Z");
  device_->trade(other, "VOLV-B.ST", -1, 1000, "SEK", "2024-02-11T09:00:00Z");

  PerformanceViewModel& vm = start();
  ASSERT_FALSE(vm.empty());
  std::vector<std::string> tickers;
  for (const auto& e : vm.trades()) tickers.push_back(e.key());
  EXPECT_EQ(tickers, (std::vector<std::string>{"VOLV-B.ST", "ERIC-B.ST", "AAPL"})) << "state order";
  EXPECT_EQ(vm.trades().find("ERIC-B.ST")->size(), 3u) << "the voided sale is left out";

  const double usd = vm.toRef("AAPL");
  EXPECT_GT(usd, 5) << "the portfolio view model's fetched rate";
  EXPECT_DOUBLE_EQ(usd, portfolio_->fx("USD", "SEK"));
  EXPECT_DOUBLE_EQ(vm.toRef("VOLV-B.ST"), 1);

  struct Month {
    YearMonth month;
    double gain;
  };
  const Month expected[] = {
      {{2023, 4}, 0},    {{2023, 5}, 0},   {{2023, 6}, 0},  {{2023, 7}, 0},
      {{2023, 8}, 0},    {{2023, 9}, 0},   {{2023, 10}, 0}, {{2023, 11}, 20 * usd},
      {{2023, 12}, 120}, {{2024, 1}, -20}, {{2024, 2}, 50}, {{2024, 3}, 60},
  };
  const auto months = vm.lastMonths(12);
  ASSERT_EQ(months.size(), std::size(expected));
  for (std::size_t i = 0; i < months.size(); ++i) {
    EXPECT_EQ(months[i].month, expected[i].month) << i;
    EXPECT_NEAR(months[i].gain, expected[i].gain, 1e-9)
        << expected[i].month.year << "-" << expected[i].month.month;
  }
  const auto six = vm.lastSixMonths();
  ASSERT_EQ(six.size(), 6u);
  EXPECT_EQ(six.front().month, (YearMonth{2023, 10}));
  EXPECT_EQ(six.back().month, (YearMonth{2024, 3}));

  EXPECT_NEAR(vm.realizedThisYear(), -20 + 50 + 60, 1e-9) << "January's loss counts in 2024";
  EXPECT_EQ(vm.wins().sales, 5);
  EXPECT_EQ(vm.wins().wins, 4);

  // Total return is the figures' gain against their cost.
  ASSERT_TRUE(vm.figures());
  EXPECT_NEAR(vm.totalReturnPct(), vm.figures()->gain() / vm.figures()->cost() * 100, 1e-9);
  EXPECT_EQ(vm.refCurrency(), "SEK");
}

// Sales in the last hour before local midnight in UTC terms fall in the next local month, with
// summer time (+2) and winter time (+1) each applied on its own side of the changes.
// Tickers come in the order of their first live trade in this portfolio; a ticker is converted from
// the currency of its first trade anywhere, as the portfolio view model names it.
TEST_F(PerformanceViewModelTest, TickersByFirstLiveTradeAndRatedByTheirFirstTradeAnywhere) {
  const std::string other = device_->portfolio("Other");
  device_->trade(other, "NOKIA", 5, 4, "USD", "2024-01-02T09:00:00Z");
  const std::string voided = device_->trade(main_, "ABB.ST", 1, 400, "SEK", "2024-01-03T09:00:00Z");
  device_->records->append(tradeVoid(voided));
  device_->trade(main_, "NOKIA", 10, 40, "SEK", "2024-01-04T09:00:00Z");
  device_->trade(main_, "AAPL", 1, 150, "USD", "2024-01-05T09:00:00Z");
  device_->trade(main_, "ABB.ST", 2, 410, "SEK", "2024-01-06T09:00:00Z");
  device_->trade(main_, "NOKIA", -3, 45, "SEK", "2024-01-07T09:00:00Z");

  PerformanceViewModel& vm = start();
  std::vector<std::string> tickers;
  for (const auto& e : vm.trades()) tickers.push_back(e.key());
  EXPECT_EQ(tickers, (std::vector<std::string>{"NOKIA", "AAPL", "ABB.ST"}));
  EXPECT_EQ(vm.trades().find("NOKIA")->size(), 2u) << "only this portfolio's trades";
  EXPECT_EQ(vm.trades().find("ABB.ST")->size(), 1u) << "the voided buy is left out";
  const double usd = portfolio_->fx("USD", "SEK");
  ASSERT_GT(usd, 5);
  EXPECT_DOUBLE_EQ(vm.toRef("NOKIA"), usd);
  EXPECT_DOUBLE_EQ(vm.toRef("ABB.ST"), 1);
}

TEST_F(PerformanceViewModelTest, MonthsFollowSummerAndWinterTime) {
  device_->trade(main_, "VOLV-B.ST", 10, 100, "SEK", "2023-03-01T09:00:00Z");
  device_->trade(main_, "VOLV-B.ST", -1, 110, "SEK", "2023-03-31T22:30:00Z");  // 1 April, 00:30 summer time
  device_->trade(main_, "VOLV-B.ST", -1, 110, "SEK", "2023-09-30T22:30:00Z");  // 1 October, 00:30
  device_->trade(main_, "VOLV-B.ST", -1, 110, "SEK",
                 "2023-11-30T22:30:00Z");  // 30 November, 23:30 winter time
  PerformanceViewModel& vm = start();
  struct Case {
    YearMonth month;
    double gain;
  };
  const Case cases[] = {{{2023, 4}, 10}, {{2023, 9}, 0}, {{2023, 10}, 10}, {{2023, 11}, 10}, {{2023, 12}, 0}};
  const auto months = vm.lastMonths(12);
  for (const Case& c : cases) {
    const auto it =
        std::find_if(months.begin(), months.end(), [&](const MonthGain& m) { return m.month == c.month; });
    ASSERT_NE(it, months.end());
    EXPECT_NEAR(it->gain, c.gain, 1e-9) << c.month.year << "-" << c.month.month;
  }
}

TEST_F(PerformanceViewModelTest, BestAndWorstArePricedHoldingsByReturnAndNoneWithoutPrices) {
  device_->trade(main_, "VOLV-B.ST", 10, 1, "SEK", "2024-01-10T09:00:00Z");       // bought far below
  device_->trade(main_, "ERIC-B.ST", 10, 100000, "SEK", "2024-01-10T09:00:00Z");  // far above
  device_->trade(main_, "ZZZNOPRICE", 10, 50, "SEK", "2024-01-10T09:00:00Z");     // never priced
  PerformanceViewModel& vm = start();
  ASSERT_TRUE(vm.best() && vm.worst());
  EXPECT_EQ(vm.best()->ticker, "VOLV-B.ST");
  EXPECT_EQ(vm.worst()->ticker, "ERIC-B.ST");

  // A portfolio whose only holding has no price has neither.
  const std::string lone = device_->portfolio("Lone");
  device_->trade(lone, "ZZZNOPRICE", 10, 50, "SEK", "2024-01-10T09:00:00Z");
  get(portfolio_->select(lone));
  settle();
  EXPECT_FALSE(vm.best());
  EXPECT_FALSE(vm.worst());
}

// An open holding's rows come from the portfolio's figures and a sold-out one's are walked here: both
// kinds count alike, and a trade that sells a holding out, or opens it again, moves it across.
TEST_F(PerformanceViewModelTest, SoldOutAndOpenHoldingsCountAlikeAsTradesMoveThemAcross) {
  device_->trade(main_, "AAA", 10, 100, "SEK", "2024-01-02T09:00:00Z");
  device_->trade(main_, "AAA", -10, 120, "SEK", "2024-01-03T09:00:00Z");  // +200, sold out
  device_->trade(main_, "BBB", 10, 50, "SEK", "2024-01-04T09:00:00Z");
  device_->trade(main_, "BBB", -4, 60, "SEK", "2024-01-05T09:00:00Z");  // +40, 6 left

  PerformanceViewModel& vm = start();
  struct Expected {
    std::size_t aaaRows;
    std::size_t bbbRows;
    double bbbHeld;
    int sales;
    int wins;
    double realized;
  };
  const auto check = [&vm](const Expected& e, const char* when) {
    ASSERT_NE(vm.trades().find("AAA"), nullptr) << when;
    ASSERT_NE(vm.trades().find("BBB"), nullptr) << when;
    EXPECT_EQ(vm.trades().find("AAA")->size(), e.aaaRows) << when;
    ASSERT_EQ(vm.trades().find("BBB")->size(), e.bbbRows) << when;
    EXPECT_DOUBLE_EQ(vm.trades().find("BBB")->back().heldAfter, e.bbbHeld) << when;
    EXPECT_EQ(vm.wins().sales, e.sales) << when;
    EXPECT_EQ(vm.wins().wins, e.wins) << when;
    double realized = 0;
    for (const auto& m : vm.lastMonths(36)) realized += m.gain;
    EXPECT_NEAR(realized, e.realized, 1e-9) << when;
  };
  check({2, 2, 6, 2, 2, 240}, "one sold out, one open");

  device_->trade(main_, "BBB", -6, 40, "SEK", "2024-01-06T09:00:00Z");  // −60, sold out
  check({2, 3, 0, 3, 2, 180}, "the open one sold out");

  device_->trade(main_, "AAA", 5, 90, "SEK", "2024-01-07T09:00:00Z");
  device_->trade(main_, "AAA", -1, 99, "SEK", "2024-01-08T09:00:00Z");  // +9
  check({4, 3, 0, 4, 3, 189}, "the sold-out one bought again");
  EXPECT_DOUBLE_EQ(vm.trades().find("AAA")->back().heldAfter, 4);
}

TEST_F(PerformanceViewModelTest, EmptyWithoutLiveTrades) {
  PerformanceViewModel& vm = start();
  EXPECT_TRUE(vm.empty());
  EXPECT_TRUE(vm.history().empty());
  const std::string id = device_->trade(main_, "VOLV-B.ST", 10, 100, "SEK", "2024-01-10T09:00:00Z");
  EXPECT_FALSE(vm.empty()) << "the portfolio view model's change reaches it at once";
  device_->records->append(tradeVoid(id));
  EXPECT_TRUE(vm.empty());
  EXPECT_EQ(vm.lastMonths(12).size(), 12u);
  EXPECT_EQ(vm.wins().sales, 0);
}

// One holding bought twice, once inside every period: the value history follows the stand-in's
// price history of each range from the period's start, and the gain leaves out the money put in.
TEST_F(PerformanceViewModelTest, ValueHistoryAndPeriodGainOfEachRange) {
  const Instant buy1 = at("2023-06-01T09:00:00Z");
  const Instant buy2 = at("2024-03-01T09:00:00Z");
  device_->trade(main_, "VOLV-B.ST", 10, 100, "SEK", "2023-06-01T09:00:00Z");
  device_->trade(main_, "VOLV-B.ST", 10, 120, "SEK", "2024-03-01T09:00:00Z");
  const auto sharesAt = [&](Instant t) { return t < buy1 ? 0.0 : t < buy2 ? 10.0 : 20.0; };
  const auto flowsBetween = [&](Instant from, Instant to) {
    double sum = 0;
    if (buy1 > from && buy1 <= to) sum += 10 * 100;
    if (buy2 > from && buy2 <= to) sum += 10 * 120;
    return sum;
  };
  PerformanceViewModel& vm = start();
  EXPECT_EQ(vm.range(), PerfRange::y1) << "the first range";

  const Instant now = device_->clock.instant();
  struct Case {
    PerfRange range;
    PriceRange fetched;
    std::optional<Instant> from;
  };
  const Case cases[] = {
      {PerfRange::y1, PriceRange::y1, std::nullopt},
      {PerfRange::m1, PriceRange::m1, std::nullopt},
      {PerfRange::m6, PriceRange::y1, now - std::chrono::seconds(182LL * 86400)},
      // Midnight of 1 January in Stockholm.
      {PerfRange::ytd, PriceRange::y1, at("2023-12-31T23:00:00Z")},
      {PerfRange::all, PriceRange::max, buy1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.range));
    get(vm.setRange(c.range));
    EXPECT_EQ(vm.historyRange(), c.range);
    EXPECT_FALSE(vm.loading());
    EXPECT_FALSE(vm.failedTicker());

    const Series series = get(device_->market->series("VOLV-B.ST", c.fetched));
    std::vector<SeriesPoint> shown;
    for (const SeriesPoint& p : series.points) {
      if (!c.from || Clock::toInstant(p.at) >= *c.from) shown.push_back(p);
    }
    ASSERT_GE(shown.size(), 2u);
    ASSERT_EQ(vm.history().size(), shown.size());
    const Instant first = Clock::toInstant(shown.front().at);
    const Instant last = Clock::toInstant(shown.back().at);
    EXPECT_EQ(vm.history().front().at, first);
    EXPECT_EQ(vm.history().back().at, last);
    const double firstValue = sharesAt(first) * shown.front().close;
    const double lastValue = sharesAt(last) * shown.back().close;
    EXPECT_NEAR(vm.history().front().value, firstValue, 1e-6);
    EXPECT_NEAR(vm.history().back().value, lastValue, 1e-6);
    EXPECT_NEAR(vm.periodGain(), lastValue - firstValue - flowsBetween(first, last), 1e-6);
    if (c.from) {
      EXPECT_LT(first - *c.from, std::chrono::hours(24 * 35)) << "starts at the period's start";
    }
  }
  // Six months, the year so far and the year share one fetched year.
  std::multiset<std::string> spans;
  for (const auto& r : standin_->requests("/v8/finance/chart/VOLV-B.ST")) {
    spans.insert(testing::Standin::queryValue(r, "range").value_or(""));
  }
  EXPECT_EQ(spans.count("1y"), 1u);
  EXPECT_EQ(spans.count("1mo"), 1u);
  EXPECT_EQ(spans.count("max"), 1u);
}

// Only the reload started last is applied: a slow answer for an earlier range that arrives after it
// changes nothing.
TEST_F(PerformanceViewModelTest, AnOvertakenReloadIsDropped) {
  device_->trade(main_, "VOLV-B.ST", 10, 100, "SEK", "2023-06-01T09:00:00Z");
  PerformanceViewModel& vm = start();
  standin_->fault({{"path", "/v8/finance/chart/VOLV-B.ST"}, {"delay_ms", 1500}, {"times", 1}});
  auto slow = vm.setRange(PerfRange::m1);
  auto fast = vm.setRange(PerfRange::all);
  get(std::move(fast));
  EXPECT_EQ(vm.range(), PerfRange::all);
  EXPECT_EQ(vm.historyRange(), PerfRange::all);
  const ValueHistory shown = vm.history();
  ASSERT_GE(shown.size(), 2u);
  QSignalSpy changed(&vm, &PerformanceViewModel::changed);
  get(std::move(slow));
  EXPECT_EQ(changed.count(), 0) << "the overtaken answer is not applied";
  EXPECT_EQ(vm.historyRange(), PerfRange::all);
  ASSERT_EQ(vm.history().size(), shown.size());
  EXPECT_EQ(vm.history().front().at, shown.front().at);
  EXPECT_FALSE(vm.loading());
  // The slow answer did arrive: the month's history was asked for.
  EXPECT_EQ(standin_->count("/v8/finance/chart/VOLV-B.ST"), 3u);
}

TEST_F(PerformanceViewModelTest, LoadingFromTheStartOfAReloadUntilTheNewestEnds) {
  device_->trade(main_, "VOLV-B.ST", 10, 100, "SEK", "2023-06-01T09:00:00Z");
  device_->trade(main_, "ERIC-B.ST", 10, 100, "SEK", "2023-06-01T09:00:00Z");
  get(portfolio_->refresh());
  vm_ = std::make_unique<PerformanceViewModel>(portfolio_.get(), device_->market);
  EXPECT_TRUE(vm_->loading()) << "the first histories are on their way";
  EXPECT_TRUE(vm_->history().empty());
  settle();
  EXPECT_FALSE(vm_->loading());
  ASSERT_EQ(vm_->historyRange(), PerfRange::y1);
  const std::size_t yearPoints = vm_->history().size();

  auto month = vm_->setRange(PerfRange::m1);
  EXPECT_TRUE(vm_->loading());
  EXPECT_EQ(vm_->historyRange(), PerfRange::y1) << "the year stays until the month has arrived";
  EXPECT_EQ(vm_->history().size(), yearPoints);
  get(std::move(month));
  EXPECT_FALSE(vm_->loading());
  EXPECT_EQ(vm_->historyRange(), PerfRange::m1);
  EXPECT_LT(vm_->history().size(), yearPoints);
}

// A history that cannot be fetched ends that reload: the failure is reported and the previous
// history and gain stay until a later reload succeeds.
TEST_F(PerformanceViewModelTest, AHistoryThatCannotBeFetchedIsReportedAndTheLastOneStays) {
  device_->trade(main_, "VOLV-B.ST", 10, 100, "SEK", "2023-06-01T09:00:00Z");
  device_->trade(main_, "ERIC-B.ST", 10, 100, "SEK", "2023-06-01T09:00:00Z");
  PerformanceViewModel& vm = start();
  ASSERT_EQ(vm.historyRange(), PerfRange::y1);
  const ValueHistory year = vm.history();
  const double yearGain = vm.periodGain();

  standin_->fault({{"path", "/v8/finance/chart/ERIC-B.ST"}, {"status", 500}, {"times", -1}});
  get(vm.setRange(PerfRange::m1));
  EXPECT_EQ(vm.failedTicker(), "ERIC-B.ST");
  EXPECT_FALSE(vm.loading());
  EXPECT_EQ(vm.range(), PerfRange::m1);
  EXPECT_EQ(vm.historyRange(), PerfRange::y1);
  EXPECT_EQ(vm.history().size(), year.size());
  EXPECT_DOUBLE_EQ(vm.periodGain(), yearGain);

  standin_->clearFaults();
  get(vm.reload());
  EXPECT_FALSE(vm.failedTicker());
  EXPECT_EQ(vm.historyRange(), PerfRange::m1);
  EXPECT_NE(vm.history().size(), year.size());
}

TEST_F(PerformanceViewModelTest, AFailureBeforeAnyHistoryLeavesItEmptyAndSaysWhich) {
  device_->trade(main_, "ZZZGONE", 10, 100, "SEK", "2023-06-01T09:00:00Z");
  PerformanceViewModel& vm = start();
  EXPECT_EQ(vm.failedTicker(), "ZZZGONE");
  EXPECT_FALSE(vm.historyRange());
  EXPECT_TRUE(vm.history().empty());
  EXPECT_FALSE(vm.loading());
}

TEST_F(PerformanceViewModelTest, DisposedItNoLongerFollowsThePortfolio) {
  PerformanceViewModel& vm = start();
  vm.dispose();
  device_->trade(main_, "VOLV-B.ST", 10, 100, "SEK", "2023-06-01T09:00:00Z");
  EXPECT_TRUE(vm.empty());
  EXPECT_EQ(vm.reloadsRunning(), 0);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
