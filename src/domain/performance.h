#pragma once

// Performance over time from a portfolio's trade rows and price histories: realised gains by month
// and year, winning sales, money put in, the value over time and the gain net of that money.
// Amounts are in the reference currency. Local time is given by the caller; nothing here reads a
// clock or a time zone.

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "domain/ids.h"
#include "domain/ordered_map.h"
#include "domain/portfolio.h"

namespace vantory {

// A calendar month in local time.
struct YearMonth {
  int year = 1970;
  unsigned month = 1;  // 1-12
  auto operator<=>(const YearMonth&) const = default;
};

// Trade rows of one portfolio, by ticker, each list in time order (as `tradeRows` gives them). An
// open holding's rows are those of the portfolio's figures, shared rather than walked again.
using RowsByTicker = OrderedMap<TradeRows>;
// The rate from a ticker's quote currency to the reference currency.
using ToRef = std::function<double(const std::string& ticker)>;
// The local clock's offset from UTC, in seconds, at an instant (positive east of Greenwich).
using UtcOffset = std::function<std::int64_t(Instant)>;

struct PricePoint {
  Instant at;
  double price = 0;
};
using PriceHistory = std::vector<PricePoint>;  // in time order, in the quote currency

struct ValuePoint {
  Instant at;
  double value = 0;
};
using ValueHistory = std::vector<ValuePoint>;

// The local calendar month of an instant.
YearMonth localMonth(Instant instant, const UtcOffset& offset);

// Realised gain of the sales of each month (local time); months without sales are absent.
std::map<YearMonth, double> realizedByMonth(const ToRef& toRef, const RowsByTicker& rows,
                                            const UtcOffset& offset);
double realizedInYear(const ToRef& toRef, const RowsByTicker& rows, int year, const UtcOffset& offset);

struct WinRate {
  int sales = 0;
  int wins = 0;  // sales with a positive realised gain
};
WinRate winRate(const RowsByTicker& rows);

// Money put in after `from` up to and including `to`: buys count positive, sales negative.
double cashFlow(Instant from, Instant to, const ToRef& toRef, const RowsByTicker& rows);

// The portfolio's value along the time axis of its longest price history.
ValueHistory valueHistory(const OrderedMap<PriceHistory>& histories, const ToRef& toRef,
                          const RowsByTicker& rows);

// Last value minus first value minus the money put in between (`flows`, from `cashFlow`).
double periodGain(const ValueHistory& history, double flows);

}  // namespace vantory
