#pragma once

// What the rest of the program knows of markets: price snapshots, price history, news, company
// profiles, market hours and the built-in stock lists, and the interface of the one service that
// provides them. The service never fails loudly: it answers from its caches, or with nothing.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/repositories/instrument_repository.h"
#include "data/services/company_report.h"

namespace vantory {

// One price snapshot of one symbol, in the symbol's own trading currency.
struct Quote {
  std::string symbol;    // Yahoo symbol, the key used everywhere
  std::string currency;  // ISO code; empty when the service gave none
  double price = 0;
  double previousClose = 0;  // equals price when unknown
  double low52 = 0;          // equals price when unknown
  double high52 = 0;         // equals price when unknown
  std::optional<double> open;
  std::optional<double> dayLow;
  std::optional<double> dayHigh;
  std::optional<double> volume;
  std::optional<double> avgVolume;
  std::optional<double> marketCap;
  std::optional<double> pe;
  std::optional<double> eps;
  std::optional<double> dividendYield;
  std::optional<double> beta;  // only from the full quote
  QDateTime fetchedAt;

  // The day's change in percent.
  [[nodiscard]] double changePct() const { return (price / previousClose - 1) * 100; }

  friend bool operator==(const Quote&, const Quote&) = default;
};

struct SeriesPoint {
  QDateTime at;  // UTC
  double close = 0;

  friend bool operator==(const SeriesPoint&, const SeriesPoint&) = default;
};

// Price history, oldest first, as the service returned it.
struct Series {
  std::vector<SeriesPoint> points;

  [[nodiscard]] bool empty() const { return points.empty(); }
  static const Series& none();

  friend bool operator==(const Series&, const Series&) = default;
};

struct Headline {
  std::string ticker;  // empty for general market news
  std::string title;
  std::string publisher;
  QDateTime publishedAt;            // UTC
  std::optional<std::string> link;  // only an https address

  friend bool operator==(const Headline&, const Headline&) = default;
};

struct Profile {
  std::optional<std::string> about;
  // Labelled facts in insertion order; keys from "Sector", "Industry", "Headquarters", "Employees",
  // "Website".
  std::vector<std::pair<std::string, std::string>> facts;
  std::optional<double> beta;

  friend bool operator==(const Profile&, const Profile&) = default;
};

enum class MarketState { open, closed, daily };

struct MarketStatus {
  MarketState state = MarketState::closed;
  std::string exchange;               // display name, possibly empty
  std::optional<QDateTime> closesAt;  // UTC; only when open
  std::optional<QDateTime> opensAt;   // UTC; only when closed and the next opening is known

  friend bool operator==(const MarketStatus&, const MarketStatus&) = default;
};

// The spans of price history, each with its own freshness period.
enum class PriceRange { d1, w1, m1, m3, y1, y5, max };

struct PriceRangeInfo {
  const char* name;      // "d1", ...
  const char* range;     // the chart endpoint's `range`
  const char* interval;  // the chart endpoint's `interval`
  qint64 freshSecs;      // how long a fetched series counts as fresh
};
const PriceRangeInfo& priceRangeInfo(PriceRange range);

// A built-in list of symbols with their display names.
struct StockList {
  std::string name;
  std::vector<std::string> symbols;
  std::map<std::string, std::string> names;  // symbol → display name
};

// The answer to an instrument search, and whether the quote service gave it.
struct InstrumentSearch {
  std::vector<Instrument> found;
  // False when the quote service could not be reached (or gave no usable answer); `found` then holds
  // what is known without it.
  bool reached = true;

  friend bool operator==(const InstrumentSearch&, const InstrumentSearch&) = default;
};

class MarketData {
 public:
  virtual ~MarketData() = default;

  // Reads the built-in lists and the last stored quotes; no network.
  virtual QCoro::Task<void> init() = 0;
  // Prices of many symbols, batch by batch; fresh ones are not asked again. Symbols never seen are
  // missing from the answer.
  virtual QCoro::Task<std::map<std::string, Quote>> quotes(std::vector<std::string> symbols) = 0;
  // The full quote of one symbol, falling back to its batch quote.
  virtual QCoro::Task<std::optional<Quote>> quote(std::string symbol) = 0;
  // The last known quote whatever its age; no network.
  [[nodiscard]] virtual std::optional<Quote> lastQuote(const std::string& symbol) const = 0;
  virtual QCoro::Task<Series> series(std::string symbol, PriceRange range) = 0;
  virtual QCoro::Task<std::vector<Instrument>> search(std::string text) = 0;
  // The same search for views that must tell "nothing found" from "the service is out of reach";
  // out of reach, the built-in lists and the instruments already known are searched instead.
  virtual QCoro::Task<InstrumentSearch> findInstruments(std::string text);
  // Builds, stores and returns the full description of one instrument.
  virtual QCoro::Task<std::optional<Instrument>> lookup(std::string symbol) = 0;
  [[nodiscard]] virtual std::optional<Instrument> instrument(const std::string& ticker) const = 0;
  // Units of `to` that one unit of `from` is worth.
  virtual QCoro::Task<std::optional<double>> fx(std::string from, std::string to) = 0;
  virtual QCoro::Task<std::vector<Headline>> news(std::vector<std::string> symbols) = 0;
  virtual QCoro::Task<std::vector<Headline>> marketNews() = 0;
  [[nodiscard]] virtual MarketStatus status(const std::string& exchange, const QDateTime& now) const = 0;
  virtual QCoro::Task<std::optional<CompanyReport>> report(std::string symbol) = 0;
  [[nodiscard]] virtual const std::vector<StockList>& lists() const = 0;
};

// How views name a ticker: the stored instrument's display symbol, else the derived one.
class MarketNames {
 public:
  explicit MarketNames(const MarketData& market) : market_(market) {}
  [[nodiscard]] std::string symbolFor(const std::string& ticker) const;

 private:
  const MarketData& market_;
};

// The display symbol with " · " and the exchange's display name, else the currency, when known.
std::string listingLine(const Instrument& instrument);

// True when `now` is more than 180 seconds after the quote was fetched.
bool isStale(const Quote& quote, const QDateTime& now);

// The instruments among `known` and the built-in `lists` whose ticker or display symbol begins with
// `text`, or whose name contains it, ignoring case: exact tickers first, then other ticker matches,
// then name matches, at most `limit`. Stored descriptions win over list entries of the same ticker.
std::vector<Instrument> searchKnown(const std::string& text, const std::map<std::string, Instrument>& known,
                                    const std::vector<StockList>& lists, std::size_t limit = 8);

// The trading currency a ticker's exchange suffix stands for ("VOLV-B.ST" trades in SEK, a plain
// "AAPL" on a US exchange in USD); none for suffixes whose currency is not certain (London quotes
// in pence) or unknown, and for indices, currency pairs and futures.
std::optional<std::string> currencyOfTicker(const std::string& ticker);

// The short symbol shown to the user: fund codes by name, indices without "^", currency pairs as
// "EUR/SEK", exchange suffixes dropped.
std::string displaySymbol(const std::string& symbol, const std::optional<std::string>& name = std::nullopt);

}  // namespace vantory
