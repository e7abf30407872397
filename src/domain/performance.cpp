/*
 * Derives performance figures from per-ticker trade rows and price histories, converting each
 * ticker's amounts with a rate that is looked up at most once per ticker per call. realizedByMonth
 * buckets realised gains by local month through localMonth, and realizedInYear sums those buckets
 * for one year. cashFlow sums signed trade amounts in a time window. valueHistory samples held
 * shares and prices along the longest price history, and periodGain nets such a history against
 * cashFlow's result.
 */
#include "domain/performance.h"

#include <algorithm>
#include <optional>

#include "domain/ledger_math.h"

namespace vantory {
namespace {

// Floor division, so that instants before the epoch fall on the right day.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  // Truncating division rounds toward zero, so step down one when there is a remainder and the
  // signs differ. Example: -1 / 86,400,000,000 truncates to 0 but floors to -1, the day before the
  // epoch.
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Year and month of a day count since 1970-01-01 (Howard Hinnant's civil_from_days).
YearMonth civilMonth(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
  return {static_cast<int>(year), month};
}

// Shares held at an instant: `heldAfter` of the last row not after it, 0 before the first.
double sharesAt(const std::vector<TradeRow>& rows, Instant at) {
  // Rows must be in time order. upper_bound finds the first row strictly after `at`, so a trade at
  // exactly `at` already counts.
  const auto it = std::upper_bound(rows.begin(), rows.end(), at,
                                   [](Instant t, const TradeRow& r) { return t < r.tradeTime; });
  return it == rows.begin() ? 0.0 : std::prev(it)->heldAfter;
}

// Price at an instant: the last point not after it, or the first point for an earlier instant.
std::optional<double> priceAt(const PriceHistory& history, Instant at) {
  if (history.empty()) return std::nullopt;
  const auto it = std::upper_bound(history.begin(), history.end(), at,
                                   [](Instant t, const PricePoint& p) { return t < p.at; });
  // An instant before the first point takes the first price rather than none; only an empty
  // history gives none.
  return it == history.begin() ? history.front().price : std::prev(it)->price;
}

}  // namespace

YearMonth localMonth(Instant instant, const UtcOffset& offset) {
  // Offset seconds are scaled to microseconds before flooring to a day. Example: 23:30 UTC on 31
  // January with offset 3600 is 00:30 on 1 February locally, so the month is February.
  const std::int64_t localMicros = instant.time_since_epoch().count() + offset(instant) * 1'000'000;
  return civilMonth(floorDiv(localMicros, 86'400'000'000LL));
}

std::map<YearMonth, double> realizedByMonth(const ToRef& toRef, const RowsByTicker& rows,
                                            const UtcOffset& offset) {
  std::map<YearMonth, double> months;
  for (const auto& e : rows) {
    std::optional<double> rate;
    for (const TradeRow& r : e.value) {
      if (!r.realized) continue;
      // The rate is asked for only when a ticker has a realised row, and then only once; tickers
      // without sales never call toRef.
      if (!rate) rate = toRef(e.key());
      months[localMonth(r.tradeTime, offset)] += *r.realized * *rate;
    }
  }
  return months;
}

double realizedInYear(const ToRef& toRef, const RowsByTicker& rows, int year, const UtcOffset& offset) {
  double sum = 0;
  // Builds every month's totals and keeps those of the year, so the year boundary follows the same
  // local offset as the months.
  for (const auto& [month, amount] : realizedByMonth(toRef, rows, offset)) {
    if (month.year == year) sum += amount;
  }
  return sum;
}

WinRate winRate(const RowsByTicker& rows) {
  WinRate rate;
  for (const auto& e : rows) {
    for (const TradeRow& r : e.value) {
      // Any row without positive shares counts as a sale; a sale without a realised figure is not
      // a win.
      if (r.shares > 0) continue;
      ++rate.sales;
      if (r.realized.value_or(0.0) > 0) ++rate.wins;
    }
  }
  return rate;
}

double cashFlow(Instant from, Instant to, const ToRef& toRef, const RowsByTicker& rows) {
  double sum = 0;
  for (const auto& e : rows) {
    std::optional<double> rate;
    for (const TradeRow& r : e.value) {
      // The window is open at `from` and closed at `to`, so a trade exactly at `from` belongs to
      // the earlier period. Example: a buy of 10 at 5 with rate 2 adds 100, and a sale of -4 at 6
      // subtracts 48.
      if (r.tradeTime <= from || r.tradeTime > to) continue;
      if (!rate) rate = toRef(e.key());
      sum += r.shares * r.price * *rate;
    }
  }
  return sum;
}

ValueHistory valueHistory(const OrderedMap<PriceHistory>& histories, const ToRef& toRef,
                          const RowsByTicker& rows) {
  const PriceHistory* axis = nullptr;
  for (const auto& e : histories) {
    // The comparison is strict, so among equally long histories the first in map order becomes the
    // axis.
    if (axis == nullptr || e.value.size() > axis->size()) axis = &e.value;
  }
  if (axis == nullptr) return {};

  struct Line {
    const std::vector<TradeRow>* rows;
    const PriceHistory* prices;
    double rate;
  };
  std::vector<Line> lines;
  for (const auto& e : rows) {
    const PriceHistory* prices = histories.find(e.key());
    // Tickers without a price history add nothing to any point of the result.
    if (prices == nullptr || prices->empty()) continue;
    lines.push_back({&e.value.all(), prices, toRef(e.key())});
  }

  ValueHistory out;
  out.reserve(axis->size());
  for (const PricePoint& point : *axis) {
    double value = 0;
    for (const Line& line : lines) {
      const double shares = sharesAt(*line.rows, point.at);
      // Positions at or below the epsilon count as closed, so float residue after a full sale adds
      // no value.
      if (shares <= kShareEpsilon) continue;
      value += shares * priceAt(*line.prices, point.at).value_or(0.0) * line.rate;
    }
    out.push_back({point.at, value});
  }
  return out;
}

double periodGain(const ValueHistory& history, double flows) {
  if (history.empty()) return 0.0;
  // Example: first value 1000, last 1300 and flows 200 give a gain of 100.
  return history.back().value - history.front().value - flows;
}

}  // namespace vantory
