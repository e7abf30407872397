/*
 * Tests the performance figures computed over per-ticker trade rows: realised gains by local month
 * and year, an instant's local month under a changing offset, win rate, cash flow over a period,
 * value along a price axis, and period gain. Amounts are converted with kRates, which gives USD1 a
 * rate of 10 and every other ticker a rate of 1. Local time comes from a UtcOffset returning
 * seconds east of UTC.
 */
#include "domain/performance.h"

#include <gtest/gtest.h>

#include <string>

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

Instant at(const char* text) {
  return parseIsoInstant(text).value();
}

// heldAfter is the holding after the trade; realized stays empty for buys.
TradeRow row(const char* time, double shares, double price, double heldAfter,
             std::optional<double> realized = {}) {
  TradeRow r;
  r.tradeTime = at(time);
  r.shares = shares;
  r.price = price;
  r.heldAfter = heldAfter;
  r.realized = realized;
  return r;
}

const UtcOffset kStockholmWinter = [](Instant) -> std::int64_t { return 3600; };
const ToRef kRates = [](const std::string& ticker) { return ticker == "USD1" ? 10.0 : 1.0; };

TEST(PerformanceTest, RealisedGainsByLocalMonth) {
  RowsByTicker rows;
  rows["SEK1"] = {
      row("2025-02-10T10:00:00Z", 100, 10, 100),
      // 00:30 on 1 March in Stockholm is still February in UTC.
      row("2025-02-28T23:30:00Z", -10, 12, 90, 20),
      row("2025-03-20T10:00:00Z", -10, 9, 80, -10),
      row("2025-04-02T10:00:00Z", -10, 11, 70, 10),
      // 23:30 on 31 December UTC is already the new year in Stockholm.
      row("2025-12-31T23:30:00Z", -10, 11, 60, 10),
  };
  rows["USD1"] = {row("2024-05-01T10:00:00Z", 10, 10, 10), row("2024-06-01T10:00:00Z", -5, 12, 5, 10)};

  // Expected sums: USD1's gain of 10 becomes 100 at rate 10. March gets 20 from the sale at local
  // 1 March plus -10, giving 10. The December sale lands in January 2026, so 2025 totals 20.
  // Months without sales get no entry.
  const auto months = realizedByMonth(kRates, rows, kStockholmWinter);
  const std::map<YearMonth, double> expected = {
      {{2024, 6}, 100}, {{2025, 3}, 10}, {{2025, 4}, 10}, {{2026, 1}, 10}};
  EXPECT_EQ(months, expected);
  EXPECT_DOUBLE_EQ(realizedInYear(kRates, rows, 2025, kStockholmWinter), 20);
  EXPECT_DOUBLE_EQ(realizedInYear(kRates, rows, 2024, kStockholmWinter), 100);
  EXPECT_DOUBLE_EQ(realizedInYear(kRates, rows, 2023, kStockholmWinter), 0);

  // In UTC the first sale belongs to February.
  const auto utc = realizedByMonth(kRates, rows, [](Instant) -> std::int64_t { return 0; });
  EXPECT_EQ(utc.at({2025, 2}), 20);
}

TEST(PerformanceTest, LocalMonthFollowsAnOffsetThatChanges) {
  // A zone whose offset changes: five hours west of Greenwich, then two hours east.
  const Instant change = at("2025-03-31T12:00:00Z");
  const UtcOffset zone = [change](Instant t) -> std::int64_t { return t < change ? -5 * 3600 : 2 * 3600; };
  EXPECT_EQ(localMonth(at("2025-03-01T03:00:00Z"), zone),
            (YearMonth{2025, 2}));  // 22:00 local on 28 February
  EXPECT_EQ(localMonth(at("2025-03-31T22:30:00Z"), zone), (YearMonth{2025, 4}));  // 00:30 local on 1 April
  EXPECT_EQ(localMonth(at("1969-12-31T23:00:00Z"), kStockholmWinter), (YearMonth{1970, 1}));
  // Before the epoch too: 00:30 UTC at five hours west is 19:30 on 31 December 1969.
  EXPECT_EQ(localMonth(at("1970-01-01T00:30:00Z"), zone), (YearMonth{1969, 12}));
}

TEST(PerformanceTest, WinRateCountsSalesAndWins) {
  RowsByTicker rows;
  rows["A"] = {row("2025-01-01T10:00:00Z", 10, 10, 10), row("2025-01-02T10:00:00Z", -2, 12, 8, 4),
               row("2025-01-03T10:00:00Z", -2, 8, 6, -4), row("2025-01-04T10:00:00Z", -2, 10, 4, 0)};
  rows["B"] = {row("2025-01-01T10:00:00Z", 5, 10, 5), row("2025-01-02T10:00:00Z", -1, 20, 4, 10),
               row("2025-01-03T10:00:00Z", -1, 20, 3)};  // a sale without a realised amount
  // Every negative-share row counts as a sale, even one without a realised amount, and only a
  // positive amount counts as a win. A has 3 sales and 1 win, since a gain of 0 is no win, and B
  // has 2 sales and 1 win.
  const WinRate r = winRate(rows);
  EXPECT_EQ(r.sales, 5);
  EXPECT_EQ(r.wins, 2);
}

TEST(PerformanceTest, CashFlowExcludesTheStartAndIncludesTheEnd) {
  RowsByTicker rows;
  rows["USD1"] = {row("2025-01-01T10:00:00Z", 10, 10, 10), row("2025-01-05T10:00:00Z", -4, 15, 6)};
  rows["SEK1"] = {row("2025-01-03T10:00:00Z", 7, 100, 7)};
  struct Case {
    const char* from;
    const char* to;
    double flow;
  };
  // Buys add and sales subtract their value at the rate: USD1 10 at 10 is 1000, its sale of 4 at
  // 15 is 600, and SEK1 7 at 100 is 700. A trade exactly at the start is left out, and one exactly
  // at the end is counted.
  const Case cases[] = {
      {"2024-12-31T00:00:00Z", "2025-02-01T00:00:00Z", 1000 - 600 + 700},
      {"2025-01-01T10:00:00Z", "2025-02-01T00:00:00Z", -600 + 700},        // starts exactly at the first buy
      {"2024-12-31T00:00:00Z", "2025-01-05T10:00:00Z", 1000 - 600 + 700},  // ends exactly at the sale
      {"2024-12-31T00:00:00Z", "2025-01-05T09:59:59.999999Z", 1000 + 700},
      {"2025-01-06T00:00:00Z", "2025-02-01T00:00:00Z", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    EXPECT_DOUBLE_EQ(cashFlow(at(c.from), at(c.to), kRates, rows), c.flow);
  }
}

TEST(PerformanceTest, ValueHistoryAlongTheLongestPriceHistory) {
  OrderedMap<PriceHistory> prices;
  prices["SEK1"] = {{at("2025-01-01T00:00:00Z"), 10},
                    {at("2025-01-02T00:00:00Z"), 11},
                    {at("2025-01-03T00:00:00Z"), 12},
                    {at("2025-01-04T00:00:00Z"), 13}};
  // Starts after the axis: valued at its first known price before that.
  prices["USD1"] = {{at("2025-01-03T00:00:00Z"), 5}, {at("2025-01-04T00:00:00Z"), 6}};
  prices["SHORTER"] = {{at("2025-01-03T00:00:00Z"), 100}};
  RowsByTicker rows;
  rows["SEK1"] = {row("2024-12-01T00:00:00Z", 10, 9, 10), row("2025-01-03T00:00:00Z", -10, 12, 0, 30)};
  // Bought after the axis starts: nothing before its first trade.
  rows["USD1"] = {row("2025-01-01T12:00:00Z", 2, 4, 2)};
  rows["NOPRICES"] = {row("2024-12-01T00:00:00Z", 100, 9, 100)};

  // The axis is SEK1's four points, the longest history. Day 1 is SEK1's 10 * 10, with USD1 not
  // yet bought. Day 2 adds USD1's 2 shares at its first known price of 5, times rate 10. On day 3
  // the sale at that instant leaves SEK1 at 0.
  const ValueHistory h = valueHistory(prices, kRates, rows);
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[0].at, at("2025-01-01T00:00:00Z"));
  EXPECT_DOUBLE_EQ(h[0].value, 100);
  EXPECT_DOUBLE_EQ(h[1].value, 110 + 2 * 5 * 10);
  EXPECT_DOUBLE_EQ(h[2].value, 2 * 5 * 10);  // SEK1 sold out at that very instant
  EXPECT_DOUBLE_EQ(h[3].value, 2 * 6 * 10);

  // No price histories means no axis, so there are no points.
  EXPECT_TRUE(valueHistory({}, kRates, rows).empty());
}

TEST(PerformanceTest, PeriodGainNetOfMoneyPutIn) {
  const ValueHistory h = {{at("2025-01-01T00:00:00Z"), 100000},
                          {at("2025-02-01T00:00:00Z"), 110000},
                          {at("2025-03-01T00:00:00Z"), 120000}};
  // Last value minus first minus money put in gives 120000 - 100000 - 15000 = 5000, and an empty
  // history gains 0.
  EXPECT_DOUBLE_EQ(periodGain(h, 15000), 5000);
  EXPECT_DOUBLE_EQ(periodGain({}, 15000), 0);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
