/*
 * Tests how computePortfolio turns an AccountState's trades, deductions and deduction mode into
 * per-holding and whole-portfolio figures, alongside revalue, tradeRows, referenceIndex and
 * livePortfolios. The PortfolioTest fixture applies records to one state through rec(). It keeps
 * quotes and a kronor-based rate table, and computes kMain in SEK on demand, so each test adds
 * trades, sets quotes and then reads figures. The later tests compare figures kept between
 * computations with figures computed afresh. figuresText renders both to text so that a difference
 * in any bit shows. figures() reads state and quotes as they stand when it is called.
 */
#include "domain/portfolio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "ledger_generator.h"
#include "ledger_records.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::kMain;
using testing::kOther;
using testing::rec;
using testing::uuid;

class PortfolioTest : public ::testing::Test {
 protected:
  // Both portfolios exist before any trade, so a trade can target either one and tests can check
  // that kOther's trades stay out of kMain's figures.
  PortfolioTest() {
    state.apply(rec(portfolioCreate(kMain, "Main")));
    state.apply(rec(portfolioCreate(kOther, "Other")));
  }

  void trade(double shares, double price, const std::string& ticker = "AAA",
             const std::string& currency = "USD", const std::string& portfolio = kMain) {
    // The id is both the trade's uuid and its day of the month, so each trade falls one day after
    // the one before and the walk sees trades in call order. A test with more than 31 trades would
    // write a day the month lacks.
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

  // Figures are always for kMain, in SEK unless another reference currency is given, using the
  // fixture's rates and quotes at the moment of the call.
  PortfolioFigures figures(const std::string& ref = "SEK") const {
    return computePortfolio(state, kMain, fx, quotes, ref);
  }

  AccountState state;
  Quotes quotes;
  // Rates against kronor; a pair without a rate converts at 1, as the caller's function does.
  std::map<std::string, double> toSek = {{"USD", 10}, {"SEK", 1}, {"EUR", 11}};
  // The rate is from's kronor value over to's. USD to SEK is 10 / 1 = 10, and EUR to USD is 11 /
  // 10 = 1.1.
  FxRate fx = [this](std::string_view from, std::string_view to) {
    if (from == to) return 1.0;
    const auto f = toSek.find(std::string(from));
    const auto t = toSek.find(std::string(to));
    if (f == toSek.end() || t == toSek.end()) return 1.0;
    return f->second / t->second;
  };
  // Counter behind trade(). The first trade gets id 1, so uuid(2) in a test names the second
  // trade.
  int nextId = 0;
};

TEST_F(PortfolioTest, HoldingInAForeignCurrency) {
  // Ten shares are bought at 100 USD, quoted at 120 with a previous close of 110. Holding figures
  // stay in dollars: value 1200, gain 200. Portfolio figures are in kronor at rate 10: value
  // 12000, cost 10000, and a day change of 10 × 10 × 10 = 1000 against a previous value of 11000.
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
  // With no current price the holding falls back to its cost, 10 × 100 = 1000 USD, and the
  // previous close of 90 goes unused. So the day figures are zero and the holding's day percent is
  // absent.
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
  // AAA closes with 10 × (150 − 100) = 500 USD, which lands in closedRealized as 5000 SEK. Selling
  // one BBB share at 40 against an average of 50 realises −10 SEK on the still open holding, so
  // realized() is 4990. The 3 remaining BBB shares, quoted at 50, equal their cost of 150.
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
  // Selling 5 shares that were never bought yields no holding, and the proceeds, 5 × 100 USD at
  // rate 10, count as 5000 realised.
  trade(-5, 100, "AAA");
  const auto f = figures();
  EXPECT_TRUE(f.holdings.empty());
  EXPECT_DOUBLE_EQ(f.closedRealized, 5000);
}

TEST_F(PortfolioTest, OnlyLiveTradesOfThisPortfolioCount) {
  trade(10, 100, "AAA");
  trade(5, 100, "AAA");
  trade(7, 100, "AAA", "USD", kOther);
  // uuid(2) is the second trade, the 5-share buy, so voiding it drops it. The 7 shares in kOther
  // never count, which leaves 10 shares from one row.
  state.apply(rec(tradeVoid(uuid(2))));
  const auto f = figures();
  ASSERT_EQ(f.holdings.size(), 1u);
  EXPECT_EQ(f.holdings[0].shares(), 10);
  EXPECT_EQ(f.holdings[0].rows.size(), 1u);
}

TEST_F(PortfolioTest, TaxIsTakenFromGainsOnly) {
  // The 30 percent tax pool acts on open gain only. At 120 the gain is 10 × 20 × 10 = 2000 SEK, so
  // the tax is 600. At 80 the holding is at a loss and the tax is zero, not negative.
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
  // In per-stock mode the holding is worth 1200 USD. The before pool takes 1 percent, 12, plus its
  // fixed 50 at rate 10, 5. The after pool's fixed 10 becomes 1. Together that is 18 USD, or 180
  // SEK.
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
  // With no quotes both holdings are valued at cost, 5000 + 40000 = 45000 SEK. The portfolio pools
  // give 2 percent, 900, after and a fixed 25 before. The 10 percent per-ticker pool for AAA is
  // ignored in this mode.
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
  // BIG takes USD from its first trade, and its two shares outweigh MID's 500 SEK. currencies()
  // lists each native currency once in holding order, so SEK, held by both MID and SMALL, appears
  // once after USD.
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
    // A hand-built PortfolioFigures lets each case set currency weights directly, without trades
    // or quotes.
    PortfolioFigures f;
    for (const auto& [currency, value] : c.holdings) {
      Holding h;
      h.nativeCurrency = currency;
      // The price is half the listed value at rate 2 and the one row holds one share, so each
      // holding is worth the listed kronor. Holdings in one currency add up: 500 + 500 SEK beat
      // 900 USD.
      h.fx = 2;
      h.price = value / 2;
      h.rows.emplace_back().heldAfter = 1;
      f.holdings.push_back(h);
    }
    EXPECT_EQ(referenceIndex(f), c.index);
    EXPECT_EQ(referenceIndexName(referenceIndex(f)), c.indexName);
  }
  // A symbol without a known name comes back as its own name.
  EXPECT_EQ(referenceIndexName("^N225"), "^N225");
}

TEST_F(PortfolioTest, TradeRowsCarryTheWalk) {
  // Buys of 10 at 100 and 10 at 200 leave 20 shares costing 3000, an average of 150. Selling 5 at
  // 300 leaves 15 shares costing 3000 − 5 × 150 = 2250 and realises 5 × (300 − 150) = 750. Its
  // total is 5 × 300 = 1500 and its return is 100 percent on the average.
  trade(10, 100);
  trade(10, 200);
  trade(-5, 300);
  std::vector<TradeEntry> entries;
  // The entries point into state's trades, so state must outlive them. orderedTrades puts them in
  // walk order before tradeRows walks them.
  for (const auto& e : state.trades()) entries.push_back({e.key(), &e.value});
  const auto rows = tradeRows(orderedTrades(entries));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].id, uuid(1));
  EXPECT_EQ(isoUtc(rows[0].tradeTime), "2025-01-01T10:00:00.000Z");
  EXPECT_EQ(rows[0].broker, "Avanza");
  EXPECT_EQ(rows[1].costAfter, 3000);
  // A buy row has no return percent; only the sale has one.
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
  // The deleted kMain drops out and the new portfolio follows Other, so the list is in state
  // order, not name order.
  state.apply(rec(portfolioDelete(kMain)));
  state.apply(rec(portfolioCreate(uuid(3), "Third")));
  const auto refs = livePortfolios(state);
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0].name, "Other");
  EXPECT_EQ(refs[1].id, uuid(3));
}

// ---- figures kept between computations ----

std::string number(double v) {
  // %.17g prints enough digits to tell any two doubles apart, so equal text means figures that are
  // equal to the bit.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}
std::string number(const std::optional<double>& v) {
  // An absent value prints as "none", which no number can print as.
  return v ? number(*v) : "none";
}

// Every figure and row, to the last bit, as text.
std::string figuresText(const PortfolioFigures& f) {
  // Every kept figure is listed, down to each row's trade time as a raw tick count. Two figures
  // match as text only if they agree in everything listed.
  std::string out = f.refCurrency + (f.global ? " global " : " per-stock ") + number(f.closedRealized) + " " +
                    number(f.globalBefore) + " " + number(f.globalAfter) + " " + number(f.taxPct) + " " +
                    number(f.effectiveValue()) + " " + number(f.dayPct()) + "\n";
  for (const Holding& h : f.holdings) {
    out += h.ticker + " " + h.nativeCurrency + " " + number(h.price) + " " + number(h.previousClose) + " " +
           number(h.fx) + " " + number(h.before) + " " + number(h.after) + " " + number(h.gainRef()) + "\n";
    for (const TradeRow& r : h.rows) {
      out += "  " + r.id + " " + r.broker + " " + number(r.shares) + " " + number(r.price) + " " +
             number(r.heldAfter) + " " + number(r.costAfter) + " " + number(r.avgAfterBuy) + " " +
             number(r.avgAtSell) + " " + number(r.realized) + " " +
             std::to_string(r.tradeTime.time_since_epoch().count()) + "\n";
    }
  }
  return out;
}

// Quotes for every ticker of the state but every fifth, at prices drawn from `seed`.
Quotes quotesFor(const AccountState& state, unsigned seed) {
  Quotes quotes;
  // The seed is mixed into the generator's starting state, so each seed gives its own quotes and
  // the same seed repeats them.
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::uint32_t k = 0; k < state.tickerKeyCount(); ++k) {
    x = x * 1664525u + 1013904223u;
    // Skipped tickers get no quote at all, which exercises the valued-at-cost path in the
    // comparisons.
    if (x % 5 == 0) continue;
    // Prices run from 1 to 500.99 in cent steps. The previous close is that price times a factor
    // from 0.95 to 1.05.
    const double price = 1 + (x >> 8) % 50000 / 100.0;
    quotes[state.tickerOfKey(k)] = {price, price * (0.95 + (x % 11) / 100.0)};
  }
  return quotes;
}

FxRate ratesFrom(double usd, double eur) {
  return [=](std::string_view from, std::string_view to) {
    // Any currency other than USD and EUR counts as kronor.
    auto sek = [&](std::string_view c) { return c == "USD" ? usd : c == "EUR" ? eur : 1.0; };
    return from == to ? 1.0 : sek(from) / sek(to);
  };
}

TEST(PortfolioFiguresKeptTest, AfterEveryKindOfChangeTheyEqualFiguresOfAFreshFold) {
  // The generated log adds, replaces, amends and voids trades, deletes portfolios (hiding their
  // trades) and sets deductions. Figures computed on the state as it goes (only changed groups
  // walked again) must equal those of a state folded afresh up to the same record.
  const auto log = generateLedger({.records = 2500, .seed = 11, .tickers = 25}).records;
  const FxRate fx = ratesFrom(10.5, 11.25);
  AccountState live;
  int compared = 0;
  for (std::size_t i = 0; i < log.size(); ++i) {
    live.apply(log[i]);
    const std::string kind = log[i]["kind"];
    // Figures are compared at every 97th record and after each amend, void or portfolio delete,
    // the kinds that change trades already walked or hide whole groups.
    if (i % 97 != 0 && kind != "trade.amend" && kind != "trade.void" && kind != "portfolio.delete") continue;
    const Quotes quotes = quotesFor(live, static_cast<unsigned>(i));
    // A state folded afresh from the first i + 1 records carries no kept figures, so it is the
    // reference the live state must match.
    const AccountState fresh = fold(std::span<const Json>(log.data(), i + 1));
    for (const auto& p : live.portfolios()) {
      ASSERT_EQ(figuresText(computePortfolio(live, p.key(), fx, quotes, "SEK")),
                figuresText(computePortfolio(fresh, p.key(), fx, quotes, "SEK")))
          << "after record " << i << " (" << kind << "), portfolio " << p.value.name;
      ++compared;
    }
  }
  // Guards against the filter above skipping nearly every record and letting the test pass with
  // little compared.
  EXPECT_GT(compared, 100);
}

TEST(PortfolioFiguresKeptTest, RevaluingAtNewQuotesAndRatesEqualsComputingAgain) {
  const auto log = generateLedger({.records = 2000, .seed = 4, .tickers = 20}).records;
  AccountState state = fold(std::span<const Json>(log));
  // Both deduction modes, with per-stock, whole-portfolio and tax pools.
  const std::string portfolio = livePortfolios(state).front().id;
  // Both modes run on the same state, one after the other, each with per-stock, whole-portfolio
  // and tax pools set.
  for (const char* mode : {"per_stock", "global"}) {
    SCOPED_TRACE(mode);
    state.apply(rec(portfolioSetDeductionMode(portfolio, mode)));
    state.apply(rec(deductionSet({.portfolioId = portfolio, .pool = "before", .pct = 1.5, .fixed = 20})));
    state.apply(rec(deductionSet({.portfolioId = portfolio, .pool = "tax", .pct = 30})));
    state.apply(rec(deductionSet(
        {.portfolioId = portfolio, .pool = "after", .ticker = state.tickerOfKey(0), .pct = 2, .fixed = 5})));
    // The kept figures start from one set of quotes and rates. Each round moves both, and revalue
    // must reach what a full computation gives.
    PortfolioFigures kept = computePortfolio(state, portfolio, ratesFrom(10, 11), quotesFor(state, 1), "SEK");
    for (unsigned round = 2; round < 6; ++round) {
      // Over rounds 2 to 5 the USD rate climbs from 10.4 to 12.5 and the EUR rate falls from 11.4
      // to 10.5.
      const FxRate fx = ratesFrom(9 + round * 0.7, 12 - round * 0.3);
      const Quotes quotes = quotesFor(state, round);
      revalue(kept, state, portfolio, fx, quotes);
      EXPECT_EQ(figuresText(kept), figuresText(computePortfolio(state, portfolio, fx, quotes, "SEK")))
          << "round " << round;
    }
  }
}

TEST_F(PortfolioTest, RevaluingReordersHoldingsAndEqualValuesKeepStateOrder) {
  trade(1, 100, "AAA", "SEK");
  trade(1, 100, "BBB", "SEK");
  trade(1, 100, "CCC", "SEK");
  auto f = figures();
  auto tickers = [&] {
    std::vector<std::string> out;
    for (const Holding& h : f.holdings) out.push_back(h.ticker);
    return out;
  };
  EXPECT_EQ(tickers(), (std::vector<std::string>{"AAA", "BBB", "CCC"}));  // all worth 100
  // CCC rises to 300 and BBB falls to 50, while AAA, still unquoted, stays at its cost of 100. So
  // revalue must re-sort the holdings to CCC, AAA, BBB.
  quotes["CCC"] = {300, 290};
  quotes["BBB"] = {50, 40};
  revalue(f, state, kMain, fx, quotes);
  EXPECT_EQ(tickers(), (std::vector<std::string>{"CCC", "AAA", "BBB"}));
  // With all three back at 100 the tie keeps state order. Every quoted price equals its previous
  // close and AAA has no quote, so the day change is zero.
  quotes["CCC"] = {100, 100};
  quotes["BBB"] = {100, 100};
  revalue(f, state, kMain, fx, quotes);
  EXPECT_EQ(tickers(), (std::vector<std::string>{"AAA", "BBB", "CCC"}));
  EXPECT_EQ(f.day(), 0);
}

TEST_F(PortfolioTest, ACopiedStateKeepsItsOwnFigures) {
  trade(10, 100, "AAA");
  const std::string before = figuresText(figures());
  // The copy is taken before the extra trade, and its figures must match the earlier ones, so a
  // copy keeps its own figures and does not share them with the original.
  AccountState copy = state;
  state.apply(rec(tradeAdd(uuid(50), {.portfolioId = kMain,
                                      .ticker = "AAA",
                                      .shares = 5,
                                      .priceNative = 200,
                                      .nativeCurrency = "USD",
                                      .enteredPrice = 200,
                                      .enteredCurrency = "USD",
                                      .tradeTime = "2025-02-01T10:00:00Z",
                                      .priceSource = "typed"})));
  EXPECT_NE(figuresText(figures()), before);
  EXPECT_EQ(figuresText(computePortfolio(copy, kMain, fx, quotes, "SEK")), before);
}

TEST_F(PortfolioTest, ChangingTheRowsOfOneHoldingLeavesTheNextComputationAlone) {
  trade(10, 100, "AAA");
  PortfolioFigures first = figures();
  // Adding a row to returned figures must not reach whatever the state keeps for its next
  // computation.
  first.holdings[0].rows.push_back(TradeRow{});
  EXPECT_EQ(first.holdings[0].rows.size(), 2u);
  EXPECT_EQ(figures().holdings[0].rows.size(), 1u);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
