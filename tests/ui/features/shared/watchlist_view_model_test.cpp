// The watchlist's view model over a real database and a real quote-standin: rows in tracked order
// with the kind filter, tickers tracked by a buy without being asked, untrack and undo, stars,
// the payload every track writes, and prices that cannot be fetched.

#include "ui/features/shared/view_models/watchlist_view_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "data/repositories/record_repository.h"
#include "domain/record_builders.h"
#include "l10n/language.h"
#include "tests/ui/features/log_trade/log_trade_env.h"
#include "tests/ui/features/log_trade/trade_fixture.h"
#include "ui/core/format.h"
#include "ui/features/log_trade/view_models/log_trade_view_model.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::get;
using testing::run;
using testing::TradeLedger;

std::vector<std::string> tickersOf(const std::vector<WatchRow>& rows) {
  std::vector<std::string> out;
  for (const WatchRow& r : rows) out.push_back(r.ticker);
  return out;
}

// Returns a pointer into the current state, or null when the ticker is not tracked. Read it before
// any further record changes the state.
const TrackedTicker* tracked(const WatchlistViewModel& vm, const std::string& ticker) {
  return vm.state().tracked().find(ticker);
}

class WatchlistModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::sharedStandin().clearFaults();
    Language::instance().setPreference(QStringLiteral("en"));
    ledger = std::make_unique<TradeLedger>(testing::sharedStandin());
    watch = std::make_unique<WatchlistViewModel>(ledger->market, *ledger->records, ledger->clock);
  }
  // A refresh is awaited before the view model is destroyed.
  void TearDown() override {
    get(watch->refresh());
    watch.reset();
  }

  std::unique_ptr<TradeLedger> ledger;
  std::unique_ptr<WatchlistViewModel> watch;
};

TEST_F(WatchlistModelTest, TrackedTickersAreRowsInTrackedOrderWithDescriptionAndPrice) {
  get(watch->track("ERIC-B.ST"));
  get(watch->track("VOLV-B.ST"));
  get(watch->track("ERIC-B.ST"));  // already tracked: nothing new
  // Tracking a ticker that is already tracked writes nothing, so three calls leave two records.
  EXPECT_EQ(ledger->recordCount(), 2);
  get(watch->refresh());

  const auto rows = watch->rows();
  // Rows follow the order in which tickers were first tracked.
  ASSERT_EQ(tickersOf(rows), (std::vector<std::string>{"ERIC-B.ST", "VOLV-B.ST"}));
  const WatchRow& volvo = rows[1];
  ASSERT_TRUE(volvo.instrument.has_value());
  EXPECT_EQ(volvo.instrument->name, "AB Volvo (publ)");
  ASSERT_TRUE(volvo.quote.has_value());
  EXPECT_GT(volvo.quote->price, 0);
  // No trade holds Volvo, so the row is not owned, and nothing pinned it.
  EXPECT_FALSE(volvo.owned);
  EXPECT_FALSE(volvo.pinned);
  EXPECT_FALSE(watch->pricesUnavailable());
  // The track waited for the description, so the record carries its name, currency and exchange.
  const TrackedTicker* entry = tracked(*watch, "VOLV-B.ST");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->name, "AB Volvo (publ)");
  EXPECT_EQ(entry->currency, "SEK");
  EXPECT_FALSE(entry->exchange.empty());
  // The market tiles' symbols are priced with the tracked tickers.
  for (const char* symbol : WatchlistViewModel::kMarketSymbols) {
    EXPECT_TRUE(watch->quote(symbol).has_value()) << symbol;
  }
}

TEST_F(WatchlistModelTest, KindFilterKeepsOnlyDescribedTickersOfThatKind) {
  get(watch->track("VOLV-B.ST"));
  get(watch->track("^OMX"));
  // The stand-in knows nothing of this one: it is tracked without a description.
  get(watch->track("ZZZQ"));
  // A lookup that fails still tracks the ticker, just without a description.
  ASSERT_TRUE(watch->isTracked("ZZZQ"));
  EXPECT_FALSE(watch->instrument("ZZZQ").has_value());

  struct Case {
    std::optional<AssetKind> kind;
    std::vector<std::string> shown;
  };
  // With no filter, every tracked ticker is shown, including the undescribed one. Any kind filter
  // needs a description, so ZZZQ drops out. No tracked ticker is a fund, so that case is empty.
  const std::vector<Case> cases = {
      {std::nullopt, {"VOLV-B.ST", "^OMX", "ZZZQ"}},
      {AssetKind::stock, {"VOLV-B.ST"}},
      {AssetKind::marketIndex, {"^OMX"}},
      {AssetKind::fund, {}},
  };
  for (const Case& c : cases) {
    watch->showKind(c.kind);
    EXPECT_EQ(watch->kind(), c.kind);
    EXPECT_EQ(tickersOf(watch->rows()), c.shown)
        << (c.kind ? std::string(assetKindName(*c.kind)) : std::string("all"));
  }
}

TEST_F(WatchlistModelTest, UnknownTickerIsTrackedWithEmptyNameAndSek) {
  get(watch->track("ZZZQ"));
  const TrackedTicker* entry = tracked(*watch, "ZZZQ");
  ASSERT_NE(entry, nullptr);
  // Without a description, name and exchange stay empty and the currency falls back to SEK.
  EXPECT_EQ(entry->name, "");
  EXPECT_EQ(entry->exchange, "");
  EXPECT_EQ(entry->currency, "SEK");
}

TEST_F(WatchlistModelTest, BuyingThroughTheTradeEntryTracksTheStockWithItsCurrency) {
  ledger->makePortfolio();
  LogTradeViewModel trade(ledger->services());
  get(trade.pick(LogTradeViewModel::substituteInstrument("AAPL", "USD")));
  // Picking the instrument alone tracks nothing. Tracking comes from the saved trade.
  EXPECT_FALSE(watch->isTracked("AAPL"));
  // The saved trade's record tracks AAPL with the trade's currency, and the row shows it as owned.
  ASSERT_TRUE(run(trade.save({}, 150.0, 2.0)).get());

  const TrackedTicker* entry = tracked(*watch, "AAPL");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->currency, "USD");
  const auto rows = watch->rows();
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_TRUE(rows[0].owned);
}

TEST_F(WatchlistModelTest, UntrackedHoldingStaysUntrackedUntilBoughtAgain) {
  const std::string main = ledger->makePortfolio();
  ledger->addTrade(main, "VOLV-B.ST", 10, 100, "2024-01-02T09:00:00.000Z");
  // Adding a trade of an untracked ticker tracks it.
  ASSERT_TRUE(watch->isTracked("VOLV-B.ST"));

  // The returned TickerTrack holds the entry as it was, which retrack restores.
  const TickerTrack undo = watch->untrack("VOLV-B.ST");
  EXPECT_FALSE(watch->isTracked("VOLV-B.ST"));
  // Another record notification must not bring it back.
  ledger->addTrade(main, "VOLV-B.ST", -2, 110, "2024-01-03T09:00:00.000Z");
  // A sale of an untracked holding keeps it untracked.
  EXPECT_FALSE(watch->isTracked("VOLV-B.ST"));

  // Undo restores the entry as it was.
  watch->retrack(undo);
  ASSERT_NE(tracked(*watch, "VOLV-B.ST"), nullptr);
  EXPECT_EQ(tracked(*watch, "VOLV-B.ST")->currency, undo.currency);

  watch->untrack("VOLV-B.ST");
  // A buy of an untracked holding tracks it again.
  ledger->addTrade(main, "VOLV-B.ST", 1, 120, "2024-01-04T09:00:00.000Z");
  EXPECT_TRUE(watch->isTracked("VOLV-B.ST"));
}

TEST_F(WatchlistModelTest, VoidedTradesDoNotTrack) {
  const std::string main = ledger->makePortfolio();
  // Untracked and voided in one go, before any buy could track it.
  const std::string id = newId(ledger->clock.instant());
  // The trade and its void arrive in one batch, so no live trade remains and nothing is tracked.
  ledger->records->appendAll(
      {testing::typedTrade(id, main, "SAND.ST", 5, 200, "SEK", "2024-01-02T09:00:00.000Z"), tradeVoid(id)});
  EXPECT_FALSE(watch->isTracked("SAND.ST"));
}

// Tickers owned in one batch are tracked in the order of their first trade not voided, anywhere, and
// with that trade's currency.
TEST_F(WatchlistModelTest, OwnedTickersAreTrackedInTheOrderAndCurrencyOfTheirFirstLiveTrade) {
  // BBB's first trade, on January 2, is voided by the last record in the batch. Its first live
  // trade is therefore January 4 in EUR. AAA's is January 3 in SEK in the other portfolio, and
  // CCC's is January 6 in NOK. That gives the order AAA, BBB, CCC.
  const std::string main = ledger->makePortfolio();
  const std::string other = ledger->makePortfolio("Other");
  const auto id = [this] { return newId(ledger->clock.instant()); };
  const std::string voided = id();
  ledger->records->appendAll({
      testing::typedTrade(voided, main, "BBB", 1, 10, "USD", "2024-01-02T09:00:00.000Z"),
      testing::typedTrade(id(), other, "AAA", 1, 10, "SEK", "2024-01-03T09:00:00.000Z"),
      testing::typedTrade(id(), main, "BBB", 1, 10, "EUR", "2024-01-04T09:00:00.000Z"),
      testing::typedTrade(id(), main, "AAA", 1, 10, "USD", "2024-01-05T09:00:00.000Z"),
      testing::typedTrade(id(), other, "CCC", 1, 10, "NOK", "2024-01-06T09:00:00.000Z"),
      tradeVoid(voided),
  });
  std::vector<std::pair<std::string, std::string>> got;
  // Tracked entries are iterated in their stored order.
  for (const auto& e : watch->state().tracked()) got.emplace_back(e.key(), e.value.currency);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"AAA", "SEK"}, {"BBB", "EUR"}, {"CCC", "NOK"}}));
}

TEST_F(WatchlistModelTest, StarTogglesAndATrackAgainLeavesItUnpinned) {
  get(watch->track("VOLV-B.ST"));
  // Each toggle writes a record that flips pinned.
  watch->togglePin("VOLV-B.ST");
  EXPECT_TRUE(tracked(*watch, "VOLV-B.ST")->pinned);
  EXPECT_TRUE(watch->rows().at(0).pinned);
  watch->togglePin("VOLV-B.ST");
  EXPECT_FALSE(tracked(*watch, "VOLV-B.ST")->pinned);

  // The ticker is pinned again here. setMoves then writes the tracked entry anew with pinned false
  // and alertOnMoves true.
  watch->togglePin("VOLV-B.ST");
  get(watch->setMoves("VOLV-B.ST", true));
  const TrackedTicker* entry = tracked(*watch, "VOLV-B.ST");
  EXPECT_FALSE(entry->pinned);
  EXPECT_TRUE(entry->alertOnMoves);
  EXPECT_EQ(entry->name, "AB Volvo (publ)");  // kept from the entry
  EXPECT_TRUE(watch->rows().at(0).alerts);

  // Starring what is not tracked writes nothing.
  const auto before = ledger->recordCount();
  // Starring only acts on tracked tickers.
  watch->togglePin("ERIC-B.ST");
  EXPECT_EQ(ledger->recordCount(), before);
}

TEST_F(WatchlistModelTest, RowAlertsFollowArmedPriceAlerts) {
  get(watch->track("VOLV-B.ST"));
  EXPECT_FALSE(watch->rows().at(0).alerts);
  // newPriceAlert returns the id of the stored alert. The row's alerts flag is set while an armed
  // alert exists for the ticker.
  const std::string alert = watch->newPriceAlert("VOLV-B.ST", true, "SEK", false, 1440, 300);
  EXPECT_TRUE(watch->rows().at(0).alerts);
  // Disarming clears the row flag, but the alert stays stored until clearAlert.
  watch->setArmed(alert, false);
  EXPECT_FALSE(watch->rows().at(0).alerts);
  const Alert* stored = watch->state().alerts().find(alert);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->condition, "above");
  EXPECT_DOUBLE_EQ(stored->price, 300);
  EXPECT_EQ(stored->repeat, "once");
  watch->clearAlert(alert);
  EXPECT_EQ(watch->state().alerts().find(alert), nullptr);
}

TEST_F(WatchlistModelTest, TrackAllCountsOnlyNewTickers) {
  get(watch->track("VOLV-B.ST"));
  // Three tickers are given and Volvo is already tracked, so two are new. New tickers are appended
  // in the order given.
  EXPECT_EQ(get(watch->trackAll({"VOLV-B.ST", "ERIC-B.ST", "SAND.ST"})), 2);
  EXPECT_EQ(tickersOf(watch->rows()), (std::vector<std::string>{"VOLV-B.ST", "ERIC-B.ST", "SAND.ST"}));
  EXPECT_EQ(get(watch->trackAll({"SAND.ST"})), 0);
}

TEST_F(WatchlistModelTest, SearchKeepsAtMostEightOfTheNewestAnswer) {
  QSignalSpy spy(watch.get(), &WatchlistViewModel::changed);
  get(watch->search(QStringLiteral("ab")));
  EXPECT_EQ(watch->query(), QStringLiteral("ab"));
  EXPECT_FALSE(watch->searchResults().empty());
  // Results are capped at kSearchLimit.
  EXPECT_LE(watch->searchResults().size(), WatchlistViewModel::kSearchLimit);
  EXPECT_GE(spy.count(), 1);
}

// A record change asks for prices only when it changes which tickers are priced: another trade of a
// tracked stock waits for the next periodic refresh, a newly tracked one is priced at once.
TEST_F(WatchlistModelTest, RecordChangesRefetchOnlyWhenThePricedTickersChange) {
  auto& standin = testing::sharedStandin();
  const std::string main = ledger->makePortfolio();
  ledger->addTrade(main, "VOLV-B.ST", 10, 100, "2024-01-02T09:00:00.000Z");
  get(watch->refresh());
  // Counts the spark requests whose symbols include ES=F, so requests made by the portfolio are
  // left out.
  auto watchlistAsks = [&] {
    // Only this view model prices the futures tile; the portfolio's own refresh does not.
    int asked = 0;
    for (const auto& r : standin.requests("/v7/finance/spark")) {
      if (testing::Standin::queryValue(r, "symbols").value_or("").find("ES=F") != std::string::npos) ++asked;
    }
    return asked;
  };
  // Ten minutes on, every cached price is too old to reuse, and clearing the log resets the count.
  ledger->clock.advance(10 * 60 * 1000);  // every cached price is stale now
  standin.clearLog();

  ledger->addTrade(main, "VOLV-B.ST", 5, 110, "2024-02-02T09:00:00.000Z");
  get(watch->refresh());
  // Another trade of an already tracked ticker starts no fetch, so the only ask is the explicit
  // refresh.
  EXPECT_EQ(watchlistAsks(), 1) << "only the explicit refresh asks";

  ledger->clock.advance(10 * 60 * 1000);
  standin.clearLog();
  // A newly tracked ticker changes the priced set. That starts one fetch by itself, without a call
  // to refresh.
  ledger->addTrade(main, "ERIC-B.ST", 5, 80, "2024-02-03T09:00:00.000Z");  // tracked automatically
  ASSERT_TRUE(watch->isTracked("ERIC-B.ST"));
  // QTRY runs the event loop and polls for up to 5 seconds until the fetch lands.
  QTRY_VERIFY_WITH_TIMEOUT(watch->quote("ERIC-B.ST").has_value(), 5000);
  EXPECT_EQ(watchlistAsks(), 1);
}

TEST(WatchlistOutOfReach, RowsHaveNoPriceAndSaySoInsteadOfZeros) {
  Language::instance().setPreference(QStringLiteral("en"));
  // closedPort gives a market with no reachable service, so every quote and lookup fails.
  TradeLedger ledger(testing::closedPort());
  WatchlistViewModel watch(ledger.market, *ledger.records, ledger.clock);
  // retrack writes the entry as given, without a lookup.
  watch.retrack(TickerTrack{.ticker = "VOLV-B.ST", .currency = "SEK"});
  get(watch.refresh());
  // The row has no quote rather than a zero price, and pricesUnavailable reports the failure.
  EXPECT_TRUE(watch.pricesUnavailable());
  const auto rows = watch.rows();
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_FALSE(rows[0].quote.has_value());
  // Tracking still works: the description never comes, the record is written all the same.
  get(watch.track("ERIC-B.ST"));
  ASSERT_TRUE(watch.isTracked("ERIC-B.ST"));
  // Without a description the tracked currency falls back to SEK.
  EXPECT_EQ(watch.state().tracked().find("ERIC-B.ST")->currency, "SEK");
}

TEST(WatchlistTexts, HeadlineAgeTruncatesToMinutesHoursDays) {
  Language::instance().setPreference(QStringLiteral("en"));
  const QDateTime now = testing::fixtureNow();
  struct Case {
    qint64 secondsAgo;
    const char* text;
  };
  // Ages truncate downwards: 3599 s is 59 min, 3600 s is 1 h, 86399 s is 23 h, 86400 s is 1 d, and
  // 3 days plus 7000 s is 3 d.
  const std::vector<Case> cases = {
      {0, "0 min ago"},       {59 * 60 + 59, "59 min ago"},
      {60 * 60, "1 h ago"},   {24 * 3600 - 1, "23 h ago"},
      {24 * 3600, "1 d ago"}, {3 * 24 * 3600 + 7000, "3 d ago"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(headlineAge(now.addSecs(-c.secondsAgo), now), QString::fromLatin1(c.text)) << c.secondsAgo;
  }
}

TEST(WatchlistTexts, CommodityNamesAndListTitles) {
  Language::instance().setPreference(QStringLiteral("sv"));
  EXPECT_EQ(commodityName("CL=F"), QStringLiteral("Råolja (WTI)"));
  EXPECT_EQ(commodityName("SI=F"), QStringLiteral("Silver"));
  // A ticker that is not a commodity has no commodity name.
  EXPECT_EQ(commodityName("VOLV-B.ST"), std::nullopt);
  EXPECT_EQ(listTitle("Commodities"), QStringLiteral("Råvaror"));
  EXPECT_EQ(listTitle("Indices"), QStringLiteral("Index"));
  // A list title that is not a known name passes through unchanged.
  EXPECT_EQ(listTitle("Nordic banks"), QStringLiteral("Nordic banks"));
  // The language is process-wide, so it is set back to English after the Swedish checks.
  Language::instance().setPreference(QStringLiteral("en"));
  EXPECT_EQ(commodityName("CL=F"), QStringLiteral("Crude oil (WTI)"));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
