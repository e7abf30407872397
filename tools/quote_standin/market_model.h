#pragma once

// Generated market data for the quote stand-in: every symbol gets a listing (exchange, currency,
// trading hours) from its form, a daily random walk from a seed, and an intraday path per session
// that ends at that day's close. The same seed and the same "now" always give the same numbers.

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantory::standin {

struct Listing {
  std::string quoteType;         // EQUITY, INDEX, CURRENCY, FUTURE, MUTUALFUND
  std::string exchange;          // short code, as "exchangeName"
  std::string fullExchangeName;  // display name
  std::string currency;
  QByteArray timeZone;  // IANA name
  int openMinute = 0;   // local minutes after midnight
  int closeMinute = 0;
  bool daily = false;  // priced once a day (funds)
};

struct Point {
  qint64 time = 0;  // seconds since 1970
  double close = 0;
  bool gap = false;  // the service sends null for some bars
};

// What the model knows of one symbol at one instant.
struct Snapshot {
  double price = 0;
  double previousClose = 0;
  double open = 0;
  double dayLow = 0;
  double dayHigh = 0;
  double volume = 0;
  double avgVolume = 0;
  double low52 = 0;
  double high52 = 0;
  qint64 periodStart = 0;  // the regular session shown as "currentTradingPeriod"
  qint64 periodEnd = 0;
  int gmtOffset = 0;
};

class MarketModel {
 public:
  explicit MarketModel(std::uint64_t seed) : seed_(seed) {}

  // The listing of a symbol the model serves; none for symbols it does not know (those starting with
  // "ZZZ", lower-case text, unknown currency codes).
  [[nodiscard]] std::optional<Listing> listing(const std::string& symbol) const;
  [[nodiscard]] std::string name(const std::string& symbol) const;
  [[nodiscard]] Snapshot snapshot(const std::string& symbol, const QDateTime& now);
  // Chart points for a `range` ("1d", "5d", "1mo", "3mo", "6mo", "1y", "2y", "5y", "10y", "ytd", "max")
  // and `interval` ("5m", "15m", "30m", "1h", "1d", "1wk", "1mo").
  [[nodiscard]] std::vector<Point> chart(const std::string& symbol, const std::string& range,
                                         const std::string& interval, const QDateTime& now);

  // A deterministic number in [0, 1) for the symbol and the stream.
  [[nodiscard]] double uniform(const std::string& symbol, std::uint64_t stream,
                               std::uint64_t index = 0) const;

  // Symbols with names the search endpoint finds by name.
  [[nodiscard]] static const std::vector<std::pair<std::string, std::string>>& catalog();
  // (ISIN, symbol) of the catalogue's securities; a security listed on two exchanges appears twice.
  [[nodiscard]] static const std::vector<std::pair<std::string, std::string>>& isins();
  // True for text shaped like an ISIN: two letters, nine letters or digits, a digit.
  [[nodiscard]] static bool looksLikeIsin(const std::string& text);

 private:
  struct Walk {
    Listing listing;
    double base = 0;
    double dailyVol = 0;
    std::vector<double> closes;  // by day since the first day, weekends repeat the Friday
  };

  Snapshot snapshotLocked(const std::string& symbol, const QDateTime& now);
  Walk& walk(const std::string& symbol, qint64 untilDay);
  [[nodiscard]] double gaussian(const std::string& symbol, std::uint64_t stream, std::uint64_t index) const;
  double close(Walk& w, const std::string& symbol, qint64 day);
  // The prices of one session at 5-minute steps, from the open to that day's close.
  std::vector<double> session(Walk& w, const std::string& symbol, qint64 day);

  std::uint64_t seed_;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<Walk>> walks_;
};

}  // namespace vantory::standin
