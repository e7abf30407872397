/*
 * Tests the ledger arithmetic on states folded from built records: reading instants into
 * microseconds, the average-cost walk over (shares, price) pairs, positions grouped by portfolio
 * and ticker, the order trades are walked in, and keepsPositions, which judges an edit or removal
 * of one trade. stateOf creates both test portfolios, applies the trades in the order listed and
 * then any extra records. Voids and deletions therefore always come after the trades they touch.
 */
#include "domain/ledger_math.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "ledger_records.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::kMain;
using testing::kOther;
using testing::rec;
using testing::uuid;

// One trade to build: positive shares buy and negative shares sell. The id becomes uuid(id), which
// also orders trades that share an instant.
struct T {
  int id;
  double shares;
  double price;
  std::string time;
  std::string ticker = "AAA";
  std::string portfolio = kMain;
};

// Builds a trade.add record in SEK whose entered price equals its native price.
Json add(const T& t) {
  return rec(tradeAdd(uuid(t.id), {.portfolioId = t.portfolio,
                                   .ticker = t.ticker,
                                   .shares = t.shares,
                                   .priceNative = t.price,
                                   .nativeCurrency = "SEK",
                                   .enteredPrice = t.price,
                                   .enteredCurrency = "SEK",
                                   .tradeTime = t.time,
                                   .priceSource = "typed"}));
}

AccountState stateOf(const std::vector<T>& trades, std::vector<Json> extra = {}) {
  AccountState s;
  s.apply(rec(portfolioCreate(kMain, "Main")));
  s.apply(rec(portfolioCreate(kOther, "Other")));
  for (const T& t : trades) s.apply(add(t));
  for (const Json& r : extra) s.apply(r);
  return s;
}

// ---- instants ----

TEST(InstantMicrosTest, ReadsEveryAcceptedFormAsTheGeneralReaderDoes) {
  const std::int64_t base = 1'740'821'400'000'000;  // 2025-03-01T09:30:00Z
  struct Case {
    const char* text;
    std::optional<std::int64_t> micros;
  };
  const Case cases[] = {
      {"2025-03-01T09:30:00Z", base},
      {"2025-03-01T09:30:00.120Z", base + 120'000},
      {"2025-03-01T09:30:00.120450Z", base + 120'450},
      {"2025-03-01T09:30:00.1Z", base + 100'000},
      {"2025-03-01T11:30:00.5+02:00", base + 500'000},
      {"2025-03-01T04:00:00-05:30", base},
      {"2024-02-29T23:59:59.999999Z", 1709251199999999LL},
      {"1970-01-01T00:00:00Z", 0},
      // The general reader's forms: space, no seconds, offset without colon.
      {"2025-03-01 09:30:00Z", base},
      {"2025-03-01T09:30Z", base},
      {"2025-03-01T10:30:00+0100", base},
      {"2025-03-01T10:30+01:00", base},
      // Refused by both.
      {"2025-03-01T09:30:00.1234567Z", std::nullopt},
      {"2025-03-01T09:30:00.Z", std::nullopt},
      {"2025-03-01T09:30:00", std::nullopt},
      {"2025-03-01T09:30:00Zx", std::nullopt},
      {"2025-02-29T09:30:00Z", std::nullopt},
      {"2025-03-01T24:00:00Z", std::nullopt},
      {"2025-03-01T09:30:00+24:00", std::nullopt},
      {"2025-0a-01T09:30:00Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The dedicated reader and parseIsoInstant must agree on every text, either with the same
    // microseconds or by both refusing. For example, 04:00:00-05:30 adds the 5h30 offset back to
    // reach 09:30Z.
    EXPECT_EQ(instantMicros(c.text), c.micros);
    const auto general = parseIsoInstant(c.text);
    EXPECT_EQ(general ? std::optional(general->time_since_epoch().count()) : std::nullopt, c.micros);
  }
}

TEST(InstantMicrosTest, RoundTripsWhatTheSystemWrites) {
  std::mt19937_64 rng(42);
  for (int i = 0; i < 20000; ++i) {
    // 1970 to 2100, with or without microseconds.
    std::int64_t us = static_cast<std::int64_t>(rng() % 4'102'444'800'000'000ULL);
    // Even rounds drop the sub-millisecond part, e.g. 123456789 becomes 123456000, so texts
    // written with and without it must both read back exactly.
    if (i % 2 == 0) us -= us % 1000;
    const std::string text = isoUtc(Instant{std::chrono::microseconds{us}});
    ASSERT_EQ(instantMicros(text), us) << text;
  }
}

// ---- the walk ----

TEST(WalkTest, AverageCostAndRealisedGain) {
  const std::vector<std::pair<double, double>> trades = {
      {10, 100}, {10, 200}, {-5, 300}, {-15, 100}, {-5, 50}};
  // Traced: buying 10 at 100 and 10 at 200 holds 20 at (1000 + 2000) / 20 = 150. Selling 5 at 300
  // then realises 5 * (300 - 150) = 750, and selling 15 at 100 realises 15 * (100 - 150) = -750. A
  // buy row carries no realised amount, and a sale row no average after buy.
  const auto rows = walk(trades);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1].shares, 20);
  EXPECT_EQ(rows[1].avgAfterBuy, 150);
  EXPECT_FALSE(rows[1].realized);
  EXPECT_EQ(rows[2].shares, 15);
  EXPECT_EQ(rows[2].avgAtSell, 150);
  EXPECT_EQ(rows[2].realized, 750);
  EXPECT_FALSE(rows[2].avgAfterBuy);
  EXPECT_EQ(rows[3].realized, -750);  // sold out at a loss
  EXPECT_EQ(rows[3].shares, 0);
  // Selling what is not held realises the whole proceeds.
  EXPECT_EQ(rows[4].shares, -5);
  EXPECT_EQ(rows[4].avgAtSell, 0);
  EXPECT_EQ(rows[4].realized, 250);
}

// ---- positions ----

struct PositionCase {
  const char* name;
  std::vector<T> trades;
  std::vector<Json> extra;
  double shares;
  std::optional<double> avgCost;
  double costBasis;
  double realized;
  bool oversold;
};

TEST(PositionsTest, WorkedExamples) {
  // Worked numbers: 15 left at 150 is a basis of 2250, and selling 10 bought at 100 for 130
  // realises 300. In the equal-time case id 20 sells 5 against an average of 0, realising 1500.
  // The following buy's 1000 is then spread over the 5 shares left, giving an average of 200.
  const std::vector<PositionCase> cases = {
      {"two buys",
       {{10, 10, 100, "2025-01-01T10:00:00Z"}, {11, 10, 200, "2025-01-02T10:00:00Z"}},
       {},
       20,
       150,
       3000,
       0,
       false},
      {"a sale keeps the average",
       {{10, 10, 100, "2025-01-01T10:00:00Z"},
        {11, 10, 200, "2025-01-02T10:00:00Z"},
        {12, -5, 300, "2025-01-03T10:00:00Z"}},
       {},
       15,
       150,
       2250,
       750,
       false},
      {"selling everything closes",
       {{10, 10, 100, "2025-01-01T10:00:00Z"}, {11, -10, 130, "2025-01-02T10:00:00Z"}},
       {},
       0,
       std::nullopt,
       0,
       300,
       false},
      {"fractions that cancel within a billionth close",
       {{10, 0.1, 100, "2025-01-01T10:00:00Z"},
        {11, 0.2, 100, "2025-01-01T11:00:00Z"},
        {12, -0.3, 100, "2025-01-02T10:00:00Z"}},
       {},
       0.1 + 0.2 - 0.3,
       std::nullopt,
       0,
       0,
       false},
      {"a trade entered later with an earlier time is walked first",
       {{10, -5, 300, "2025-01-03T10:00:00Z"}, {11, 10, 100, "2025-01-01T10:00:00Z"}},
       {},
       5,
       100,
       500,
       1000,
       false},
      // Id 20 sells before id 21 buys: an oversale. The walk does not carry the cost of a short
      // holding, so the later buy's cost is spread over what is left.
      {"equal times order by id",
       {{21, 10, 100, "2025-01-01T10:00:00Z"}, {20, -5, 300, "2025-01-01T10:00:00Z"}},
       {},
       5,
       200,
       1000,
       1500,
       true},
      {"the same instant with another offset is the same time",
       {{21, 10, 100, "2025-01-01T12:00:00+02:00"}, {20, -5, 300, "2025-01-01T10:00:00Z"}},
       {},
       5,
       200,
       1000,
       1500,
       true},
      {"selling what is not held", {{10, -5, 300, "2025-01-01T10:00:00Z"}}, {}, -5, 0, 0, 1500, true},
      {"voided trades are left out",
       {{10, 10, 100, "2025-01-01T10:00:00Z"}, {11, 10, 200, "2025-01-02T10:00:00Z"}},
       {rec(tradeVoid(uuid(11)))},
       10,
       100,
       1000,
       0,
       false},
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the main portfolio holds trades here, and the other portfolio, which has none, gets no
    // entry.
    const auto all = positions(stateOf(c.trades, c.extra));
    ASSERT_EQ(all.size(), 1u);
    const Position* p = all.find(kMain)->find("AAA");
    ASSERT_NE(p, nullptr);
    // The tolerance of 1e-12 lets the fractions case match the tiny residue that 0.1 + 0.2 - 0.3
    // leaves.
    EXPECT_NEAR(p->shares, c.shares, 1e-12);
    // Presence must match exactly, because a closed position has no average while an oversold one
    // has 0.
    EXPECT_EQ(p->avgCost.has_value(), c.avgCost.has_value());
    if (c.avgCost && p->avgCost) {
      EXPECT_NEAR(*p->avgCost, *c.avgCost, 1e-9);
    }
    EXPECT_NEAR(p->costBasis, c.costBasis, 1e-9);
    EXPECT_NEAR(p->realizedGain, c.realized, 1e-9);
    EXPECT_EQ(p->oversold, c.oversold);
  }
}

TEST(PositionsTest, GroupsByPortfolioThenTickerAndLeavesHiddenTradesOut) {
  const auto s = stateOf({{10, 5, 10, "2025-01-01T10:00:00Z", "BBB", kOther},
                          {11, 5, 10, "2025-01-01T10:00:00Z", "AAA"},
                          {12, 5, 10, "2025-01-01T10:00:00Z", "BBB"},
                          {13, 5, 10, "2025-01-01T10:00:00Z", "CCC", kOther},
                          {14, 7, 10, "2025-01-01T10:00:00Z", "AAA", kOther}});
  const auto all = positions(s);
  std::vector<std::string> order;
  for (const auto& p : all) {
    for (const auto& t : p.value) order.push_back((p.key() == kMain ? "main:" : "other:") + t.key());
  }
  // Portfolios and tickers follow the order of their first trade, which here is both the entry
  // order and the id order. The other portfolio comes first through id 10, though it was created
  // second, and within it BBB, CCC, AAA.
  EXPECT_EQ(order, (std::vector<std::string>{"other:BBB", "other:CCC", "other:AAA", "main:AAA", "main:BBB"}));
  // toJson writes the keys in this fixed order and writes whole numbers with a decimal point.
  EXPECT_EQ(all.find(kOther)->find("AAA")->toJson().dump(),
            R"({"shares":7.0,"avg_cost":10.0,"cost_basis":70.0,"realized_gain":0.0,"oversold":false})");

  // The copy is changed alone; deleting the other portfolio hides its trades, so only main's
  // positions remain.
  AccountState deleted = s;
  deleted.apply(rec(portfolioDelete(kOther)));
  const auto remaining = positions(deleted);
  EXPECT_EQ(remaining.size(), 1u);
  EXPECT_TRUE(remaining.contains(kMain));
}

TEST(OrderedTradesTest, SortsByInstantThenId) {
  const auto s = stateOf({{30, 1, 1, "2025-01-02T00:00:00Z"},
                          {20, 1, 1, "2025-01-01T01:00:00+01:00"},
                          {10, 1, 1, "2025-01-02T00:00:00Z"},
                          {40, 1, 1, "2024-12-31T23:59:59.999999Z"}});
  std::vector<TradeEntry> entries;
  // Each entry points into s, so s must outlive entries.
  for (const auto& e : s.trades()) entries.push_back({e.key(), &e.value});
  std::vector<std::string> ids;
  for (const auto& e : orderedTrades(entries)) ids.emplace_back(e.id);
  // Trade 20 at 01:00+01:00 is midnight UTC, one microsecond after trade 40. Trades 10 and 30
  // share an instant and sort by id, whatever their entry order.
  EXPECT_EQ(ids, (std::vector<std::string>{uuid(40), uuid(20), uuid(10), uuid(30)}));
}

// ---- keepsPositions ----

TEST(KeepsPositionsTest, ProtectsLaterSales) {
  const std::vector<T> monFri = {{10, 10, 100, "2025-06-02T10:00:00Z"},
                                 {11, -10, 120, "2025-06-06T10:00:00Z"}};
  // A history that already goes to -5: buy 10, sell 15, buy 5.
  const std::vector<T> alreadyShort = {{10, 10, 100, "2025-06-02T10:00:00Z"},
                                       {11, -15, 120, "2025-06-03T10:00:00Z"},
                                       {12, 5, 100, "2025-06-04T10:00:00Z"}};
  struct Case {
    const char* name;
    std::vector<T> trades;
    int trade;
    bool remove;
    std::optional<double> shares;
    bool keeps;
  };
  // As the cases expect, an edit is kept when the lowest running holding stays at or above zero,
  // or no lower than the history's own low. In alreadyShort that low is -5: a last buy of 1 keeps
  // -5, a first buy of 9 gives -6, and a sale of 14 lifts the low to -4. An unknown id changes
  // nothing.
  const Case cases[] = {
      {"smaller buy before a sale", monFri, 10, false, 5, false},
      {"larger buy", monFri, 10, false, 15, true},
      {"deleting the sale", monFri, 11, true, std::nullopt, true},
      {"deleting the buy", monFri, 10, true, std::nullopt, false},
      {"larger sale", monFri, 11, false, -11, false},
      {"an unknown trade", monFri, 99, true, std::nullopt, true},
      {"still down to -5", alreadyShort, 12, false, 1, true},
      {"down to -6", alreadyShort, 10, false, 9, false},
      {"no deeper than before", alreadyShort, 11, false, -14, true},
      {"other tickers do not count",
       {{10, 10, 100, "2025-06-02T10:00:00Z"}, {11, -10, 1, "2025-06-03T10:00:00Z", "BBB"}},
       10,
       false,
       1,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A removal passes no new share count.
    EXPECT_EQ(keepsPositions(stateOf(c.trades), uuid(c.trade), c.remove, c.shares), c.keeps);
  }
}

TEST(KeepsPositionsTest, VoidedTradesAreNotPartOfTheHistory) {
  // The buy that covered the sale is voided: the history already goes to -10, and changing the voided
  // buy cannot make it worse.
  const auto s = stateOf({{10, 10, 100, "2025-06-02T10:00:00Z"}, {11, -10, 120, "2025-06-06T10:00:00Z"}},
                         {rec(tradeVoid(uuid(10)))});
  // With the buy voided, the sale alone already reaches -10. Any size for the voided buy is
  // accepted, and so is a sale kept at -10, but -11 goes deeper.
  EXPECT_TRUE(keepsPositions(s, uuid(10), false, 1));
  EXPECT_TRUE(keepsPositions(s, uuid(11), false, -10));
  EXPECT_FALSE(keepsPositions(s, uuid(11), false, -11));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
