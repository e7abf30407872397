/*
 * Reads the quote service's JSON through a few tolerant readers (member, text, number, epoch) that
 * turn any wrong shape into a null value, an absent result or the epoch, rather than an error. The
 * public mappers build quotes, price series, instruments, headlines, profiles and market status on
 * top of these readers. detail::instrument relies on displaySymbol and kindOf, and
 * currencyOfTicker guesses a currency from a ticker's exchange suffix alone. The only state kept
 * between calls is function-local static tables and compiled regular expressions.
 */
#include "data/services/yahoo/yahoo_mapper.h"

#include <QTimeZone>
#include <QUrl>
#include <array>
#include <cmath>
#include <map>
#include <regex>

namespace vantory {
namespace detail {

// A miss returns a function-local static null, so callers can chain member(member(x, "a"), "b")
// without checks. A hit refers into `value`, which must outlive the returned reference.
const Json& member(const Json& value, const char* key) {
  static const Json null;
  if (!value.is_object()) return null;
  const auto it = value.find(key);
  return it == value.end() ? null : *it;
}

// Numbers, null, objects and arrays give nullopt; nothing is converted to text.
std::optional<std::string> text(const Json& value, const char* key) {
  const Json& m = member(value, key);
  if (!m.is_string()) return std::nullopt;
  return m.get<std::string>();
}

// Recurses once per nesting level: {"raw": 12.5, "fmt": "12.50"} gives 12.5, and {"raw": {"raw":
// 3}} gives 3. A numeric string such as "12.5" is absent.
std::optional<double> number(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_object()) return number(member(value, "raw"));
  return std::nullopt;
}

QDateTime epoch(const Json& value) {
  // Beyond the year 9999 (or not finite) a stamp is no time at all: read like a missing one, since
  // converting such a double to an integer is undefined.
  constexpr double kLastSecond = 253402300799.0;
  // Null, a string or a missing member reads as 0, which is 1970-01-01T00:00:00Z.
  const double raw = value.is_number() ? value.get<double>() : 0.0;
  // Truncation goes toward zero: 1.9 gives second 1 and -1.9 gives second -1.
  const auto secs =
      std::isfinite(raw) && std::fabs(raw) <= kLastSecond ? static_cast<qint64>(std::trunc(raw)) : 0;
  return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
}

std::optional<Instrument> instrument(const Json& map) {
  const auto ticker = text(map, "symbol");
  if (!ticker) return std::nullopt;
  Instrument i;
  i.ticker = *ticker;
  i.name = *ticker;
  // The first key that holds text wins, so "longname" beats "shortName". With none of the four,
  // the name stays the ticker.
  for (const char* key : {"longname", "longName", "shortname", "shortName"}) {
    if (auto name = text(map, key)) {
      i.name = *name;
      break;
    }
  }
  // Derived after the name is settled, because displaySymbol shows the name in place of "0P"
  // tickers.
  i.symbol = displaySymbol(i.ticker, i.name);
  auto type = text(map, "quoteType");
  // Search and full-quote entries carry quoteType, while chart metas carry instrumentType. With
  // neither, kindOf gives stock.
  if (!type) type = text(map, "instrumentType");
  i.kind = kindOf(type, i.ticker);
  // Missing exchange texts become empty, whereas exchDisp stays absent.
  i.exchange = text(map, "exchange").value_or(text(map, "exchangeName").value_or(""));
  i.currency = text(map, "currency").value_or("");
  i.exchDisp = text(map, "exchDisp");
  return i;
}

std::string bareWebsite(const std::string& website) {
  static const std::regex scheme("^https?://(www\\.)?");
  std::string out = std::regex_replace(website, scheme, "", std::regex_constants::format_first_only);
  if (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace detail

namespace {

using detail::member;
using detail::number;
using detail::text;

// The fields a full quote and a chart meta share.
std::optional<Quote> baseQuote(const Json& map, const QDateTime& now) {
  const auto price = number(member(map, "regularMarketPrice"));
  const auto symbol = text(map, "symbol");
  // Both price and symbol are required. The 52-week bounds default to the price itself, so a quote
  // without them has a zero-width range.
  if (!price || !symbol) return std::nullopt;
  Quote q;
  q.symbol = *symbol;
  q.price = *price;
  q.currency = text(map, "currency").value_or("");
  q.low52 = number(member(map, "fiftyTwoWeekLow")).value_or(*price);
  q.high52 = number(member(map, "fiftyTwoWeekHigh")).value_or(*price);
  // Stamped with the caller's time, not any time carried in the answer.
  q.fetchedAt = now;
  return q;
}

}  // namespace

std::optional<Quote> quoteFromV7(const Json& result, const QDateTime& now) {
  auto q = baseQuote(result, now);
  if (!q) return std::nullopt;
  // A missing previous close becomes the price, which means a zero day change. The other fields
  // stay absent when omitted.
  q->previousClose = number(member(result, "regularMarketPreviousClose")).value_or(q->price);
  q->open = number(member(result, "regularMarketOpen"));
  q->dayLow = number(member(result, "regularMarketDayLow"));
  q->dayHigh = number(member(result, "regularMarketDayHigh"));
  q->volume = number(member(result, "regularMarketVolume"));
  q->avgVolume = number(member(result, "averageDailyVolume3Month"));
  q->marketCap = number(member(result, "marketCap"));
  q->pe = number(member(result, "trailingPE"));
  q->eps = number(member(result, "epsTrailingTwelveMonths"));
  q->dividendYield = number(member(result, "dividendYield"));
  return q;
}

std::optional<Quote> quoteFromMeta(const Json& meta, const QDateTime& now) {
  auto q = baseQuote(meta, now);
  if (!q) return std::nullopt;
  // Prefers previousClose, then chartPreviousClose, then the price itself.
  q->previousClose = number(member(meta, "previousClose"))
                         .value_or(number(member(meta, "chartPreviousClose")).value_or(q->price));
  q->dayLow = number(member(meta, "regularMarketDayLow"));
  q->dayHigh = number(member(meta, "regularMarketDayHigh"));
  q->volume = number(member(meta, "regularMarketVolume"));
  return q;
}

Series seriesFromChart(const Json& result) {
  Series s;
  const Json& stamps = member(result, "timestamp");
  const Json& quotes = member(member(result, "indicators"), "quote");
  // member(Json(), "") yields the static null, so a missing or empty quote list reaches the early
  // return below.
  const Json& closes =
      quotes.is_array() && !quotes.empty() ? member(quotes.front(), "close") : member(Json(), "");
  if (!stamps.is_array() || !closes.is_array()) return s;
  // Stamps and closes are paired by index, and the shorter array sets the length: 10 stamps and 8
  // closes give at most 8 points.
  const std::size_t n = std::min(stamps.size(), closes.size());
  s.points.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Skipping a null close drops only that point, so later stamps stay paired with their own
    // closes.
    if (!closes[i].is_number()) continue;
    s.points.push_back({detail::epoch(stamps[i]), closes[i].get<double>()});
  }
  return s;
}

std::vector<Instrument> instrumentsFromSearch(const Json& answer) {
  static const std::array<std::string_view, 6> kept = {"EQUITY", "ETF",   "MUTUALFUND",
                                                       "FUTURE", "INDEX", "CURRENCY"};
  std::vector<Instrument> out;
  const Json& quotes = member(answer, "quotes");
  if (!quotes.is_array()) return out;
  for (const Json& entry : quotes) {
    const auto type = text(entry, "quoteType");
    // Entries with no quoteType, or with one outside the six kept, are dropped before mapping.
    // Entries without a symbol are dropped by detail::instrument.
    if (!type || std::find(kept.begin(), kept.end(), *type) == kept.end()) continue;
    if (auto i = detail::instrument(entry)) out.push_back(std::move(*i));
  }
  return out;
}

std::vector<Headline> headlinesFromSearch(const Json& answer) {
  std::vector<Headline> out;
  const Json& news = member(answer, "news");
  if (!news.is_array()) return out;
  // Every news entry yields a headline, even one with no title. Missing texts become empty and a
  // missing time becomes the epoch.
  for (const Json& entry : news) {
    Headline h;
    const Json& related = member(entry, "relatedTickers");
    // Only the first related ticker is kept, and only when it is text.
    if (related.is_array() && !related.empty() && related.front().is_string()) {
      h.ticker = related.front().get<std::string>();
    }
    h.title = text(entry, "title").value_or("");
    h.publisher = text(entry, "publisher").value_or("");
    h.publishedAt = detail::epoch(member(entry, "providerPublishTime"));
    if (auto link = text(entry, "link"); link && link->starts_with("https://")) {
      if (QUrl(QString::fromStdString(*link), QUrl::StrictMode).isValid()) h.link = std::move(*link);
    }
    out.push_back(std::move(h));
  }
  return out;
}

std::optional<Profile> profileFromSummary(const Json& answer) {
  const Json& results = member(member(answer, "quoteSummary"), "result");
  // Only the first result is read; an empty or missing list gives no profile.
  if (!results.is_array() || results.empty()) return std::nullopt;
  const Json& first = results.front();
  const Json& asset = member(first, "assetProfile");
  const Json& stats = member(first, "defaultKeyStatistics");
  const Json& summary = member(first, "summaryDetail");

  Profile p;
  const std::string website = detail::bareWebsite(text(asset, "website").value_or(""));
  std::string headquarters;
  for (const char* key : {"city", "country"}) {
    // Joins whichever parts are present: "Oslo" and "Norway" give "Oslo, Norway", and a country
    // alone gives "Norway".
    if (auto part = text(asset, key)) headquarters += (headquarters.empty() ? "" : ", ") + *part;
  }
  // The display form of the sector wins over the plain one; the industry below works the same way.
  if (auto sector = text(asset, "sectorDisp") ? text(asset, "sectorDisp") : text(asset, "sector")) {
    p.facts.emplace_back("Sector", *sector);
  }
  if (auto industry = text(asset, "industryDisp") ? text(asset, "industryDisp") : text(asset, "industry")) {
    p.facts.emplace_back("Industry", *industry);
  }
  if (!headquarters.empty()) p.facts.emplace_back("Headquarters", headquarters);
  // The employee count is truncated: 1234.9 becomes "1234".
  if (const Json& employees = member(asset, "fullTimeEmployees"); employees.is_number()) {
    p.facts.emplace_back("Employees",
                         std::to_string(static_cast<long long>(std::trunc(employees.get<double>()))));
  }
  // Facts keep insertion order: Sector, Industry, Headquarters, Employees, Website, each only when
  // present.
  if (!website.empty()) p.facts.emplace_back("Website", website);
  p.about = text(asset, "longBusinessSummary");
  p.beta = number(member(stats, "beta"));
  // Beta comes from key statistics first and falls back to summary detail.
  if (!p.beta) p.beta = number(member(summary, "beta"));
  return p;
}

MarketStatus statusFromMeta(const Json& meta, const QDateTime& now) {
  MarketStatus s;
  s.exchange = text(meta, "fullExchangeName").value_or(text(meta, "exchangeName").value_or(""));
  // Mutual funds report as daily and skip the trading-period check.
  if (text(meta, "instrumentType") == "MUTUALFUND") {
    s.state = MarketState::daily;
    return s;
  }
  const Json& regular = member(member(meta, "currentTradingPeriod"), "regular");
  // Without a regular period, the state stays at MarketStatus's default.
  if (!regular.is_object()) return s;
  const QDateTime start = detail::epoch(member(regular, "start"));
  const QDateTime end = detail::epoch(member(regular, "end"));
  const QDateTime at = now.toUTC();
  // The period is half-open, so at exactly `end` the market is not open. After the end, neither
  // closesAt nor opensAt is set.
  if (at >= start && at < end) {
    s.state = MarketState::open;
    s.closesAt = end;
  } else if (start > at) {
    s.opensAt = start;
  }
  return s;
}

AssetKind kindOf(const std::optional<std::string>& type, const std::string& symbol) {
  static const std::array<std::string_view, 19> commodities = {
      "CL=F", "BZ=F", "NG=F", "HO=F", "RB=F", "GC=F", "SI=F", "HG=F", "PL=F", "PA=F",
      "ZC=F", "ZW=F", "ZS=F", "KC=F", "SB=F", "CC=F", "CT=F", "LE=F", "HE=F"};
  // An absent type counts as stock, and so does any type string not named below.
  if (!type) return AssetKind::stock;
  if (*type == "ETF" || *type == "MUTUALFUND") return AssetKind::fund;
  // A future becomes a commodity only when its ticker is in the table; any other future stays a
  // future.
  if (*type == "FUTURE") {
    return std::find(commodities.begin(), commodities.end(), symbol) != commodities.end()
               ? AssetKind::commodity
               : AssetKind::future;
  }
  if (*type == "INDEX") return AssetKind::marketIndex;
  if (*type == "CURRENCY") return AssetKind::currency;
  return AssetKind::stock;
}

std::string displaySymbol(const std::string& symbol, const std::optional<std::string>& name) {
  // "0P" tickers with a non-empty name show the name. Prefix "^" is dropped, so "^ABC" shows
  // "ABC".
  if (symbol.starts_with("0P") && name && !name->empty()) return *name;
  if (symbol.starts_with("^")) return symbol.substr(1);
  static const std::regex pair("^([A-Z]{3})([A-Z]{3})=X$");
  // Six capitals before "=X" form a pair: "EURUSD=X" gives "EUR/USD".
  if (std::smatch m; std::regex_match(symbol, m, pair)) return m[1].str() + "/" + m[2].str();
  const auto dot = symbol.rfind('.');
  // A suffix of one to three characters after a dot that is not leading is cut, provided the
  // symbol has no '='. So "VOLV-B.ST" gives "VOLV-B", while "CL=F" and "X.LONGER" stay whole.
  if (dot != std::string::npos && dot > 0 && symbol.find('=') == std::string::npos &&
      symbol.size() - dot - 1 <= 3) {
    return symbol.substr(0, dot);
  }
  return symbol;
}

std::optional<std::string> currencyOfTicker(const std::string& ticker) {
  // Exchange suffixes whose quotes are in the country's currency. London (".L"), Johannesburg
  // (".JO") and Tel Aviv (".TA") quote in hundredths and are left out.
  static const std::map<std::string, std::string, std::less<>> suffixes = {
      {"ST", "SEK"}, {"OL", "NOK"}, {"CO", "DKK"}, {"HE", "EUR"}, {"IC", "ISK"}, {"DE", "EUR"},
      {"F", "EUR"},  {"PA", "EUR"}, {"AS", "EUR"}, {"BR", "EUR"}, {"MI", "EUR"}, {"MC", "EUR"},
      {"LS", "EUR"}, {"VI", "EUR"}, {"IR", "EUR"}, {"SW", "CHF"}, {"TO", "CAD"}, {"V", "CAD"},
      {"AX", "AUD"}, {"NZ", "NZD"}, {"T", "JPY"},  {"HK", "HKD"}, {"SI", "SGD"}, {"WA", "PLN"},
      {"PR", "CZK"}, {"SA", "BRL"}, {"MX", "MXN"}, {"NS", "INR"}, {"BO", "INR"}, {"KS", "KRW"},
  };
  // Requires a base of capitals, digits, '&' or '-', followed by a one- or two-capital suffix.
  // Lowercase tickers match neither pattern.
  static const std::regex listed("^[A-Z0-9][A-Z0-9&-]*\\.([A-Z]{1,2})$");
  static const std::regex us("^[A-Z]{1,5}(-[A-Z])?$");
  std::smatch m;
  if (std::regex_match(ticker, m, listed)) {
    const auto found = suffixes.find(m[1].str());
    if (found != suffixes.end()) return found->second;
    // A suffix-shaped ticker whose suffix is not in the table, such as ".L", gives no currency
    // rather than reaching the USD check.
    return std::nullopt;
  }
  // A bare one-to-five-letter ticker, optionally with a one-letter class such as "ABC-B", is taken
  // as USD.
  if (std::regex_match(ticker, us)) return std::string("USD");
  return std::nullopt;
}

}  // namespace vantory
