/*
 * Holds the parts of market data that need no service: the range table for price history, display
 * helpers, a default search that marks the service as reached, an offline search over stored
 * instruments and built-in lists, and the rule for stale quotes. searchKnown merges both sources,
 * ranks the matches and cuts the result to a limit; isStale is a fixed 180-second test.
 */
#include "data/services/market_data.h"

#include <QString>
#include <algorithm>
#include <array>
#include <set>

#include "data/services/yahoo/yahoo_mapper.h"

namespace vantory {

// A function-local static gives callers one shared empty series they can return by reference when
// nothing is cached.
const Series& Series::none() {
  static const Series empty;
  return empty;
}

const PriceRangeInfo& priceRangeInfo(PriceRange range) {
  static constexpr qint64 minute = 60;
  // Rows must follow the enum's order because the range value indexes the table; at() throws
  // rather than reading past the seven rows.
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
  // When the instrument was never stored, the symbol is derived from the ticker alone, without a
  // name.
  if (auto i = market_.instrument(ticker)) return i->symbol;
  return displaySymbol(ticker);
}

std::string listingLine(const Instrument& instrument) {
  if (instrument.exchDisp && !instrument.exchDisp->empty())
    return instrument.symbol + " \u00b7 " + *instrument.exchDisp;
  if (!instrument.currency.empty()) return instrument.symbol + " \u00b7 " + instrument.currency;
  return instrument.symbol;
}

QCoro::Task<InstrumentSearch> MarketData::findInstruments(std::string text) {
  std::vector<Instrument> found = co_await search(std::move(text));
  // This default always marks the answer as reached, even when search found nothing; only an
  // override can report the service as out of reach.
  co_return InstrumentSearch{std::move(found), true};
}

namespace {

// The kind a list entry's symbol shows: "^" indices, "=X" currency pairs, "=F" futures.
AssetKind kindOfListed(const std::string& symbol) {
  if (symbol.starts_with('^')) return AssetKind::marketIndex;
  if (symbol.ends_with("=X")) return AssetKind::currency;
  if (symbol.ends_with("=F")) return AssetKind::commodity;
  return AssetKind::stock;
}

QString folded(const std::string& text) {
  return QString::fromStdString(text).toCaseFolded();
}

}  // namespace

std::vector<Instrument> searchKnown(const std::string& text, const std::map<std::string, Instrument>& known,
                                    const std::vector<StockList>& lists, std::size_t limit) {
  const QString wanted = QString::fromStdString(text).trimmed().toCaseFolded();
  if (wanted.isEmpty() || limit == 0) return {};
  std::vector<Instrument> candidates;
  std::set<std::string> seen;
  // Stored instruments go in first, so when a list repeats one of their tickers the seen set skips
  // the list entry.
  for (const auto& [ticker, instrument] : known) {
    if (seen.insert(ticker).second) candidates.push_back(instrument);
  }
  for (const StockList& list : lists) {
    for (const std::string& symbol : list.symbols) {
      if (!seen.insert(symbol).second) continue;
      Instrument listed;
      listed.ticker = symbol;
      const auto name = list.names.find(symbol);
      listed.name = name != list.names.end() ? name->second : symbol;
      listed.symbol = displaySymbol(symbol, listed.name);
      listed.kind = kindOfListed(symbol);
      listed.currency = currencyOfTicker(symbol).value_or(std::string());
      candidates.push_back(std::move(listed));
    }
  }
  // 0: the ticker or symbol itself, 1: they begin with the text, 2: the name contains it.
  std::vector<std::pair<int, const Instrument*>> ranked;
  for (const Instrument& candidate : candidates) {
    const QString ticker = folded(candidate.ticker);
    const QString symbol = folded(candidate.symbol);
    int rank = -1;
    // For the text "vol", a ticker "VOL" ranks 0, "VOLV-B.ST" ranks 1, and an entry whose ticker
    // differs but whose name holds "Volvo" ranks 2; anything else is dropped.
    if (ticker == wanted || symbol == wanted)
      rank = 0;
    else if (ticker.startsWith(wanted) || symbol.startsWith(wanted))
      rank = 1;
    else if (folded(candidate.name).contains(wanted))
      rank = 2;
    if (rank >= 0) ranked.emplace_back(rank, &candidate);
  }
  // Ties in rank fall back to ticker order; the pointers stay valid because candidates is not
  // changed after this point.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second->ticker < b.second->ticker;
  });
  std::vector<Instrument> out;
  for (const auto& [rank, instrument] : ranked) {
    if (out.size() == limit) break;
    out.push_back(*instrument);
  }
  return out;
}

bool isStale(const Quote& quote, const QDateTime& now) {
  // A fetch time in the future gives a negative gap and so counts as fresh.
  return quote.fetchedAt.msecsTo(now) > 180 * 1000;
}

}  // namespace vantory
