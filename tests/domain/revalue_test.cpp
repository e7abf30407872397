// Prices put into figures computed earlier give the same figures as computing them afresh with the
// new prices: values, deductions, order (ties included) and totals, compared exactly, on small
// hand-made ledgers whose every case names what could go wrong.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "domain/portfolio.h"
#include "domain/record_builders.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// kMain is the portfolio every case computes. kOther holds trades too, such as the AAPL trade in
// the first case, so both computations must leave out another portfolio's trades of the same
// ticker.
const std::string kMain = "0190f0a0-0000-7000-8000-000000000001";
const std::string kOther = "0190f0a0-0000-7000-8000-000000000002";

// Keeps a state that records are applied to one by one, plus a counter that gives each trade a
// distinct id in the order the trades are added.
struct Ledger {
  AccountState state;
  int trades = 0;

  // Records reach the state in call order, so each case's lambda decides the order the state sees.
  // The tie case depends on this.
  void add(const RecordDraft& d) { state.apply(d.kind, d.entityId, d.payload); }
  // Returns the trade's id.
  std::string trade(const std::string& portfolio, const std::string& ticker, double shares, double price,
                    const std::string& currency, const std::string& time) {
    // The 24-character fixed prefix, 12 zero-padded digits and the terminator fit in the 40 bytes.
    // The first trade ends in 000000000001.
    char id[40];
    std::snprintf(id, sizeof id, "0190f0a1-0000-7000-8000-%012d", ++trades);
    // The entered price and currency repeat the native ones, so the price entered and the price
    // held agree.
    add(tradeAdd(id, {.portfolioId = portfolio,
                      .ticker = ticker,
                      .shares = shares,
                      .priceNative = price,
                      .nativeCurrency = currency,
                      .enteredPrice = price,
                      .enteredCurrency = currency,
                      .tradeTime = time,
                      .priceSource = "typed"}));
    return id;
  }
};

// USD>SEK is 10.5 and SEK>USD is its inverse. EUR pairs with SEK the same way at 11.25.
const std::map<std::string, double> kRates{
    {"USD>SEK", 10.5}, {"SEK>USD", 1 / 10.5}, {"EUR>SEK", 11.25}, {"SEK>EUR", 1 / 11.25}};

// The same currency gives 1. Any pair not in kRates also gives 1, so an unknown pair falls back to
// a rate of one.
const FxRate kFx = [](std::string_view from, std::string_view to) {
  if (from == to) return 1.0;
  const auto it = kRates.find(std::string(from) + ">" + std::string(to));
  return it == kRates.end() ? 1.0 : it->second;
};

// A ticker left out of a Quotes map has no quote in that computation.
struct Case {
  const char* name;
  std::function<void(Ledger&)> build;
  Quotes before;
  Quotes after;
};

// Holdings are compared by position, so a different order fails as surely as a different value.
// EXPECT_EQ on doubles demands exact equality, so revalue must reach the very bits a fresh
// computation gives. The size ASSERT returns before indexing past the shorter list.
void expectSame(const PortfolioFigures& got, const PortfolioFigures& want) {
  ASSERT_EQ(got.holdings.size(), want.holdings.size());
  for (std::size_t i = 0; i < want.holdings.size(); ++i) {
    const Holding& g = got.holdings[i];
    const Holding& w = want.holdings[i];
    SCOPED_TRACE(w.ticker);
    EXPECT_EQ(g.ticker, w.ticker) << "holding " << i;
    EXPECT_EQ(g.nativeCurrency, w.nativeCurrency);
    EXPECT_EQ(g.price, w.price);
    EXPECT_EQ(g.previousClose, w.previousClose);
    EXPECT_EQ(g.fx, w.fx);
    EXPECT_EQ(g.before, w.before);
    EXPECT_EQ(g.after, w.after);
    EXPECT_EQ(g.rows.size(), w.rows.size());
    EXPECT_EQ(g.shares(), w.shares());
    EXPECT_EQ(g.realized(), w.realized());
  }
  EXPECT_EQ(got.closedRealized, want.closedRealized);
  EXPECT_EQ(got.global, want.global);
  EXPECT_EQ(got.globalBefore, want.globalBefore);
  EXPECT_EQ(got.globalAfter, want.globalAfter);
  EXPECT_EQ(got.taxPct, want.taxPct);
  EXPECT_EQ(got.value(), want.value());
  EXPECT_EQ(got.effectiveValue(), want.effectiveValue());
  EXPECT_EQ(got.day(), want.day());
}

// Shorthand for a quote made from a price and a previous close, in that order.
QuotePrice at(double price, double previous) {
  return QuotePrice{price, previous};
}

const std::vector<Case> kCases = {
    {"prices move and the order turns round",
     [](Ledger& l) {
       // Counted as shares times price in SEK, the three go from 2600, 3780 and 6100 to 900, 8400
       // and 5950, so their ranking changes.
       l.trade(kMain, "VOLV-B.ST", 10, 250, "SEK", "2024-03-01T09:30:00Z");
       l.trade(kMain, "AAPL", 2, 170, "USD", "2024-03-02T15:30:00Z");
       l.trade(kMain, "ERIC-B.ST", 100, 60, "SEK", "2024-03-03T09:30:00Z");
       l.trade(kOther, "AAPL", 50, 100, "USD", "2024-03-02T15:30:00Z");
     },
     {{"VOLV-B.ST", at(260, 255)}, {"AAPL", at(180, 178)}, {"ERIC-B.ST", at(61, 60)}},
     {{"VOLV-B.ST", at(90, 255)}, {"AAPL", at(400, 178)}, {"ERIC-B.ST", at(59.5, 60)}}},
    {"a holding gets its first quote, another loses its quote",
     [](Ledger& l) {
       // SAP.DE has no quote before and VOLV-B.ST has none after. SAP.DE's EUR goes through the
       // 11.25 rate.
       l.trade(kMain, "VOLV-B.ST", 10, 250, "SEK", "2024-03-01T09:30:00Z");
       l.trade(kMain, "SAP.DE", 4, 190, "EUR", "2024-03-01T10:30:00Z");
       l.trade(kMain, "AAPL", 3, 170, "USD", "2024-03-02T15:30:00Z");
     },
     {{"VOLV-B.ST", at(260, 255)}, {"AAPL", at(180, 178)}},
     {{"SAP.DE", at(201, 199)}, {"AAPL", at(181, 178)}}},
    {"deductions per stock follow the new values, fixed amounts through the rate back",
     [](Ledger& l) {
       l.trade(kMain, "VOLV-B.ST", 10, 250, "SEK", "2024-03-01T09:30:00Z");
       l.trade(kMain, "AAPL", 3, 170, "USD", "2024-03-02T15:30:00Z");
       l.add(
           deductionSet({.portfolioId = kMain, .pool = "before", .ticker = "AAPL", .pct = 1.5, .fixed = 49}));
       l.add(deductionSet({.portfolioId = kMain, .pool = "after", .ticker = "VOLV-B.ST", .pct = 0.25}));
       l.add(deductionSet({.portfolioId = kMain, .pool = "tax", .pct = 30}));
     },
     {{"VOLV-B.ST", at(260, 255)}, {"AAPL", at(180, 178)}},
     {{"VOLV-B.ST", at(271.3, 255)}, {"AAPL", at(166.1, 178)}}},
    {"deductions of the whole portfolio follow its new value",
     [](Ledger& l) {
       // The mode is set before any trade or deduction, so everything below is read in
       // whole-portfolio mode.
       l.add(portfolioSetDeductionMode(kMain, "global"));
       l.trade(kMain, "VOLV-B.ST", 10, 250, "SEK", "2024-03-01T09:30:00Z");
       l.trade(kMain, "AAPL", 3, 170, "USD", "2024-03-02T15:30:00Z");
       l.add(deductionSet({.portfolioId = kMain, .pool = "before", .pct = 2, .fixed = 100}));
       l.add(deductionSet({.portfolioId = kMain, .pool = "after", .fixed = 35}));
       // A per-stock pool counts for nothing in whole-portfolio mode.
       l.add(deductionSet({.portfolioId = kMain, .pool = "before", .ticker = "AAPL", .pct = 50}));
     },
     {{"VOLV-B.ST", at(260, 255)}, {"AAPL", at(180, 178)}},
     {{"VOLV-B.ST", at(240, 255)}, {"AAPL", at(199, 178)}}},
    {"equal values keep the order in which their trades first appear",
     [](Ledger& l) {
       // State order ZZZ, AAA, MMM; trade times in another order still.
       l.trade(kMain, "ZZZ.ST", 10, 100, "SEK", "2024-03-05T09:30:00Z");
       // Before, the values are 900, 1200 and 1100. After, all three are 1000, so the tie must
       // fall back to first appearance (ZZZ, AAA, MMM), not to the earlier order or to trade time.
       l.trade(kMain, "AAA.ST", 10, 100, "SEK", "2024-03-01T09:30:00Z");
       l.trade(kMain, "MMM.ST", 10, 100, "SEK", "2024-03-03T09:30:00Z");
     },
     {{"ZZZ.ST", at(90, 90)}, {"AAA.ST", at(120, 90)}, {"MMM.ST", at(110, 90)}},
     {{"ZZZ.ST", at(100, 90)}, {"AAA.ST", at(100, 90)}, {"MMM.ST", at(100, 90)}}},
    {"a voided first trade hands the place to the next one; sold-out holdings keep their gain",
     [](Ledger& l) {
       // Once this trade is voided, BBB.ST's first live trade is dated after CCC.ST's. Both are
       // worth 1000 after, so CCC.ST must come first. DDD.ST is bought at 40 and sold out at 52, a
       // gain of 5 × 12 = 60 that must survive the new quotes.
       const std::string first = l.trade(kMain, "BBB.ST", 10, 100, "SEK", "2024-03-01T09:30:00Z");
       l.trade(kMain, "CCC.ST", 10, 100, "SEK", "2024-03-02T09:30:00Z");
       l.trade(kMain, "BBB.ST", 10, 100, "SEK", "2024-03-03T09:30:00Z");
       l.trade(kMain, "DDD.ST", 5, 40, "SEK", "2024-03-03T09:30:00Z");
       l.trade(kMain, "DDD.ST", -5, 52, "SEK", "2024-03-04T09:30:00Z");
       l.add(tradeVoid(first));
     },
     {{"BBB.ST", at(100, 90)}, {"CCC.ST", at(150, 90)}, {"DDD.ST", at(50, 45)}},
     {{"BBB.ST", at(100, 90)}, {"CCC.ST", at(100, 90)}, {"DDD.ST", at(51, 45)}}},
};

// Both computations start from the same state. The figures made with the first quotes are revalued
// in place with the second set and must equal a fresh computation with that set.
TEST(RevalueTableTest, NewPricesGiveWhatComputingAfreshGives) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Ledger ledger;
    ledger.add(portfolioCreate(kMain, "Main"));
    ledger.add(portfolioCreate(kOther, "Other"));
    c.build(ledger);
    PortfolioFigures figures = computePortfolio(ledger.state, kMain, kFx, c.before, "SEK");
    const PortfolioFigures fresh = computePortfolio(ledger.state, kMain, kFx, c.after, "SEK");
    // Stops a case from passing vacuously with no holdings to compare.
    ASSERT_FALSE(fresh.holdings.empty());
    // revalue takes no reference currency; the fresh figures were computed in SEK, so revalue must
    // keep the one the figures already carry.
    revalue(figures, ledger.state, kMain, kFx, c.after);
    expectSame(figures, fresh);
  }
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
