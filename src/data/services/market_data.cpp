#include "data/services/market_data.h"

#include <array>

#include "data/services/yahoo/yahoo_mapper.h"

namespace vantory {

const Series& Series::none() {
  static const Series empty;
  return empty;
}

const PriceRangeInfo& priceRangeInfo(PriceRange range) {
  static constexpr qint64 minute = 60;
  static const std::array<PriceRangeInfo, 7> table = {{
      {"d1", "1d", "5m", minute},
      {"w1", "5d", "30m", 30 * minute},
      {"m1", "1mo", "1d", 30 * minute},
      {"m3", "3mo", "1d", 30 * minute},
      {"y1", "1y", "1d", 6 * 60 * minute},
      {"y5", "5y", "1wk", 6 * 60 * minute},
      {"max", "max", "1mo", 6 * 60 * minute},
  }};
  return table.at(static_cast<std::size_t>(range));
}

std::string MarketNames::symbolFor(const std::string& ticker) const {
  if (auto i = market_.instrument(ticker)) return i->symbol;
  return displaySymbol(ticker);
}

std::string listingLine(const Instrument& instrument) {
  if (instrument.exchDisp && !instrument.exchDisp->empty())
    return instrument.symbol + " \u00b7 " + *instrument.exchDisp;
  if (!instrument.currency.empty()) return instrument.symbol + " \u00b7 " + instrument.currency;
  return instrument.symbol;
}

bool isStale(const Quote& quote, const QDateTime& now) {
  return quote.fetchedAt.msecsTo(now) > 180 * 1000;
}

}  // namespace vantory
