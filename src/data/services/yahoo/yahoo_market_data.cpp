/*
 * Serves market data by fetching through YahooClient, mapping the answers with the mapper
 * functions, and keeping several in-memory caches. These hold light quotes in spark_, full quotes
 * in full_, chart series by symbol and range, rates per currency in SEK, and the last chart meta
 * per exchange for status(). init must run first: it reads the stock lists file and seeds spark_
 * and rates_ from the quote_cache table. Fetched quotes and new instruments go back to the
 * database through cacheWrite. Most failures are logged at debug level and become cached, stale or
 * empty results; loadReport instead lets client errors reach its caller.
 */
#include "data/services/yahoo/yahoo_market_data.h"

#include <QFile>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <set>

#include "data/logging.h"
#include "data/services/endpoints.h"
#include "data/services/yahoo/yahoo_mapper.h"
#include "domain/json_depth.h"

namespace vantory {
namespace {

using detail::member;
using detail::text;

// The summary modules requested by profile() (short set) and by report() (wide set).
constexpr const char* kProfileModules = "assetProfile,summaryDetail,defaultKeyStatistics,price";
constexpr const char* kReportModules =
    "assetProfile,summaryDetail,defaultKeyStatistics,financialData,calendarEvents,majorHoldersBreakdown,"
    "institutionOwnership,fundOwnership,insiderTransactions,price";

// Freshness windows in milliseconds: one minute for quotes, one hour for exchange rates.
constexpr qint64 kQuoteFreshMs = 60 * 1000;
constexpr qint64 kRateFreshMs = 3600 * 1000;

void warn(const char* prefix, const std::exception& e) {
  qCDebug(lcMarket).noquote() << QString(QString::fromLatin1(prefix) % QString::fromUtf8(e.what()));
}

// The first element of "chart"/"result", or null.
const Json& firstChartResult(const Json& answer) {
  static const Json null;
  const Json& results = member(member(answer, "chart"), "result");
  // The first result must be an object, so callers can read its members without further checks.
  // Any other shape gives the static null.
  return results.is_array() && !results.empty() && results.front().is_object() ? results.front() : null;
}

// The list itself, or an empty one when the value is not a list.
const Json& listOf(const Json& value) {
  // The static empty array lets a range-for run zero times over a missing or non-list value.
  static const Json empty = Json::array();
  return value.is_array() ? value : empty;
}

bool isFresh(const QDateTime& fetchedAt, const QDateTime& now, qint64 freshMs) {
  // An invalid (default) fetchedAt is never fresh. For quotes, 59 999 ms old is fresh and 60 000
  // ms is not. A fetchedAt ahead of `now` gives a negative difference and counts as fresh.
  return fetchedAt.isValid() && fetchedAt.msecsTo(now) < freshMs;
}

}  // namespace

YahooMarketData::YahooMarketData(YahooClient& client, const Clock& clock, AppDatabase& database,
                                 InstrumentRepository& instruments, Options options)
    : client_(client),
      clock_(clock),
      database_(database),
      instruments_(instruments),
      options_(std::move(options)) {}

YahooMarketData::~YahooMarketData() = default;

QCoro::Task<void> YahooMarketData::init() {
  // Runs synchronously despite being a coroutine: the lists first, then the cached quotes and
  // rates.
  loadLists();
  loadQuoteCache();
  co_return;
}

void YahooMarketData::loadLists() {
  // Clearing first means a reload replaces the lists. An unreadable file or a missing "lists"
  // leaves them empty.
  lists_.clear();
  QFile file(options_.listsPath);
  if (!file.open(QIODevice::ReadOnly)) {
    qCDebug(lcMarket).noquote() << QString(QStringLiteral("Stock lists: cannot read ") % options_.listsPath);
    return;
  }
  const QByteArray bytes = file.readAll();
  const Json json = parseJsonWithin<Json>(
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), false);
  const Json& lists = member(json, "lists");
  if (!lists.is_array()) {
    qCDebug(lcMarket).noquote() << QString(QStringLiteral("Stock lists: no \"lists\" in ") %
                                           options_.listsPath);
    return;
  }
  for (const Json& entry : lists) {
    StockList list;
    // A list without a name text gets an empty name.
    list.name = text(entry, "name").value_or("");
    const Json& items = member(entry, "items");
    if (items.is_array()) {
      for (const Json& item : items) {
        // Only [symbol, name] pairs of two strings count; anything else is skipped. A symbol
        // repeated within a list appears twice in symbols, and names keeps the later name.
        if (!item.is_array() || item.size() != 2 || !item[0].is_string() || !item[1].is_string()) continue;
        const auto symbol = item[0].get<std::string>();
        list.symbols.push_back(symbol);
        list.names[symbol] = item[1].get<std::string>();
      }
    }
    lists_.push_back(std::move(list));
  }
}

void YahooMarketData::loadQuoteCache() {
  try {
    SQLite::Statement select(database_.db(),
                             "SELECT ticker, price, currency, change_pct, fetched_at FROM quote_cache");
    while (select.executeStep()) {
      Quote q;
      q.symbol = select.getColumn(0).getString();
      q.price = select.getColumn(1).getDouble();
      q.currency = select.getColumn(2).getString();
      // Rebuilds the previous close from the stored percentage: price 110 with change 10 gives 110
      // / 1.1 = 100. A null change gives a previous close equal to the price.
      q.previousClose =
          select.getColumn(3).isNull() ? q.price : q.price / (1 + select.getColumn(3).getDouble() / 100);
      // The table stores no 52-week range, so both bounds start at the price.
      q.low52 = q.price;
      q.high52 = q.price;
      // Keeps the stored fetch time, so quotes() refetches rows older than a minute.
      q.fetchedAt = QDateTime::fromSecsSinceEpoch(select.getColumn(4).getInt64());
      // A stored exchange rate ("USDSEK=X") serves, stale, when the service is out of reach after a
      // restart; without it every foreign holding would count at rate 1.
      if (const std::string_view s = q.symbol; s.size() == 8 && s.substr(3) == "SEK=X" && q.price > 0)
        rates_[std::string(s.substr(0, 3))] = {q.fetchedAt, q.price};
      spark_[q.symbol] = std::move(q);
    }
  } catch (const std::exception& e) {
    warn("Quote cache: ", e);
  }
}

void YahooMarketData::storeQuotes(const std::vector<Quote>& quotes) {
  if (quotes.empty()) return;
  database_.transaction([&] {
    SQLite::Statement upsert(
        database_.db(),
        "INSERT OR REPLACE INTO quote_cache (ticker, price, currency, change_pct, fetched_at)"
        " VALUES (?, ?, ?, ?, ?)");
    for (const Quote& q : quotes) {
      // Resetting lets the one prepared statement be rebound for each quote.
      upsert.reset();
      upsert.bind(1, q.symbol);
      upsert.bind(2, q.price);
      upsert.bind(3, q.currency);
      // A previous close of 0 gives no day change rather than an infinite one.
      if (const double change = q.changePct(); std::isfinite(change)) {
        upsert.bind(4, change);
      } else {
        // Binding with no value stores NULL, which loadQuoteCache reads back as no day change.
        upsert.bind(4);
      }
      // Stored in whole seconds, matching how loadQuoteCache reads it back.
      upsert.bind(5, static_cast<std::int64_t>(q.fetchedAt.toSecsSinceEpoch()));
      upsert.exec();
    }
  });
}

void YahooMarketData::cacheWrite(const std::function<void()>& work) {
  // Cached prices and descriptions need no sync to disk on every commit (a lost row is fetched again),
  // and that sync would hold the event loop for tens of milliseconds per batch on a busy disk. The
  // connection's own setting is restored at once, so the record log keeps its durability.
  const int previous = database_.db().execAndGet("PRAGMA synchronous").getInt();
  database_.db().exec("PRAGMA synchronous = NORMAL");
  try {
    database_.transaction(work);
  } catch (...) {
    database_.db().exec("PRAGMA synchronous = " + std::to_string(previous));
    throw;
  }
  database_.db().exec("PRAGMA synchronous = " + std::to_string(previous));
}

void YahooMarketData::rememberMeta(const Json& meta) {
  // Keeps only the latest meta per exchangeName, and metas without that text are ignored. status()
  // reads these later.
  if (auto exchange = text(meta, "exchangeName")) exchangeMetas_[*exchange] = meta;
}

QCoro::Task<std::map<std::string, Quote>> YahooMarketData::quotes(std::vector<std::string> symbols) {
  std::vector<std::string> wanted;
  std::set<std::string> seen;
  // Removes duplicates while keeping first-seen order. The caller's strings are moved from.
  for (auto& s : symbols) {
    if (seen.insert(s).second) wanted.push_back(std::move(s));
  }
  std::vector<std::string> toFetch;
  const QDateTime now = clock_.now();
  for (const auto& s : wanted) {
    const auto it = spark_.find(s);
    // Only symbols missing from spark_ or older than a minute are fetched; fresh ones come
    // straight from the cache.
    if (it == spark_.end() || !isFresh(it->second.fetchedAt, now, kQuoteFreshMs)) toFetch.push_back(s);
  }

  // Symbols go in comma-joined batches of batchSize. If batchSize were 20, then 45 symbols would
  // make three requests of 20, 20 and 5.
  for (std::size_t start = 0; start < toFetch.size(); start += batchSize) {
    const auto end = std::min(toFetch.size(), start + batchSize);
    std::string joined;
    for (auto i = start; i < end; ++i) joined += (joined.empty() ? "" : ",") + toFetch[i];
    // A failing batch, including a failed cache write, is only logged. Later batches still run,
    // and the failed batch's symbols keep whatever spark_ held.
    try {
      QueryItems query{{"symbols", joined}, {"range", "1d"}, {"interval", "5m"}};
      const Json answer =
          co_await client_.getJson(endpoints::kQuotePrimaryHost, "/v7/finance/spark", std::move(query));
      // Taken after the answer arrives, so fetchedAt reflects the answer rather than the request.
      const QDateTime batchNow = clock_.now();
      std::vector<Quote> collected;
      std::vector<Instrument> described;
      const Json& results = member(member(answer, "spark"), "result");
      for (const Json& element : listOf(results)) {
        const Json& response = member(element, "response");
        if (!response.is_array() || response.empty()) continue;
        const Json& meta = member(response.front(), "meta");
        if (!meta.is_object()) continue;
        rememberMeta(meta);
        if (auto q = quoteFromMeta(meta, batchNow)) {
          spark_[q->symbol] = *q;
          collected.push_back(std::move(*q));
        }
        // An instrument is described only for symbols the repository does not know yet, and only
        // when the meta carries a currency.
        if (auto symbol = text(meta, "symbol"); symbol && !instruments_.get(*symbol)) {
          if (auto i = detail::instrument(meta); i && !i->currency.empty())
            described.push_back(std::move(*i));
        }
      }
      // One commit for the batch: the instruments and the quote rows go to disk together.
      cacheWrite([&] {
        if (!described.empty()) instruments_.putAll(described);
        storeQuotes(collected);
      });
    } catch (const std::exception& e) {
      warn("Quotes failed: ", e);
    }
  }

  // Symbols that never had a quote are absent from the map, while stale quotes from failed batches
  // are included.
  std::map<std::string, Quote> out;
  for (const auto& s : wanted) {
    if (const auto it = spark_.find(s); it != spark_.end()) out.emplace(s, it->second);
  }
  co_return out;
}

QCoro::Task<std::optional<Profile>> YahooMarketData::profile(std::string symbol) {
  try {
    QueryItems query{{"modules", kProfileModules}};
    // Sent with the crumb; any failure, or an answer without results, gives nullopt.
    const Json answer = co_await client_.getJson(
        endpoints::kQuotePrimaryHost, "/v10/finance/quoteSummary/" + symbol, std::move(query), true);
    co_return profileFromSummary(answer);
  } catch (const std::exception& e) {
    warn("Profile failed: ", e);
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<Quote>> YahooMarketData::quote(std::string symbol) {
  // A fresh full_ entry skips the network entirely.
  if (const auto it = full_.find(symbol);
      it != full_.end() && isFresh(it->second.fetchedAt, clock_.now(), kQuoteFreshMs)) {
    // Copies: QCoro's co_return moves from any lvalue it is given, which would empty the cache.
    co_return Quote(it->second);
  }
  std::optional<Quote> q;
  try {
    QueryItems query{{"symbols", symbol}};
    const Json answer =
        co_await client_.getJson(endpoints::kQuotePrimaryHost, "/v7/finance/quote", std::move(query), true);
    const QDateTime now = clock_.now();
    const Json& results = member(member(answer, "quoteResponse"), "result");
    for (const Json& entry : listOf(results)) {
      // Only the entry whose symbol matches exactly is mapped.
      if (text(entry, "symbol") == symbol) {
        q = quoteFromV7(entry, now);
        break;
      }
    }
  } catch (const std::exception& e) {
    warn("Quote failed: ", e);
  }
  if (q) {
    // The profile is awaited before caching, so the cached copies carry its beta.
    if (const auto p = co_await profile(symbol); p && p->beta) q->beta = p->beta;
    full_[symbol] = *q;
    spark_[symbol] = *q;
    try {
      // A failed cache write is logged, and the quote is still returned.
      cacheWrite([&] { storeQuotes({*q}); });
    } catch (const std::exception& e) {
      warn("Quote cache: ", e);
    }
    co_await quotes(std::vector<std::string>(1, symbol));
    co_return q;
  }
  // When the full quote fails or has no matching entry, falls back to the spark quote, which may
  // be stale or missing.
  auto fallback = co_await quotes(std::vector<std::string>(1, symbol));
  if (const auto it = fallback.find(symbol); it != fallback.end()) co_return it->second;
  co_return std::nullopt;
}

std::optional<Quote> YahooMarketData::lastQuote(const std::string& symbol) const {
  // Prefers full_ over spark_ without any freshness check or network call.
  if (const auto it = full_.find(symbol); it != full_.end()) return it->second;
  if (const auto it = spark_.find(symbol); it != spark_.end()) return it->second;
  return std::nullopt;
}

QCoro::Task<Series> YahooMarketData::series(std::string symbol, PriceRange range) {
  const PriceRangeInfo& info = priceRangeInfo(range);
  // The cache key is the symbol and the range's name joined by '/'.
  const std::string key = symbol + "/" + info.name;
  const auto cached = seriesCache_.find(key);
  // The range's freshness is given in seconds and converted to milliseconds here.
  if (cached != seriesCache_.end() && isFresh(cached->second.first, clock_.now(), info.freshSecs * 1000)) {
    co_return Series(cached->second.second);
  }
  try {
    QueryItems query{{"range", info.range}, {"interval", info.interval}};
    const Json answer = co_await client_.getJson(endpoints::kQuotePrimaryHost, "/v8/finance/chart/" + symbol,
                                                 std::move(query));
    const Json& result = firstChartResult(answer);
    // A missing first result falls through to the stale path below, like a failure.
    if (result.is_object()) {
      rememberMeta(member(result, "meta"));
      Series s = seriesFromChart(result);
      seriesCache_[key] = {clock_.now(), s};
      co_return s;
    }
  } catch (const std::exception& e) {
    warn("Series failed: ", e);
  }
  // The cache may have changed while this call waited.
  const auto stale = seriesCache_.find(key);
  // With nothing cached for the key, gives Series::none().
  co_return stale != seriesCache_.end() ? stale->second.second : Series::none();
}

QCoro::Task<std::optional<Json>> YahooMarketData::searchRequest(std::string text, int quotes, int news) {
  try {
    QueryItems query{
        {"q", text}, {"quotesCount", std::to_string(quotes)}, {"newsCount", std::to_string(news)}};
    // Uses the secondary host without a crumb; any failure gives nullopt.
    co_return co_await client_.getJson(endpoints::kQuoteSecondaryHost, "/v1/finance/search",
                                       std::move(query));
  } catch (const std::exception& e) {
    warn("Search failed: ", e);
  }
  co_return std::nullopt;
}

QCoro::Task<std::vector<Instrument>> YahooMarketData::search(std::string text) {
  const QString trimmed = QString::fromStdString(text).trimmed();
  // Whitespace-only text skips the network. A search asks for eight instruments and no news.
  if (trimmed.isEmpty()) co_return std::vector<Instrument>{};
  const auto answer = co_await searchRequest(trimmed.toStdString(), 8, 0);
  if (!answer) co_return std::vector<Instrument>{};
  co_return instrumentsFromSearch(*answer);
}

QCoro::Task<InstrumentSearch> YahooMarketData::findInstruments(std::string text) {
  const QString trimmed = QString::fromStdString(text).trimmed();
  if (trimmed.isEmpty()) co_return InstrumentSearch{};
  const auto answer = co_await searchRequest(trimmed.toStdString(), 8, 0);
  // The flag tells whether the list came from the service. If the request fails, searchKnown works
  // from the stored instruments and the stock lists, and the flag is false.
  if (answer) co_return InstrumentSearch{instrumentsFromSearch(*answer), true};
  co_return InstrumentSearch{searchKnown(trimmed.toStdString(), instruments_.all(), lists_), false};
}

QCoro::Task<std::optional<Instrument>> YahooMarketData::lookup(std::string symbol) {
  std::optional<Instrument> mapped;
  // Tries the full-quote endpoint first; if it fails or has no matching entry, the chart meta is
  // tried next.
  try {
    QueryItems query{{"symbols", symbol}};
    const Json answer =
        co_await client_.getJson(endpoints::kQuotePrimaryHost, "/v7/finance/quote", std::move(query), true);
    const Json& results = member(member(answer, "quoteResponse"), "result");
    for (const Json& entry : listOf(results)) {
      if (text(entry, "symbol") == symbol) {
        mapped = detail::instrument(entry);
        break;
      }
    }
  } catch (const std::exception& e) {
    warn("Lookup failed: ", e);
  }
  if (!mapped) {
    bool failed = false;
    try {
      QueryItems query{{"range", "1d"}, {"interval", "1d"}};
      const Json answer = co_await client_.getJson(endpoints::kQuotePrimaryHost,
                                                   "/v8/finance/chart/" + symbol, std::move(query));
      const Json& meta = member(firstChartResult(answer), "meta");
      if (meta.is_object()) {
        rememberMeta(meta);
        mapped = detail::instrument(meta);
      }
    } catch (const std::exception& e) {
      warn("Lookup failed: ", e);
      failed = true;
    }
    // When the chart also fails or yields nothing, the stored instrument, if any, is returned
    // without a new store.
    if (failed || !mapped) co_return instruments_.get(symbol);
  }

  std::string name = mapped->name;
  // For non-stock kinds, a name from the first stock list that holds the ticker replaces the
  // service's name.
  if (mapped->kind != AssetKind::stock) {
    for (const StockList& list : lists_) {
      if (const auto it = list.names.find(mapped->ticker); it != list.names.end()) {
        name = it->second;
        break;
      }
    }
  }
  // Only these fields are copied from the mapped instrument; about and facts come from the profile
  // below.
  Instrument i;
  i.ticker = mapped->ticker;
  i.symbol = mapped->symbol;
  i.name = name;
  i.kind = mapped->kind;
  i.exchange = mapped->exchange;
  i.currency = mapped->currency;
  if (mapped->kind == AssetKind::stock) {
    if (const auto p = co_await profile(symbol)) {
      i.about = p->about;
      // Facts are keyed by label, so a repeated label keeps the later value.
      for (const auto& [label, value] : p->facts) i.facts[label] = value;
    }
  }
  try {
    // A store failure is only logged, and the instrument is still returned.
    instruments_.put(i);
  } catch (const std::exception& e) {
    warn("Instrument store failed: ", e);
  }
  co_return i;
}

std::optional<Instrument> YahooMarketData::instrument(const std::string& ticker) const {
  return instruments_.get(ticker);
}

QCoro::Task<std::optional<double>> YahooMarketData::perSek(std::string code) {
  // Gives the price of one unit of `code` in SEK, taken from the "<code>SEK=X" chart; SEK itself
  // is 1.
  if (code == "SEK") co_return 1.0;
  const auto cached = rates_.find(code);
  if (cached != rates_.end() && isFresh(cached->second.first, clock_.now(), kRateFreshMs)) {
    co_return cached->second.second;
  }
  try {
    QueryItems query{{"range", "1d"}, {"interval", "1d"}};
    const Json answer = co_await client_.getJson(endpoints::kQuotePrimaryHost,
                                                 "/v8/finance/chart/" + code + "SEK=X", std::move(query));
    const Json& price = member(member(firstChartResult(answer), "meta"), "regularMarketPrice");
    // A rate of 0 or below is no rate: it would divide by zero or flip signs downstream.
    if (price.is_number() && price.get<double>() > 0 && std::isfinite(price.get<double>())) {
      const double rate = price.get<double>();
      rates_[code] = {clock_.now(), rate};
      Quote stored;
      stored.symbol = code + "SEK=X";
      stored.price = rate;
      stored.previousClose = rate;
      stored.currency = "SEK";
      stored.fetchedAt = clock_.now();
      // Stored with a previous close equal to the rate, so the day change is 0. loadQuoteCache can
      // then seed rates_ from this row after a restart. If this write throws, the catch below logs
      // it, and the stale lookup returns the rate just set.
      cacheWrite([&] { storeQuotes({stored}); });
      co_return rate;
    }
  } catch (const std::exception& e) {
    warn("Exchange rate failed: ", e);
  }
  const auto stale = rates_.find(code);
  // Falls back to any older rate, however old it is.
  if (stale != rates_.end()) co_return stale->second.second;
  co_return std::nullopt;
}

QCoro::Task<std::optional<double>> YahooMarketData::fx(std::string from, std::string to) {
  if (from == to) co_return 1.0;
  const auto a = co_await perSek(from);
  // Both rates go through SEK: with USD at 10 SEK and EUR at 11 SEK, fx("USD", "EUR") is 10 / 11 ≈
  // 0.909. If the first rate is missing, the second is never requested.
  if (!a) co_return std::nullopt;
  const auto b = co_await perSek(to);
  if (!b) co_return std::nullopt;
  co_return *a / *b;
}

QCoro::Task<std::vector<Headline>> YahooMarketData::news(std::vector<std::string> symbols) {
  std::vector<Headline> kept;
  std::set<std::string> titles;
  // Only the first eight symbols are queried, each asking for four headlines; a failed request
  // skips that symbol.
  const std::size_t n = std::min<std::size_t>(symbols.size(), 8);
  for (std::size_t i = 0; i < n; ++i) {
    const auto answer = co_await searchRequest(symbols[i], 0, 4);
    if (!answer) continue;
    for (Headline& h : headlinesFromSearch(*answer)) {
      // Duplicates are removed by exact title across all symbols. The first symbol to bring a
      // title keeps it, and its ticker replaces the related ticker from the answer.
      if (!titles.insert(h.title).second) continue;
      h.ticker = symbols[i];
      kept.push_back(std::move(h));
    }
  }
  // Newest first. The stable sort keeps request order among equal times, and headlines without a
  // time sink to the end as the epoch.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Headline& a, const Headline& b) { return a.publishedAt > b.publishedAt; });
  co_return kept;
}

QCoro::Task<std::vector<Headline>> YahooMarketData::marketNews() {
  const auto answer = co_await searchRequest("stock market", 0, 8);
  if (!answer) co_return std::vector<Headline>{};
  auto headlines = headlinesFromSearch(*answer);
  // Clears each ticker so that no market-wide headline is tied to a symbol.
  for (Headline& h : headlines) h.ticker.clear();
  co_return headlines;
}

MarketStatus YahooMarketData::status(const std::string& exchange, const QDateTime& now) const {
  // Reads metas remembered from spark and chart answers. An exchange never seen gives a default
  // status that carries only its name.
  if (const auto it = exchangeMetas_.find(exchange); it != exchangeMetas_.end())
    return statusFromMeta(it->second, now);
  MarketStatus s;
  s.exchange = exchange;
  return s;
}

QCoro::Task<std::optional<CompanyReport>> YahooMarketData::loadReport(std::string symbol) {
  QueryItems query{{"modules", kReportModules}};
  // Not caught here: client errors reach the caller through ReportCache.
  const Json answer = co_await client_.getJson(endpoints::kQuotePrimaryHost,
                                               "/v10/finance/quoteSummary/" + symbol, std::move(query), true);
  co_return reportFromSummary(answer);
}

QCoro::Task<std::optional<CompanyReport>> YahooMarketData::report(std::string symbol) {
  if (!reports_) {
    // Created on the first report() call. The lambda captures this, and reports_ is owned by this
    // object, so it is destroyed along with it.
    reports_ =
        std::make_unique<ReportCache>(clock_, [this](std::string s) { return loadReport(std::move(s)); });
  }
  co_return co_await reports_->get(std::move(symbol));
}

}  // namespace vantory
