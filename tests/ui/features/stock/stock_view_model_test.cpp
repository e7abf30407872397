// The stock window's view model over a real database and a real quote-standin: the cached quote
// before the network answers, an unknown symbol, range switches (highlighted at once, replaced on
// arrival, overtaken answers dropped, failures keeping the last series), tracking and stars, the
// position from the shared portfolio view model, and where trades are marked on the chart.

#include "ui/features/stock/view_models/stock_view_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "data/repositories/record_repository.h"
#include "l10n/language.h"
#include "tests/ui/features/log_trade/log_trade_env.h"
#include "tests/ui/features/log_trade/trade_fixture.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::get;
using testing::TradeLedger;

class StockModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin().clearFaults();
    Language::instance().setPreference(QStringLiteral("en"));
    ledger = std::make_unique<TradeLedger>(standin());
  }
  void TearDown() override {
    vm.reset();
    standin().clearFaults();
  }
  static testing::Standin& standin() { return testing::sharedStandin(); }

  // Replaces any earlier view model. The returned reference stays valid until the next open or
  // TearDown.
  StockViewModel& open(const std::string& ticker) {
    vm = std::make_unique<StockViewModel>(ticker, *ledger->records, *ledger->portfolio, *ledger->market,
                                          ledger->clock);
    return *vm;
  }

  std::unique_ptr<TradeLedger> ledger;
  std::unique_ptr<StockViewModel> vm;
};

TEST_F(StockModelTest, CachedQuoteShowsBeforeTheNetworkAnswers) {
  // An earlier visit left a description and a quote in the market data.
  ASSERT_TRUE(get(ledger->market->lookup("VOLV-B.ST")));
  // The lookup and quote calls fill the market's cache, as an earlier visit would have.
  const auto cached = get(ledger->market->quote("VOLV-B.ST"));
  ASSERT_TRUE(cached);
  // A minute on, the full quote is no longer fresh: the window must ask the network again.
  ledger->clock.advance(61 * 1000);
  standin().clearLog();

  StockViewModel& m = open("VOLV-B.ST");
  QSignalSpy spy(&m, &StockViewModel::changed);
  // load is started but not awaited. Its synchronous part already shows the cached quote and emits
  // changed once, but has no series.
  QCoro::Task<void> loading = m.load();
  // Nothing has been answered yet: the event loop has not run.
  EXPECT_TRUE(m.loaded());
  ASSERT_TRUE(m.quote());
  EXPECT_DOUBLE_EQ(m.quote()->price, cached->price);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_FALSE(m.series());

  get(std::move(loading));
  ASSERT_TRUE(m.series());
  EXPECT_GE(m.series()->points.size(), 2U);
  // The first series loaded is the one-month range.
  EXPECT_EQ(m.seriesRange(), PriceRange::m1);
  EXPECT_FALSE(m.seriesFailed());
  EXPECT_FALSE(m.news().empty());
  EXPECT_TRUE(m.report());
  EXPECT_FALSE(m.unavailable());
  // The chart and news were asked for, not the description again.
  EXPECT_EQ(standin().count("/v8/finance/chart/VOLV-B.ST"), 1U);
}

TEST_F(StockModelTest, UnknownSymbolIsUnavailableOnceLoaded) {
  StockViewModel& m = open("ZZZQ");
  QCoro::Task<void> loading = m.load();
  // With nothing cached, loaded stays false until the quote attempt ends. The unknown symbol is
  // then marked unavailable.
  EXPECT_FALSE(m.loaded()) << "nothing is cached: the body stays empty until the quote attempt ends";
  EXPECT_FALSE(m.unavailable());
  get(std::move(loading));
  EXPECT_TRUE(m.loaded());
  EXPECT_FALSE(m.quote());
  EXPECT_TRUE(m.unavailable());
  EXPECT_FALSE(m.shownInstrument());
  EXPECT_FALSE(m.series());
  EXPECT_EQ(m.symbol(), "ZZZQ");
}

TEST_F(StockModelTest, QuoteWithoutDescriptionShowsAStandInInstrument) {
  // A price stored by an earlier run for a symbol the quote service no longer knows.
  const qint64 anHourAgo = testing::fixtureNow().addSecs(-3600).toSecsSinceEpoch();
  // The cached quote is an hour old, with fetched_at stored in epoch seconds.
  ledger->db->db().exec(
      "INSERT INTO quote_cache (ticker, price, currency, change_pct, fetched_at) VALUES "
      "('ZZZOLD', 12.5, 'USD', 1.5, " +
      std::to_string(anHourAgo) + ")");
  // The portfolio view model is dropped before the reopen and rebuilt over the reopened records.
  ledger->portfolio.reset();
  ledger->reopen();
  ledger->portfolio =
      std::make_unique<PortfolioViewModel>(ledger->market, *ledger->prefs, *ledger->records, ledger->clock);
  StockViewModel& m = open("ZZZOLD");
  get(m.load());
  ASSERT_FALSE(m.instrument());
  ASSERT_TRUE(m.quote());
  EXPECT_DOUBLE_EQ(m.quote()->price, 12.5);
  EXPECT_FALSE(m.unavailable());
  // An hour-old quote is past the 180-second limit, so it is stale.
  EXPECT_TRUE(m.stale());
  const auto shown = m.shownInstrument();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->ticker, "ZZZOLD");
  EXPECT_EQ(shown->name, displaySymbol("ZZZOLD"));
  EXPECT_EQ(shown->kind, AssetKind::stock);
  EXPECT_EQ(shown->exchange, "");
  EXPECT_EQ(shown->currency, "USD");
  EXPECT_TRUE(shown->facts.empty());
  // No description: nothing to track, and the star writes nothing.
  const auto before = ledger->recordCount();
  m.toggleStar();
  m.addToWatchlist();
  EXPECT_EQ(ledger->recordCount(), before);
  EXPECT_FALSE(m.tracked());
}

TEST_F(StockModelTest, RangeHighlightsAtOnceAndTheSeriesReplacesOnArrival) {
  StockViewModel& m = open("VOLV-B.ST");
  get(m.load());
  ASSERT_TRUE(m.series());
  const Series month = *m.series();

  // setRange changes the selected range at once. The series and seriesRange change only when the
  // answer arrives.
  QCoro::Task<void> switching = m.setRange(PriceRange::y1);
  EXPECT_EQ(m.range(), PriceRange::y1);
  EXPECT_EQ(*m.series(), month) << "the old chart stays until the new one arrives";
  EXPECT_EQ(m.seriesRange(), PriceRange::m1);
  get(std::move(switching));
  EXPECT_EQ(m.seriesRange(), PriceRange::y1);
  ASSERT_TRUE(m.series());
  // A year reaches further back than a month and holds more points.
  EXPECT_GT(m.series()->points.size(), month.points.size());
  EXPECT_LT(m.series()->points.front().at, month.points.front().at);

  // rangeChange is the last close minus the first close, plus that difference as a percentage of
  // the first. For closes of 100 then 110 that gives (10, 10).
  const auto change = m.rangeChange();
  ASSERT_TRUE(change);
  const auto& pts = m.series()->points;
  EXPECT_DOUBLE_EQ(change->first, pts.back().close - pts.front().close);
  EXPECT_DOUBLE_EQ(change->second, (pts.back().close - pts.front().close) / pts.front().close * 100);
}

TEST_F(StockModelTest, OnlyTheNewestRangeAnswerIsKept) {
  StockViewModel& m = open("VOLV-B.ST");
  get(m.load());
  // The first switch's answer comes last.
  standin().fault({{"path", "/v8/finance/chart/VOLV-B.ST"}, {"delay_ms", 800}, {"times", 1}});
  // Only the y5 request is delayed by 800 ms, so the w1 answer arrives first. The late y5 answer
  // is then dropped because it no longer matches the newest range.
  QCoro::Task<void> slow = m.setRange(PriceRange::y5);
  QCoro::Task<void> fast = m.setRange(PriceRange::w1);
  get(std::move(fast));
  EXPECT_EQ(m.seriesRange(), PriceRange::w1);
  const Series week = *m.series();
  get(std::move(slow));
  EXPECT_EQ(m.range(), PriceRange::w1);
  EXPECT_EQ(m.seriesRange(), PriceRange::w1);
  // The dropped answer neither replaces the series nor counts as a failure.
  EXPECT_EQ(*m.series(), week);
  EXPECT_FALSE(m.seriesFailed());
}

TEST_F(StockModelTest, AFailingSeriesKeepsTheLastOneAndSaysSo) {
  StockViewModel& m = open("VOLV-B.ST");
  get(m.load());
  const Series month = *m.series();
  // Every chart request now answers 500.
  standin().fault({{"path", "/v8/finance/chart/"}, {"status", 500}, {"times", -1}});
  get(m.setRange(PriceRange::y5));
  EXPECT_EQ(m.range(), PriceRange::y5);
  EXPECT_TRUE(m.seriesFailed());
  ASSERT_TRUE(m.series());
  // The range shows y5, but the one-month series and its range are kept, with seriesFailed set.
  EXPECT_EQ(*m.series(), month);
  EXPECT_EQ(m.seriesRange(), PriceRange::m1);

  // Reachable again: the next switch clears the failure.
  standin().clearFaults();
  get(m.setRange(PriceRange::y5));
  // A successful switch replaces the series and clears the failure.
  EXPECT_FALSE(m.seriesFailed());
  EXPECT_EQ(m.seriesRange(), PriceRange::y5);
}

TEST_F(StockModelTest, StarOnAnUntrackedSymbolTracksThenPins) {
  StockViewModel& m = open("VOLV-B.ST");
  get(m.load());
  ASSERT_TRUE(m.instrument());
  EXPECT_FALSE(m.tracked());
  const auto before = ledger->recordCount();

  // A star on an untracked symbol writes two records: a track carrying the description's name,
  // currency and exchange, then a pin.
  m.toggleStar();
  EXPECT_EQ(ledger->recordCount(), before + 2);
  EXPECT_TRUE(m.tracked());
  EXPECT_TRUE(m.pinned());
  const TrackedTicker* entry = ledger->records->state().tracked().find("VOLV-B.ST");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->name, m.instrument()->name);
  EXPECT_EQ(entry->currency, "SEK");
  EXPECT_EQ(entry->exchange, m.instrument()->exchange);

  // A second star writes one record that unpins and leaves the ticker tracked.
  m.toggleStar();
  EXPECT_EQ(ledger->recordCount(), before + 3);
  EXPECT_TRUE(m.tracked());
  EXPECT_FALSE(m.pinned());
}

TEST_F(StockModelTest, AddToWatchlistTracksOnce) {
  StockViewModel& m = open("ERIC-B.ST");
  get(m.load());
  QSignalSpy spy(&m, &StockViewModel::changed);
  const auto before = ledger->recordCount();
  m.addToWatchlist();
  EXPECT_TRUE(m.tracked());
  EXPECT_FALSE(m.pinned());
  EXPECT_GE(spy.count(), 1);
  // A second add writes nothing, so one record is added in total.
  m.addToWatchlist();
  EXPECT_EQ(ledger->recordCount(), before + 1);
}

TEST_F(StockModelTest, PositionAndMarkersFollowThePortfolio) {
  const std::string main = ledger->makePortfolio();
  StockViewModel& m = open("VOLV-B.ST");
  get(m.load());
  EXPECT_FALSE(m.holding());
  EXPECT_TRUE(m.markers().empty());

  // Volvo is bought 10 at 200 and then 4 are sold at 230, leaving 6 shares. The Ericsson trade
  // appears in neither trades() nor the markers.
  ledger->addTrade(main, "VOLV-B.ST", 10, 200, "2024-02-20T09:00:00.000Z");
  ledger->addTrade(main, "VOLV-B.ST", -4, 230, "2024-03-05T09:00:00.000Z");
  ledger->addTrade(main, "ERIC-B.ST", 3, 60, "2024-03-05T09:00:00.000Z");
  ASSERT_TRUE(m.holding());
  EXPECT_DOUBLE_EQ(m.holding()->shares(), 6);
  ASSERT_EQ(m.trades().size(), 2U);
  // Each marker sits at its trade time and is true for a buy, false for a sale.
  const std::vector<ChartMarker> expected{
      {QDateTime::fromString(QStringLiteral("2024-02-20T09:00:00Z"), Qt::ISODate), true},
      {QDateTime::fromString(QStringLiteral("2024-03-05T09:00:00Z"), Qt::ISODate), false}};
  EXPECT_EQ(m.markers(), expected);
  EXPECT_EQ(m.refCurrency(), "SEK");

  // Disposed: the portfolio's changes are no longer passed on.
  m.dispose();
  // The spy is attached after dispose, so any emission from the next trade would count.
  QSignalSpy spy(&m, &StockViewModel::changed);
  ledger->addTrade(main, "VOLV-B.ST", 1, 210, "2024-03-06T09:00:00.000Z");
  EXPECT_EQ(spy.count(), 0);
}

TEST_F(StockModelTest, QuoteOlderThanThreeMinutesIsStale) {
  StockViewModel& m = open("VOLV-B.ST");
  get(m.load());
  ASSERT_TRUE(m.quote());
  EXPECT_FALSE(m.stale());
  // At exactly 180 seconds the quote is still fresh. One second more makes it stale.
  ledger->clock.advance(180 * 1000);
  EXPECT_FALSE(m.stale());
  ledger->clock.advance(1000);
  EXPECT_TRUE(m.stale());
}

QDateTime at(const char* iso) {
  return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

TEST(PlaceMarkers, TradesWithinTheSeriesSitOnTheNearestPoint) {
  // Eleven daily points from March 1st to 11th.
  Series series;
  // The points fall at 17:30 each day from March 1, and point i closes at 100 + i.
  for (int i = 0; i <= 10; ++i) series.points.push_back({at("2024-03-01T17:30:00Z").addDays(i), 100.0 + i});
  struct Case {
    const char* name;
    std::vector<ChartMarker> trades;
    PriceRange range;
    std::vector<PlacedMarker> placed;
  };
  // A trade outside the series places nothing. March 4 at 09:00 is 8.5 h from March 4's point and
  // 15.5 h from March 3's, so it lands on index 3. A one-day range places no markers. Several
  // trades keep their order, landing on indexes 1 and 10.
  const std::vector<Case> cases{
      {"before the first point", {{at("2024-02-28T09:00:00Z"), true}}, PriceRange::m1, {}},
      {"after the last point", {{at("2024-03-12T09:00:00Z"), true}}, PriceRange::m1, {}},
      {"on the first point", {{at("2024-03-01T17:30:00Z"), true}}, PriceRange::m1, {{0, true}}},
      {"nearest by time", {{at("2024-03-04T09:00:00Z"), false}}, PriceRange::m1, {{3, false}}},
      {"a day chart marks nothing", {{at("2024-03-04T09:00:00Z"), true}}, PriceRange::d1, {}},
      {"several in order",
       {{at("2024-03-02T17:30:00Z"), true}, {at("2024-03-11T17:30:00Z"), false}},
       PriceRange::y1,
       {{1, true}, {10, false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(placeMarkers(series, c.trades, c.range), c.placed) << c.name;
  // A series of one point places nothing, even for a trade on that point.
  Series single;
  single.points.push_back(series.points.front());
  EXPECT_TRUE(placeMarkers(single, {{at("2024-03-01T17:30:00Z"), true}}, PriceRange::m1).empty());
}

TEST(PriceRanges, LabelsAndDateFormatsFollowTheSpan) {
  Language::instance().setPreference(QStringLiteral("en"));
  const QDateTime t = at("2024-03-05T12:34:00Z");  // 13:34 in Stockholm
  struct Case {
    PriceRange range;
    const char* label;
    const char* date;
  };
  // One day shows the time. One week to three months show month and day. A year and longer show
  // month and two-digit year.
  const std::vector<Case> cases{
      {PriceRange::d1, "1D", "13:34"},    {PriceRange::w1, "1W", "Mar 5"},  {PriceRange::m1, "1M", "Mar 5"},
      {PriceRange::m3, "3M", "Mar 5"},    {PriceRange::y1, "1Y", "Mar 24"}, {PriceRange::y5, "5Y", "Mar 24"},
      {PriceRange::max, "Max", "Mar 24"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(priceRangeLabel(c.range), QString::fromLatin1(c.label));
    EXPECT_EQ(chartDateText(t, c.range), QString::fromLatin1(c.date)) << c.label;
  }
  // Swedish labels use V for weeks and Å for years. English is then restored for later tests.
  Language::instance().setPreference(QStringLiteral("sv"));
  EXPECT_EQ(priceRangeLabel(PriceRange::w1), QStringLiteral("1V"));
  EXPECT_EQ(priceRangeLabel(PriceRange::y1), QStringLiteral("1Å"));
  EXPECT_EQ(priceRangeLabel(PriceRange::y5), QStringLiteral("5Å"));
  Language::instance().setPreference(QStringLiteral("en"));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
