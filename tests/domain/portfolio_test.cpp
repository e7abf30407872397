#include "domain/portfolio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "ledger_records.h"

namespace vantory {
namespace {

using testing::kMain;
using testing::kOther;
using testing::rec;
using testing::uuid;

class PortfolioTest : public ::testing::Test {
 protected:
  PortfolioTest() {
    state.apply(rec(portfolioCreate(kMain, "Main")));
    state.apply(rec(portfolioCreate(kOther, "Other")));
  }

  void trade(double shares, double price, const std::string& ticker = "AAA",
             const std::string& currency = "USD", const std::string& portfolio = kMain) {
    const int id = ++nextId;
    char time[32];
    std::snprintf(time, sizeof time, "2025-01-%02dT10:00:00Z", id);
    state.apply(rec(tradeAdd(uuid(id), {.portfolioId = portfolio,
                                        .ticker = ticker,
                                        .shares = shares,
                                        .priceNative = price,
                                        .nativeCurrency = currency,
                                        .enteredPrice = price,
                                        .enteredCurrency = currency,
                                        .tradeTime = time,
                                        .priceSource = "typed",
                                        .broker = "Avanza",
                                        .order = KeyOrder::model})));
  }

  void deduction(const DeductionSet& d) { state.apply(rec(deductionSet(d))); }

  PortfolioFigures figures(const std::string& ref = "SEK") const {
    return computePortfolio(state, kMain, fx, quotes, ref);
  }

  AccountState state;
  Quotes quotes;
  // Rates against kronor; a pair without a rate converts at 1, as the caller's function does.
  std::map<std::string, double> toSek = {{"USD", 10}, {"SEK", 1}, {"EUR", 11}};
  FxRate fx = [this](std::string_view from, std::string_view to) {
    if (from == to) return 1.0;
    const auto f = toSek.find(std::string(from));
    const auto t = toSek.find(std::string(to));
    if (f == toSek.end() || t == toSek.end()) return 1.0;
    return f->second / t->second;
  };
  int nextId = 0;
};

TEST_F(PortfolioTest, HoldingInAForeignCurrency) {
  trade(10, 100);
  quotes["AAA"] = {120, 110};
  const auto f = figures();
  ASSERT_EQ(f.holdings.size(), 1u);
  const Holding& h = f.holdings[0];
  EXPECT_EQ(h.nativeCurrency, "USD");
  EXPECT_EQ(h.fx, 10);
  EXPECT_DOUBLE_EQ(h.value(), 1200);
  EXPECT_DOUBLE_EQ(h.gain(), 200);
  EXPECT_DOUBLE_EQ(h.returnPct(), 20);
  EXPECT_DOUBLE_EQ(h.dayPct().value(), (120.0 / 110 - 1) * 100);
  EXPECT_DOUBLE_EQ(f.value(), 12000);
  EXPECT_DOUBLE_EQ(f.cost(), 10000);
  EXPECT_DOUBLE_EQ(f.openGain(), 2000);
  EXPECT_DOUBLE_EQ(f.gain(), 2000);
  EXPECT_DOUBLE_EQ(f.day(), 1000);
  EXPECT_DOUBLE_EQ(f.dayPct(), 1000.0 / 11000 * 100);
  EXPECT_DOUBLE_EQ(f.effectiveValue(), 12000);
  EXPECT_EQ(f.refCurrency, "SEK");
  EXPECT_EQ(f.currencies(), std::vector<std::string>{"USD"});
}

TEST_F(PortfolioTest, WithoutAQuoteAHoldingIsValuedAtCost) {
  trade(10, 100);
  quotes["AAA"] = {std::nullopt, 90};
  const auto f = figures();
  const Holding& h = f.holdings.at(0);
  EXPECT_DOUBLE_EQ(h.value(), 1000);
  EXPECT_EQ(h.returnPct(), 0);
  EXPECT_EQ(h.day(), 0);
  EXPECT_FALSE(h.dayPct());
  EXPECT_DOUBLE_EQ(f.openGain(), 0);
  EXPECT_EQ(f.dayPct(), 0);
}

TEST_F(PortfolioTest, SoldOutTickersOnlyAddTheirRealisedGain) {
  trade(10, 100, "AAA");
  trade(-10, 150, "AAA");  // +500 USD
  trade(4, 50, "BBB", "SEK");
  trade(-1, 40, "BBB", "SEK");  // -10 SEK, still open
  quotes["BBB"] = {50, std::nullopt};
  const auto f = figures();
  ASSERT_EQ(f.holdings.size(), 1u);
  EXPECT_EQ(f.holdings[0].ticker, "BBB");
  EXPECT_DOUBLE_EQ(f.closedRealized, 5000);
  EXPECT_DOUBLE_EQ(f.realized(), 4990);
  EXPECT_DOUBLE_EQ(f.gain(), 150 - 150 + 4990);
}

TEST_F(PortfolioTest, OversoldTickersMakeNoHolding) {
  trade(-5, 100, "AAA");
  const auto f = figures();
  EXPECT_TRUE(f.holdings.empty());
  EXPECT_DOUBLE_EQ(f.closedRealized, 5000);
}

TEST_F(PortfolioTest, OnlyLiveTradesOfThisPortfolioCount) {
  trade(10, 100, "AAA");
  trade(5, 100, "AAA");
  trade(7, 100, "AAA", "USD", kOther);
  state.apply(rec(tradeVoid(uuid(2))));
  const auto f = figures();
  ASSERT_EQ(f.holdings.size(), 1u);
  EXPECT_EQ(f.holdings[0].shares(), 10);
  EXPECT_EQ(f.holdings[0].rows.size(), 1u);
}

TEST_F(PortfolioTest, TaxIsTakenFromGainsOnly) {
  deduction({.portfolioId = kMain, .pool = "tax", .pct = 30});
  trade(10, 100);
  struct Case {
    double price;
    double tax;
  };
  for (const Case c : {Case{120, 600}, Case{80, 0}}) {
    quotes["AAA"] = {c.price, std::nullopt};
    const auto f = figures();
    EXPECT_EQ(f.taxPct, 30);
    EXPECT_DOUBLE_EQ(f.tax(), c.tax);
    EXPECT_DOUBLE_EQ(f.openGainAfterTax(), f.openGain() - c.tax);
    EXPECT_DOUBLE_EQ(f.effectiveValue(), f.value() - c.tax);
  }
}

TEST_F(PortfolioTest, PerStockDeductionsConvertTheFixedAmountIntoTheQuoteCurrency) {
  trade(10, 100);
  quotes["AAA"] = {120, std::nullopt};
  deduction({.portfolioId = kMain, .pool = "before", .ticker = "AAA", .pct = 1, .fixed = 50});
  deduction({.portfolioId = kMain, .pool = "after", .ticker = "AAA", .fixed = 10});
  deduction(
      {.portfolioId = kMain, .pool = "after", .pct = 50});  // whole-portfolio pool: ignored in this mode
  const auto f = figures();
  const Holding& h = f.holdings.at(0);
  EXPECT_DOUBLE_EQ(h.before, 12 + 5);
  EXPECT_DOUBLE_EQ(h.after, 1);
  EXPECT_DOUBLE_EQ(f.deductions(), 180);
  EXPECT_DOUBLE_EQ(f.effectiveValue(), 12000 - 180);
  EXPECT_DOUBLE_EQ(f.gain(), 2000);  // gains are shown before deductions
  EXPECT_FALSE(f.global);
}

TEST_F(PortfolioTest, WholePortfolioModeUsesOnlyThePortfolioPools) {
  trade(50, 100, "AAA", "SEK");
  trade(4000, 10, "BBB", "SEK");
  deduction({.portfolioId = kMain, .pool = "after", .pct = 2});
  deduction({.portfolioId = kMain, .pool = "before", .fixed = 25});
  deduction({.portfolioId = kMain, .pool = "before", .ticker = "AAA", .pct = 10});
  state.apply(rec(portfolioSetDeductionMode(kMain, "global")));
  const auto f = figures();
  EXPECT_TRUE(f.global);
  EXPECT_DOUBLE_EQ(f.value(), 45000);
  EXPECT_DOUBLE_EQ(f.globalAfter, 900);
  EXPECT_DOUBLE_EQ(f.globalBefore, 25);
  EXPECT_DOUBLE_EQ(f.deductions(), 925);
  for (const Holding& h : f.holdings) EXPECT_EQ(h.before + h.after, 0);
}

TEST_F(PortfolioTest, HoldingsComeLargestFirstWithTheFirstTradesCurrency) {
  trade(1, 100, "SMALL", "SEK");
  trade(1, 100, "BIG", "USD");
  trade(1, 100, "BIG", "EUR");  // a later trade in another currency does not change the holding's
  trade(5, 100, "MID", "SEK");
  const auto f = figures();
  ASSERT_EQ(f.holdings.size(), 3u);
  EXPECT_EQ(f.holdings[0].ticker, "BIG");
  EXPECT_EQ(f.holdings[0].nativeCurrency, "USD");
  EXPECT_EQ(f.holdings[1].ticker, "MID");
  EXPECT_EQ(f.holdings[2].ticker, "SMALL");
  EXPECT_EQ(f.currencies(), (std::vector<std::string>{"USD", "SEK"}));
}

TEST_F(PortfolioTest, ReferenceIndexFollowsTheHeaviestCurrency) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, double>> holdings;  // currency, value in kronor
    const char* index;
    const char* indexName;
  };
  const Case cases[] = {
      {"nothing held", {}, "^OMX", "OMXS30"},
      {"mostly dollars", {{"USD", 900}, {"SEK", 500}, {"SEK", 300}}, "^GSPC", "S&P 500"},
      {"kronor added up", {{"USD", 900}, {"SEK", 500}, {"SEK", 500}}, "^OMX", "OMXS30"},
      {"euros", {{"EUR", 900}, {"USD", 100}}, "^STOXX50E", "STOXX 50"},
      {"another currency", {{"NOK", 900}}, "^OMX", "OMXS30"},
      {"a tie goes to the first met", {{"EUR", 500}, {"USD", 500}}, "^STOXX50E", "STOXX 50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PortfolioFigures f;
    for (const auto& [currency, value] : c.holdings) {
      Holding h;
      h.nativeCurrency = currency;
      h.fx = 2;
      h.price = value / 2;
      h.rows.emplace_back().heldAfter = 1;
      f.holdings.push_back(h);
    }
    EXPECT_EQ(referenceIndex(f), c.index);
    EXPECT_EQ(referenceIndexName(referenceIndex(f)), c.indexName);
  }
  EXPECT_EQ(referenceIndexName("^N225"), "^N225");
}

TEST_F(PortfolioTest, TradeRowsCarryTheWalk) {
  trade(10, 100);
  trade(10, 200);
  trade(-5, 300);
  std::vector<TradeEntry> entries;
  for (const auto& e : state.trades()) entries.push_back({e.key(), &e.value});
  const auto rows = tradeRows(orderedTrades(entries));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].id, uuid(1));
  EXPECT_EQ(isoUtc(rows[0].tradeTime), "2025-01-01T10:00:00.000Z");
  EXPECT_EQ(rows[0].broker, "Avanza");
  EXPECT_EQ(rows[1].costAfter, 3000);
  EXPECT_EQ(rows[1].returnPct(), std::nullopt);
  EXPECT_EQ(rows[2].heldAfter, 15);
  EXPECT_EQ(rows[2].costAfter, 2250);
  EXPECT_EQ(rows[2].realized, 750);
  EXPECT_EQ(rows[2].total(), 1500);
  EXPECT_DOUBLE_EQ(rows[2].returnPct().value(), 100);
  // A rise after a sale counts against it; after a buy, for it.
  EXPECT_NEAR(rows[2].sinceTradePct(330), -10, 1e-9);
  EXPECT_NEAR(rows[0].sinceTradePct(110), 10, 1e-9);
}

TEST_F(PortfolioTest, LivePortfoliosInStateOrder) {
  state.apply(rec(portfolioDelete(kMain)));
  state.apply(rec(portfolioCreate(uuid(3), "Third")));
  const auto refs = livePortfolios(state);
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0].name, "Other");
  EXPECT_EQ(refs[1].id, uuid(3));
}

}  // namespace
}  // namespace vantory
