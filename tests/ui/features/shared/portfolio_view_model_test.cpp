// The shared portfolio view model over a real database and a quote-standin: figures after trades,
// exchange rates, selection across restarts, failing quotes, and the records its operations write.

#include "ui/features/shared/view_models/portfolio_view_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <chrono>

#include "tests/ui/features/home/home_fixture.h"
#include "ui/core/format.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::get;
using testing::run;

// Long enough that the timer never fires inside a test.
constexpr std::chrono::milliseconds kNoTimer = std::chrono::hours(1);

class PortfolioViewModelTest : public testing::HomeTest {
 protected:
  // Each call builds a fresh view model over the same device, so a test can make one after seeding
  // trades or after a reopen and see only what it derives from stored state.
  std::unique_ptr<PortfolioViewModel> makeViewModel() {
    return std::make_unique<PortfolioViewModel>(device_->market, *device_->prefs, *device_->records,
                                                device_->clock, nullptr, kNoTimer);
  }
};

TEST_F(PortfolioViewModelTest, FiguresFollowTradesQuotesAndRates) {
  auto vm = makeViewModel();
  // A new device has no portfolio, so figures and selection are both empty until ensurePortfolio
  // runs.
  EXPECT_FALSE(vm->figures()) << "no portfolio: no figures";
  EXPECT_FALSE(vm->selectedId());

  // With nothing selected, ensurePortfolio creates a portfolio named Main, selects it and stores
  // its id. The second call returns that id without creating another, which the portfolio count of
  // one confirms.
  const std::string id = run(vm->ensurePortfolio()).get();
  EXPECT_EQ(vm->selectedId(), id);
  EXPECT_EQ(vm->selectedName(), "Main");
  EXPECT_EQ(device_->prefs->get("selected_portfolio"), id);
  EXPECT_EQ(run(vm->ensurePortfolio()).get(), id) << "a selected portfolio is kept";
  EXPECT_EQ(device_->records->state().portfolios().size(), 1u);

  // Volvo is bought 10 at 250 and then 4 are sold at 300. That leaves 6 shares at an average cost
  // of 250 and realizes (300 - 250) * 4 = 200. The Apple trade is in USD, so its reference value
  // needs the USD to SEK rate.
  device_->trade(id, "VOLV-B.ST", 10, 250, "SEK", "2024-03-01T09:30:00Z");
  device_->trade(id, "VOLV-B.ST", -4, 300, "SEK", "2024-03-04T09:30:00Z");
  device_->trade(id, "AAPL", 5, 170, "USD", "2024-03-02T15:30:00Z");
  ASSERT_TRUE(vm->figures());
  EXPECT_EQ(vm->figures()->holdings.size(), 2u) << "records recompute at once, before any price";

  // Several refreshes asked at once all finish, the later ones after the earlier.
  auto first = vm->refresh();
  auto second = vm->refresh();
  get(vm->refresh());
  EXPECT_TRUE(first.isReady());
  EXPECT_TRUE(second.isReady());

  // A refresh prices the index symbols in kIndexSymbols as well as the held tickers.
  for (const char* index : PortfolioViewModel::kIndexSymbols) EXPECT_TRUE(vm->quote(index)) << index;
  const auto volvoQuote = vm->quote("VOLV-B.ST");
  const auto appleQuote = vm->quote("AAPL");
  ASSERT_TRUE(volvoQuote && appleQuote);

  const auto volvo = vm->holding("VOLV-B.ST");
  ASSERT_TRUE(volvo);
  EXPECT_DOUBLE_EQ(volvo->shares(), 6);
  EXPECT_DOUBLE_EQ(volvo->avgCost(), 250);
  EXPECT_EQ(volvo->price, volvoQuote->price);
  // A SEK holding valued in SEK needs no conversion, so its fx is exactly 1.
  EXPECT_DOUBLE_EQ(volvo->fx, 1);

  // The bound of 5 only shows that a fetched rate replaced the default of 1.
  const double usdSek = vm->fx("USD", "SEK");
  EXPECT_GT(usdSek, 5) << "the rate was fetched";
  // One fetch stores both directions of the pair, keyed as FROM>TO.
  EXPECT_TRUE(vm->rates().contains("USD>SEK"));
  EXPECT_TRUE(vm->rates().contains("SEK>USD"));
  const auto apple = vm->holding("AAPL");
  ASSERT_TRUE(apple);
  // valueRef is the native value converted to the reference currency: 5 shares times the Apple
  // price times the USD to SEK rate.
  EXPECT_NEAR(apple->valueRef(), 5 * appleQuote->price * usdSek, 1e-6);
  EXPECT_NEAR(vm->figures()->value(), volvo->valueRef() + apple->valueRef(), 1e-6);

  EXPECT_EQ(vm->tickers(), (std::set<std::string>{"AAPL", "VOLV-B.ST"}));
  // The buy of 10 comes first. The sale row carries the realized gain of 200 traced above.
  const auto rows = vm->tradeRowsFor("VOLV-B.ST");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_DOUBLE_EQ(rows[0].shares, 10);
  EXPECT_DOUBLE_EQ(rows[1].realized.value_or(0), 200);
  EXPECT_TRUE(vm->tradeRowsFor("MSFT").empty());
  EXPECT_EQ(vm->currencyOf("AAPL"), "USD");
  // currencyOf prefers a trade's currency and falls back to the quote's. It is empty for a ticker
  // that was neither traded nor quoted.
  EXPECT_EQ(vm->currencyOf("^GSPC"), vm->quote("^GSPC")->currency) << "no trade: the quote's currency";
  EXPECT_FALSE(vm->currencyOf("NEVER.ST"));
}

// Until a rate arrives an amount counts one for one; the next fetch asks again and uses it.
TEST_F(PortfolioViewModelTest, AMissingRateCountsAsOneUntilItArrives) {
  const std::string id = device_->portfolio("Main");
  device_->trade(id, "AAPL", 5, 170, "USD");
  // Only the USDSEK rate path answers 503. The Apple quote itself still arrives, so the holding
  // has a price but no rate.
  standin_->fault({{"path", "/v8/finance/chart/USDSEK"}, {"status", 503}, {"times", -1}});
  auto vm = makeViewModel();
  get(vm->refresh());
  auto apple = vm->holding("AAPL");
  ASSERT_TRUE(apple && apple->price);
  EXPECT_FALSE(vm->rates().contains("USD>SEK"));
  // With no stored rate, fx returns 1, so valueRef equals the native value: the USD amount is
  // counted as SEK.
  EXPECT_DOUBLE_EQ(vm->fx("USD", "SEK"), 1);
  EXPECT_DOUBLE_EQ(apple->valueRef(), apple->value());

  standin_->clearFaults();
  get(vm->refresh());
  apple = vm->holding("AAPL");
  ASSERT_TRUE(apple);
  // No rate was stored, so the next refresh asks for it again, and valueRef now applies it.
  EXPECT_GT(vm->fx("USD", "SEK"), 5);
  EXPECT_NEAR(apple->valueRef(), apple->value() * vm->fx("USD", "SEK"), 1e-6);
}

TEST_F(PortfolioViewModelTest, SelectionSurvivesARestartAndFallsBackFromADeletedPortfolio) {
  const std::string a = device_->portfolio("Long term");
  const std::string b = device_->portfolio("Trading");
  {
    auto vm = makeViewModel();
    // With no stored selection, the first portfolio in creation order is chosen.
    EXPECT_EQ(vm->selectedId(), a) << "nothing stored: the first";
    EXPECT_FALSE(device_->prefs->get("selected_portfolio")) << "falling back writes nothing";
    // The spy is attached before select so that it counts the emissions select causes.
    QSignalSpy changed(vm.get(), &PortfolioViewModel::changed);
    get(vm->select(b));
    EXPECT_EQ(vm->selectedId(), b);
    EXPECT_GE(changed.count(), 1);
  }
  // After the reopen, the new view model restores the selection from the stored preference.
  device_->reopen();
  auto vm = makeViewModel();
  EXPECT_EQ(vm->selectedId(), b);
  // Portfolios are listed in creation order.
  ASSERT_EQ(vm->portfolios().size(), 2u);
  EXPECT_EQ(vm->portfolios()[0].name, "Long term");
  EXPECT_EQ(vm->portfolios()[1].name, "Trading");

  // Deleting the selected portfolio falls back to the first remaining one. The stored preference
  // is left pointing at the deleted id.
  vm->deletePortfolio(b);
  EXPECT_EQ(vm->selectedId(), a);
  EXPECT_EQ(vm->portfolios().size(), 1u);
  EXPECT_EQ(device_->prefs->get("selected_portfolio"), b) << "the old id stays until the user selects";

  // Removing the last portfolio leaves no selection, no figures and no name.
  vm->deletePortfolio(a);
  EXPECT_FALSE(vm->selectedId());
  EXPECT_FALSE(vm->figures());
  EXPECT_FALSE(vm->selectedName());
}

// Switching portfolio fetches the new one's prices at once instead of showing its holdings at
// cost until the next periodic refresh (an hour away here).
TEST_F(PortfolioViewModelTest, SelectingAPortfolioFetchesItsPricesAtOnce) {
  const std::string a = device_->portfolio("Swedish");
  const std::string b = device_->portfolio("American");
  device_->trade(a, "VOLV-B.ST", 10, 250, "SEK");
  device_->trade(b, "AAPL", 3, 170, "USD");
  auto vm = makeViewModel();
  get(vm->refresh());
  ASSERT_TRUE(vm->quote("VOLV-B.ST"));
  // A refresh asks only for the tickers of the selected portfolio, so the other portfolio's Apple
  // stays unpriced.
  ASSERT_FALSE(vm->quote("AAPL")) << "only the selected portfolio's tickers are priced";

  QSignalSpy refreshed(vm.get(), &PortfolioViewModel::refreshed);
  get(vm->select(b));
  // select finishes before its follow-up fetch, so the holding first appears at cost with no
  // price.
  const auto atCost = vm->holding("AAPL");
  ASSERT_TRUE(atCost);
  EXPECT_FALSE(atCost->price) << "selecting does not wait for the network";
  // The fetch may already have emitted refreshed by the time of this check, so the test waits only
  // when it has not, for at most 10 seconds.
  if (refreshed.isEmpty()) {
    ASSERT_TRUE(refreshed.wait(10'000)) << "no fetch followed the selection";
  }
  const auto priced = vm->holding("AAPL");
  ASSERT_TRUE(priced && priced->price);
  EXPECT_EQ(priced->price, vm->quote("AAPL")->price);
  EXPECT_GT(vm->fx("USD", "SEK"), 5) << "and the rate its currency needs";
}

// While the service fails, the last prices stay and say how old they are; a quote
// exactly 180 seconds old is still fresh.
TEST_F(PortfolioViewModelTest, FailingQuotesKeepTheLastPricesAndMarkThemStale) {
  const std::string id = device_->portfolio("Main");
  device_->trade(id, "VOLV-B.ST", 10, 250, "SEK");
  auto vm = makeViewModel();
  get(vm->refresh());
  const auto before = vm->quote("VOLV-B.ST");
  ASSERT_TRUE(before);

  // At exactly 180 seconds the quote still counts as fresh.
  device_->clock.advance(180 * 1000);
  EXPECT_FALSE(vm->staleSince(device_->clock.now()));

  device_->clock.advance(10 * 60 * 1000);
  // Faults on the /v7/ and /v8/ prefixes make every quote request fail, ten minutes after the last
  // good fetch.
  standin_->fault({{"path", "/v7/"}, {"status", 503}, {"times", -1}});
  standin_->fault({{"path", "/v8/"}, {"status", 503}, {"times", -1}});
  get(vm->refresh());
  const auto after = vm->quote("VOLV-B.ST");
  ASSERT_TRUE(after);
  // A failed refresh keeps the cached quote, and the holding keeps its price.
  EXPECT_EQ(after->price, before->price);
  EXPECT_EQ(vm->holding("VOLV-B.ST")->price, before->price);
  // staleSince reports the fetchedAt of the kept quote, so the view can say how old it is.
  EXPECT_EQ(vm->staleSince(device_->clock.now()), before->fetchedAt);

  standin_->clearFaults();
  get(vm->refresh());
  // One successful refresh clears the stale mark.
  EXPECT_FALSE(vm->staleSince(device_->clock.now()));
}

TEST_F(PortfolioViewModelTest, MovingHoldingsVoidsAndAddsTheirTrades) {
  const std::string from = device_->portfolio("From");
  const std::string to = device_->portfolio("To");
  // The Volvo trades are entered out of time order: 10 shares on March 4 first, then 2 shares on
  // March 1. The copies should therefore list 2 before 10.
  device_->trade(from, "VOLV-B.ST", 10, 250, "SEK", "2024-03-04T09:30:00Z");
  device_->trade(from, "VOLV-B.ST", 2, 260.5, "SEK", "2024-03-01T09:30:00Z");
  device_->trade(from, "AAPL", 5, 170, "USD");
  auto vm = makeViewModel();
  ASSERT_EQ(vm->selectedId(), from);
  // The count reads the trades in the record state. Moving two trades raises it by exactly two.
  const auto appended = [&] { return device_->records->state().trades().size(); };
  const std::size_t trades = appended();

  // A move into the portfolio the trades already belong to moves nothing and writes nothing.
  EXPECT_EQ(run(vm->moveHoldings({"VOLV-B.ST"}, from)).get(), 0) << "to the same portfolio";
  EXPECT_EQ(appended(), trades);

  // The result counts moved tickers. NOPE.ST has no trades and is skipped, so only VOLV-B.ST
  // counts, giving 1.
  EXPECT_EQ(run(vm->moveHoldings({"NOPE.ST", "VOLV-B.ST"}, to)).get(), 1)
      << "a ticker without trades is skipped";
  EXPECT_EQ(appended(), trades + 2);
  // The from portfolio is still selected and no longer holds Volvo. Apple was not moved.
  EXPECT_FALSE(vm->holding("VOLV-B.ST"));
  EXPECT_TRUE(vm->holding("AAPL"));

  get(vm->select(to));
  const auto rows = vm->tradeRowsFor("VOLV-B.ST");
  ASSERT_EQ(rows.size(), 2u) << "the same trades, in time order";
  EXPECT_DOUBLE_EQ(rows[0].shares, 2);
  EXPECT_DOUBLE_EQ(rows[0].price, 260.5);
  EXPECT_DOUBLE_EQ(rows[1].shares, 10);
  // The two copies add up to 2 + 10 = 12 shares in the target portfolio.
  EXPECT_DOUBLE_EQ(vm->holding("VOLV-B.ST")->shares(), 12);
  // Each trade's void comes right before its copy, which restates the trade as it was stored.
  SQLite::Statement last(device_->db->db(), "SELECT kind, body FROM records ORDER BY pos DESC LIMIT 2");
  ASSERT_TRUE(last.executeStep());
  // The newest record is the copy of the March 4 trade, copied last. It carries the target
  // portfolio id, and its numbers are written with a decimal point.
  EXPECT_EQ(Json::parse(last.getColumn(1).getString())["payload"].dump(),
            R"({"portfolio_id":")" + to +
                R"(","ticker":"VOLV-B.ST","shares":10.0,"price_native":250.0,"native_currency":"SEK",)"
                R"("entered_price":250.0,"entered_currency":"SEK","trade_time":"2024-03-04T09:30:00Z",)"
                R"("broker":"","price_source":"typed"})");
  ASSERT_TRUE(last.executeStep());
  EXPECT_EQ(last.getColumn(0).getString(), "trade.void");
}

TEST_F(PortfolioViewModelTest, AMoveWhoseCopyIsRefusedLeavesTheTradeWhereItWas) {
  const std::string from = device_->portfolio("From");
  device_->trade(from, "AAPL", 5, 170, "USD");
  auto vm = makeViewModel();
  // Records not yet sent are counted before the move, so any record the failed move wrote would
  // show up.
  const std::int64_t records = device_->records->pendingCount();
  // A copy into an unknown portfolio is rejected with RecordRejected, and the void that would
  // precede it is not kept either.
  EXPECT_THROW(run(vm->moveHoldings({"AAPL"}, "not-a-portfolio")).get(), RecordRejected);
  EXPECT_EQ(device_->records->pendingCount(), records) << "not even the void";
  ASSERT_TRUE(vm->holding("AAPL"));
  EXPECT_DOUBLE_EQ(vm->holding("AAPL")->shares(), 5);
  // And the view model follows the log again.
  device_->trade(from, "AAPL", 1, 170, "USD");
  // A trade added after the failure still reaches the view model: 5 + 1 = 6 shares.
  EXPECT_DOUBLE_EQ(vm->holding("AAPL")->shares(), 6);
}

TEST_F(PortfolioViewModelTest, DeductionOperationsClampWhatTheyStore) {
  auto vm = makeViewModel();
  // Deduction records carry the portfolio id, so a portfolio must exist first.
  const std::string id = run(vm->ensurePortfolio()).get();
  // Global deductions start off.
  EXPECT_FALSE(vm->globalDeductions());
  vm->setGlobalDeductions(true);
  EXPECT_TRUE(vm->globalDeductions());

  struct Step {
    std::optional<std::string> ticker;
    std::string pool;
    double fixedChange;
    double pctChange;
    PoolAmounts expected;
  };
  // Each expected pair is fixed, then percent. Step one adds 100 fixed and 150 percent; the
  // percent is clamped to 100. Step two takes 100 - 500 = -400, clamped to 0, and 100 - 20 = 80.
  // Step three clamps 2e9 to 999999999 in the after pool. Step four opens a Volvo pool of its own.
  const std::vector<Step> steps = {
      {std::nullopt, "before", 100, 150, {100, 100}},
      {std::nullopt, "before", -500, -20, {0, 80}},
      {std::nullopt, "after", 2e9, 0, {999999999, 0}},
      {"VOLV-B.ST", "before", 49.5, 2.5, {49.5, 2.5}},
  };
  for (const Step& s : steps) {
    vm->adjustPool(s.ticker, s.pool, s.fixedChange, s.pctChange);
    EXPECT_EQ(vm->pool(s.ticker, s.pool), s.expected) << s.pool << " " << s.ticker.value_or("*");
  }
  // The ticker's adjustment left the global before pool at {0, 80}.
  EXPECT_EQ(vm->pool(std::nullopt, "before"), (PoolAmounts{0, 80})) << "the ticker's pool is its own";
  const auto lastPayload = [&] {
    SQLite::Statement last(device_->db->db(), "SELECT body FROM records ORDER BY pos DESC LIMIT 1");
    last.executeStep();
    return Json::parse(last.getColumn(0).getString())["payload"].dump();
  };
  // A ticker pool's payload names its ticker, pool, percent and fixed amount.
  EXPECT_EQ(lastPayload(), R"({"portfolio_id":")" + id +
                               R"(","ticker":"VOLV-B.ST","pool":"before","pct":2.5,"fixed":49.5})");

  // setTaxPct clamps to the range 0 to 100: 130 becomes 100 and -3 becomes 0.
  vm->setTaxPct(130);
  EXPECT_DOUBLE_EQ(vm->taxPct(), 100);
  vm->setTaxPct(-3);
  EXPECT_DOUBLE_EQ(vm->taxPct(), 0);
  vm->setTaxPct(30);
  EXPECT_DOUBLE_EQ(vm->taxPct(), 30);
  // A tax change is written as a pool named tax with no ticker, and the figures pick it up.
  EXPECT_EQ(lastPayload(), R"({"portfolio_id":")" + id + R"(","pool":"tax","pct":30.0})");
  EXPECT_DOUBLE_EQ(vm->figures()->taxPct, 30);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
