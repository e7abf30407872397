/*
 * Serves HTTP handlers shaped like a finance quote API, reading all numbers from MarketModel at
 * now(), which is fixed by --now or taken from the clock. Clients first fetch "/" for a cookie,
 * exchange it at getcrumb for a crumb, and pass that crumb to quote and quoteSummary. Every market
 * route goes through served(), which may replace or delay the reply with a queued fault and
 * records the request in log_. The /__standin/ routes edit the faults, the log and the crumbs.
 * Faults, log, crumbs and the cookie counter are shared by the worker threads under mutex_; the
 * model holds its own lock.
 */
#include "tools/quote_standin/quote_standin.h"

#include <QTimeZone>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <thread>

namespace vantory::standin {
namespace {

using nlohmann::json;

using Query = std::vector<std::pair<std::string, std::string>>;

// '+' is turned into a space before percent-decoding, so "%2B" still yields a literal '+'. If the
// decoding fails, the text with its pluses replaced is kept.
std::string decodeComponent(std::string text) {
  std::replace(text.begin(), text.end(), '+', ' ');
  return net::percentDecode(text).value_or(text);
}

// Splits on '&' and skips empty parts. A key without '=' gets an empty value, and duplicates keep
// their order: "a=1&&b" gives (a, 1) and (b, "").
Query parseQuery(const std::string& query) {
  Query out;
  std::size_t start = 0;
  // An empty query yields no pairs, not one empty pair.
  while (start <= query.size() && !query.empty()) {
    const auto amp = query.find('&', start);
    const std::string part = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    if (!part.empty()) {
      const auto eq = part.find('=');
      out.emplace_back(decodeComponent(part.substr(0, eq)),
                       eq == std::string::npos ? std::string() : decodeComponent(part.substr(eq + 1)));
    }
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return out;
}

// The first pair with the key wins; the query is parsed again on every call.
std::optional<std::string> param(const net::Request& r, const std::string& key) {
  for (const auto& [k, v] : parseQuery(r.query)) {
    if (k == key) return v;
  }
  return std::nullopt;
}

// Leading spaces are trimmed and empty entries dropped, so "AAPL, MSFT,," gives AAPL and MSFT.
// Trailing spaces stay. The modules list is split the same way.
std::vector<std::string> splitSymbols(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  std::string one;
  while (std::getline(s, one, ',')) {
    one.erase(0, one.find_first_not_of(' '));
    if (!one.empty()) out.push_back(one);
  }
  return out;
}

double round2(double v) {
  return std::round(v * 100) / 100;
}

// A number as the quote summary wraps it.
json wrapped(double v) {
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(2);
  s << v;
  return json{{"raw", v}, {"fmt", s.str()}};
}

// Only gmtOffset is taken from the snapshot; start and end are passed in.
json period(const Snapshot& s, const Listing& l, qint64 start, qint64 end) {
  return json{
      {"timezone", l.timeZone.toStdString()}, {"start", start}, {"end", end}, {"gmtoffset", s.gmtOffset}};
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Letters and digits are lower-cased, and each run of other characters becomes one '-', with none
// at either end: "What analysts say about ABB Ltd" gives "what-analysts-say-about-abb-ltd".
std::string slug(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      out += static_cast<char>(std::tolower(c));
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

// Writes the least significant digit first and always exactly length digits. Higher digits are
// dropped and short values are padded with '0'.
std::string base62(std::uint64_t v, std::size_t length) {
  static const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    out += digits[v % 62];
    v /= 62;
  }
  return out;
}

// FNV-1a, the same hash the model uses, giving stable ids across runs.
std::uint64_t hashOf(const std::string& text) {
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

net::Response text(int status, std::string body, std::string type = "text/plain;charset=utf-8") {
  net::Response r;
  r.status = status;
  r.body = std::move(body);
  r.contentType = std::move(type);
  return r;
}

json financeError(const char* code, const std::string& description) {
  return json{{"code", code}, {"description", description}};
}

}  // namespace

// The model is seeded from the stored options, the same seed that cookie ids use.
QuoteStandin::QuoteStandin(StandinOptions options) : options_(std::move(options)), model_(options_.seed) {}

QuoteStandin::~QuoteStandin() {
  if (server_) {
    server_->stop();
    server_->wait();
  }
}

// A fixed --now freezes time, so the same seed and instant give the same responses.
QDateTime QuoteStandin::now() const {
  return options_.now ? *options_.now : QDateTime::currentDateTimeUtc();
}

// Each call builds a new server from the current routes; the returned port is the one actually
// bound.
std::uint16_t QuoteStandin::start() {
  net::ServerOptions o;
  o.address = options_.address;
  o.port = options_.port;
  o.threads = 8;  // slow-reply faults sleep on a worker
  o.logRequests = options_.logRequests;
  o.logPrefix = "quote-standin";
  o.stopGrace = std::chrono::milliseconds(200);
  server_ = std::make_unique<net::HttpServer>(routes(), o);
  return server_->start();
}

void QuoteStandin::stop() {
  if (server_) server_->stop();
}

void QuoteStandin::wait() {
  if (server_) server_->wait();
}

// Under the lock, the first queued fault with times not 0 that matches the path is taken. A
// positive count is decremented, so times 1 fires once, while a negative count never runs out. The
// fault is copied so that the sleep and the reply happen outside the lock.
net::Handler QuoteStandin::served(net::Handler handler) {
  return [this, handler = std::move(handler)](net::Request& r) {
    std::optional<Fault> fault;
    {
      const std::lock_guard lock(mutex_);
      const bool hasCrumb = param(r, "crumb").has_value();
      for (Fault& f : faults_) {
        // Paths match by prefix on the raw path. A crumb_only fault applies only to requests that
        // carry a crumb parameter.
        if (f.times == 0 || !r.path.starts_with(f.path) || (f.crumbOnly && !hasCrumb)) continue;
        if (f.times > 0) --f.times;
        fault = f;
        break;
      }
    }
    if (fault && fault->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
    net::Response response;
    // A fault with status 0 only delays the request; the real handler still answers it.
    if (fault && fault->status != 0) {
      response =
          text(fault->status, fault->body.empty() ? "fault " + std::to_string(fault->status) : fault->body,
               fault->contentType.empty() ? "text/plain;charset=utf-8" : fault->contentType);
    } else {
      response = handler(r);
    }
    // Each entry holds the decoded path, the query pairs in order, the status and up to three
    // headers. The /__standin/ routes are not wrapped, so they are never logged or faulted.
    json query = json::array();
    for (const auto& [k, v] : parseQuery(r.query)) query.push_back(json::array({k, v}));
    json entry{
        {"path", net::percentDecode(r.path).value_or(r.path)}, {"query", query}, {"status", response.status}};
    for (const char* h : {"cookie", "user-agent", "accept"}) {
      if (auto v = r.header(h)) entry[h] = *v;
    }
    const std::lock_guard lock(mutex_);
    log_.push_back(std::move(entry));
    return response;
  };
}

net::Router QuoteStandin::routes() {
  net::Router router;
  // Wraps a member handler so that it runs through served().
  auto bind = [this](net::Response (QuoteStandin::*method)(net::Request&)) {
    return served([this, method](net::Request& r) { return (this->*method)(r); });
  };
  router.add("GET", "/", bind(&QuoteStandin::cookie));
  router.add("GET", "/v1/test/getcrumb", bind(&QuoteStandin::crumb));
  router.add("GET", "/v7/finance/quote", bind(&QuoteStandin::quote));
  router.add("GET", "/v7/finance/spark", bind(&QuoteStandin::spark));
  router.add("GET", "/v8/finance/chart/:symbol", bind(&QuoteStandin::chart));
  router.add("GET", "/v1/finance/search", bind(&QuoteStandin::search));
  router.add("GET", "/v10/finance/quoteSummary/:symbol", bind(&QuoteStandin::summary));

  router.add("POST", "/__standin/faults", [this](net::Request& r) {
    const auto body = net::parseJson(r.body);
    if (!body || !body->is_object())
      return net::Response::error(400, "bad_fault", "a JSON object is expected");
    Fault f;
    f.path = body->value("path", std::string());
    // Defaults: times 1, status 0, and an empty path. starts_with("") is true for every path, so
    // an empty path faults every market route.
    f.times = body->value("times", 1);
    f.status = body->value("status", 0);
    f.body = body->value("body", std::string());
    f.contentType = body->value("content_type", std::string());
    f.delayMs = body->value("delay_ms", 0);
    f.crumbOnly = body->value("crumb_only", false);
    const std::lock_guard lock(mutex_);
    faults_.push_back(std::move(f));
    return net::Response::empty();
  });
  router.add("DELETE", "/__standin/faults", [this](net::Request&) {
    const std::lock_guard lock(mutex_);
    faults_.clear();
    return net::Response::empty();
  });
  router.add("GET", "/__standin/requests", [this](net::Request&) {
    const std::lock_guard lock(mutex_);
    return net::Response::json(200, json{{"requests", log_}});
  });
  router.add("DELETE", "/__standin/requests", [this](net::Request&) {
    const std::lock_guard lock(mutex_);
    log_ = json::array();
    return net::Response::empty();
  });
  // Every crumb issued so far is rejected afterwards, so quote and quoteSummary answer 401 until a
  // new crumb is fetched.
  router.add("POST", "/__standin/crumbs/expire", [this](net::Request&) {
    const std::lock_guard lock(mutex_);
    crumbs_.clear();
    return net::Response::empty();
  });
  return router;
}

net::Response QuoteStandin::cookie(net::Request&) {
  std::uint64_t n = 0;
  {
    const std::lock_guard lock(mutex_);
    // The counter makes each cookie differ, yet a given seed always issues the same sequence of
    // ids.
    n = ++cookies_;
  }
  const std::string id = base62(hashOf(std::to_string(options_.seed) + "/" + std::to_string(n)), 12);
  // Like the real front page: a 404 page that still sets the session cookies, one with an expiry date
  // that holds a comma. Both go in one header joined by ", " (the HTTP layer keeps one header per
  // name), which is also how a client sees several Set-Cookie headers once joined.
  net::Response r = text(404, "<html><body>Not found</body></html>", "text/html;charset=utf-8");
  // crumb() later looks for "A3=" in the Cookie header. base62(n, 6) carries the counter in the S
  // part.
  r.headers.emplace_back("Set-Cookie", "A3=d=AQABBK" + id + "&S=AQAAA" + base62(n, 6) +
                                           "; Expires=Fri, 30 Oct 2026 10:00:00 GMT; Max-Age=31557600; "
                                           "Domain=.yahoo.com; Path=/; SameSite=None; Secure; HttpOnly, "
                                           "A1S=d=AQABBK" +
                                           id + "&j=WORLD; Path=/; Domain=.yahoo.com");
  return r;
}

net::Response QuoteStandin::crumb(net::Request& r) {
  const auto cookie = r.header("cookie");
  // "A3=" may appear anywhere in the Cookie header; without it the reply is 401.
  const auto at = cookie ? cookie->find("A3=") : std::string::npos;
  if (at == std::string::npos) {
    return net::Response::json(
        401, json{{"finance", {{"result", nullptr}, {"error", financeError("Unauthorized", "No cookie")}}}});
  }
  // The value runs from "A3=" to the next ';', or to the end, because substr clamps a count of
  // npos − at.
  const std::string value = cookie->substr(at, cookie->find(';', at) - at);
  const std::lock_guard lock(mutex_);
  // The crumb depends on the cookie value and on how many crumbs are stored. The same cookie gets
  // a new crumb once the set has grown, and after crumbs are expired the count restarts at 0, so
  // the first crumb comes back again.
  const std::string crumb = base62(hashOf(value + "/" + std::to_string(crumbs_.size())), 11);
  crumbs_.insert(crumb);
  return text(200, crumb);
}

bool QuoteStandin::crumbAccepted(const net::Request& r) {
  // Any cookie, or none, passes; only the crumb parameter matters, and it must have been issued
  // since the last expiry.
  const auto crumb = param(r, "crumb");
  const std::lock_guard lock(mutex_);
  return crumb && crumbs_.contains(*crumb);
}

json QuoteStandin::quoteEntry(const std::string& symbol) {
  // Precondition: the symbol has a listing.
  const Listing l = *model_.listing(symbol);
  const Snapshot s = model_.snapshot(symbol, now());
  const std::string name = model_.name(symbol);
  // marketState follows the current or next trading period from the snapshot, not the running flag
  // the model uses for prices.
  const bool running = now().toSecsSinceEpoch() >= s.periodStart && now().toSecsSinceEpoch() < s.periodEnd;
  json q{{"language", "en-US"},
         {"region", "US"},
         {"quoteType", l.quoteType},
         {"typeDisp", l.quoteType == "EQUITY" ? "Equity" : l.quoteType},
         {"currency", l.currency},
         {"exchange", l.exchange},
         {"fullExchangeName", l.fullExchangeName},
         {"exchangeTimezoneName", l.timeZone.toStdString()},
         {"shortName", name},
         {"longName", name},
         {"marketState", running ? "REGULAR" : "CLOSED"},
         {"regularMarketPrice", s.price},
         {"regularMarketPreviousClose", s.previousClose},
         {"regularMarketChange", s.price - s.previousClose},
         {"regularMarketChangePercent", (s.price / s.previousClose - 1) * 100},
         {"regularMarketTime", now().toSecsSinceEpoch()},
         {"regularMarketOpen", s.open},
         {"regularMarketDayLow", s.dayLow},
         {"regularMarketDayHigh", s.dayHigh},
         {"regularMarketVolume", s.volume},
         {"averageDailyVolume3Month", s.avgVolume},
         {"fiftyTwoWeekLow", s.low52},
         {"fiftyTwoWeekHigh", s.high52},
         {"symbol", symbol}};
  if (l.quoteType == "EQUITY") {
    // Streams 20, 21 and 22 are shared with summary(), so both endpoints report the same share
    // count and P/E.
    const double shares = std::round(1e8 + 5e9 * model_.uniform(symbol, 20));
    const double pe = 8 + 32 * model_.uniform(symbol, 21);
    q["marketCap"] = std::round(shares * s.price);
    q["trailingPE"] = pe;
    q["epsTrailingTwelveMonths"] = s.price / pe;
    // A percentage from 0 to 5, rounded to two decimals.
    q["dividendYield"] = round2(5 * model_.uniform(symbol, 22));
  }
  return q;
}

net::Response QuoteStandin::quote(net::Request& r) {
  if (!crumbAccepted(r)) {
    return net::Response::json(
        401,
        json{{"finance", {{"result", nullptr}, {"error", financeError("Unauthorized", "Invalid Crumb")}}}});
  }
  json results = json::array();
  for (const auto& symbol : splitSymbols(param(r, "symbols").value_or(""))) {
    // Unknown symbols are left out without an error entry.
    if (model_.listing(symbol)) results.push_back(quoteEntry(symbol));
  }
  return net::Response::json(200, json{{"quoteResponse", {{"result", results}, {"error", nullptr}}}});
}

json QuoteStandin::chartResult(const std::string& symbol, const std::string& range,
                               const std::string& interval) {
  const Listing l = *model_.listing(symbol);
  // One instant is used for the snapshot and the chart, so their prices agree even when the clock
  // is live.
  const QDateTime at = now();
  const Snapshot s = model_.snapshot(symbol, at);
  const std::vector<Point> points = model_.chart(symbol, range, interval, at);
  const std::string name = model_.name(symbol);
  json stamps = json::array();
  json closes = json::array();
  json volumes = json::array();
  for (const Point& p : points) {
    stamps.push_back(p.time);
    closes.push_back(p.gap ? json(nullptr) : json(p.close));
    // Gap bars send null for both close and volume. Other bars carry a fixed volume of avgVolume /
    // 80.
    volumes.push_back(p.gap ? json(nullptr) : json(std::round(s.avgVolume / 80)));
  }
  json meta{
      {"currency", l.currency},
      {"symbol", symbol},
      {"exchangeName", l.exchange},
      {"fullExchangeName", l.fullExchangeName},
      {"instrumentType", l.quoteType},
      {"firstTradeDate", 946886400},
      {"regularMarketTime", at.toSecsSinceEpoch()},
      {"hasPrePostMarketData", false},
      {"gmtoffset", s.gmtOffset},
      {"exchangeTimezoneName", l.timeZone.toStdString()},
      {"regularMarketPrice", s.price},
      {"fiftyTwoWeekHigh", s.high52},
      {"fiftyTwoWeekLow", s.low52},
      {"regularMarketDayHigh", s.dayHigh},
      {"regularMarketDayLow", s.dayLow},
      {"regularMarketVolume", s.volume},
      {"longName", name},
      {"shortName", name},
      {"chartPreviousClose", range == "1d" || points.empty() ? s.previousClose : points.front().close},
      {"priceHint", 2},
      {"currentTradingPeriod",
       {{"pre", period(s, l, s.periodStart - 3600, s.periodStart)},
        {"regular", period(s, l, s.periodStart, s.periodEnd)},
        {"post", period(s, l, s.periodEnd, s.periodEnd + 3600)}}},
      {"dataGranularity", interval},
      {"range", range},
      {"validRanges", json::array({"1d", "5d", "1mo", "3mo", "6mo", "1y", "2y", "5y", "10y", "ytd", "max"})}};
  if (range == "1d") meta["previousClose"] = s.previousClose;
  return json{{"meta", meta},
              {"timestamp", stamps},
              {"indicators", {{"quote", json::array({json{{"close", closes}, {"volume", volumes}}})}}}};
}

net::Response QuoteStandin::spark(net::Request& r) {
  // Needs no crumb. Each known symbol gets a one-day chart at 5-minute spacing, and unknown
  // symbols are skipped.
  json results = json::array();
  for (const auto& symbol : splitSymbols(param(r, "symbols").value_or(""))) {
    if (!model_.listing(symbol)) continue;
    results.push_back(json{{"symbol", symbol}, {"response", json::array({chartResult(symbol, "1d", "5m")})}});
  }
  return net::Response::json(200, json{{"spark", {{"result", results}, {"error", nullptr}}}});
}

net::Response QuoteStandin::chart(net::Request& r) {
  const std::string symbol = r.params["symbol"];
  if (!model_.listing(symbol)) {
    return net::Response::json(
        404, json{{"chart",
                   {{"result", nullptr},
                    {"error", financeError("Not Found", "No data found, symbol may be delisted")}}}});
  }
  // Range and interval default to "1d". Other values are not checked; MarketModel::chart treats
  // unknown ones as its defaults.
  return net::Response::json(
      200, json{{"chart",
                 {{"result", json::array({chartResult(symbol, param(r, "range").value_or("1d"),
                                                      param(r, "interval").value_or("1d"))})},
                  {"error", nullptr}}}});
}

net::Response QuoteStandin::search(net::Request& r) {
  const std::string q = param(r, "q").value_or("");
  // std::stoi throws on non-numeric text. Nothing here catches it, so how that reply looks depends
  // on the server layer.
  const int quotesCount = std::stoi(param(r, "quotesCount").value_or("6"));
  const int newsCount = std::stoi(param(r, "newsCount").value_or("4"));
  const std::string needle = lower(q);

  json quotes = json::array();
  std::vector<std::string> found;
  std::string upper = q;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Upper-casing lets a lower-case ISIN match, and also lets the symbol fallback below accept
  // "xyz.ol" as "XYZ.OL".
  if (MarketModel::looksLikeIsin(upper)) {
    // An ISIN finds the listings of its security, and nothing when it is not known.
    for (const auto& [isin, symbol] : MarketModel::isins()) {
      if (isin == upper) found.push_back(symbol);
    }
  } else {
    // Symbols match by prefix and names by substring, ignoring case: "volvo" finds VOLV-B.ST by
    // name and "aapl" finds AAPL. An empty query finds nothing.
    for (const auto& [symbol, name] : MarketModel::catalog()) {
      if (needle.empty()) break;
      if (lower(symbol).starts_with(needle) || lower(name).find(needle) != std::string::npos)
        found.push_back(symbol);
    }
    if (found.empty() && model_.listing(upper)) found.push_back(upper);
  }
  for (const auto& symbol : found) {
    // A count of 0 or less returns no quotes.
    if (static_cast<int>(quotes.size()) >= quotesCount) break;
    const Listing l = *model_.listing(symbol);
    const std::string name = model_.name(symbol);
    quotes.push_back(json{{"exchange", l.exchange},
                          {"shortname", name},
                          {"longname", name},
                          {"quoteType", l.quoteType},
                          {"symbol", symbol},
                          {"index", "quotes"},
                          {"score", 20000},
                          {"typeDisp", l.quoteType == "EQUITY" ? "Equity" : l.quoteType},
                          {"exchDisp", l.fullExchangeName},
                          {"isYahooFinance", true}});
  }

  // A symbol's own items, items every search shares (so that lists over several symbols repeat them),
  // and one item whose link is plain http.
  const bool isSymbol = model_.listing(q).has_value();
  // q is tested as given, not upper-cased, so a lower-case query gets no related tickers and uses
  // the query text as the subject.
  const std::string subject = isSymbol ? model_.name(q) : q;
  const qint64 t = now().toSecsSinceEpoch();
  json news = json::array();
  for (int i = 0; i < newsCount; ++i) {
    std::string title;
    std::string publisher;
    std::string link;
    bool shared = false;
    // A cycle of five items, in which cases 1 and 4 are shared. From the sixth item on, unshared
    // titles get a round number: item 7 (case 2) ends in " (2)", while item 6 (case 1) stays
    // unchanged.
    switch (i % 5) {
      case 0:
        title = subject + " shares move as investors weigh the outlook";
        publisher = "Reuters";
        break;
      case 1:
        title = "Stocks edge higher as investors weigh the rate outlook";
        publisher = "Bloomberg";
        shared = true;
        break;
      case 2:
        title = subject + " to publish its quarterly report";
        publisher = "Dagens industri";
        break;
      case 3:
        title = "What analysts say about " + subject;
        publisher = "MarketWatch";
        link = "http://news.example.com/" + slug(title);
        break;
      default:
        title = "Nordic markets: a calm session (" + std::to_string(i / 5 + 1) + ")";
        publisher = "Placera";
        shared = true;
    }
    if (i >= 5 && !shared) title += " (" + std::to_string(i / 5 + 1) + ")";
    if (link.empty()) link = "https://news.example.com/" + slug(title);
    // Shared items hash only their title, so their uuid is the same in every search. Other items
    // include the query.
    const std::string key = shared ? title : q + "/" + title;
    json item{{"uuid", base62(hashOf(key), 16)},
              {"title", title},
              {"publisher", publisher},
              {"link", link},
              {"providerPublishTime", t - 1800 - static_cast<qint64>(hashOf(key) % (36 * 3600))},
              {"type", "STORY"}};
    if (isSymbol) item["relatedTickers"] = json::array({q});
    news.push_back(std::move(item));
  }
  return net::Response::json(
      200, json{{"explains", json::array()}, {"count", quotes.size()}, {"quotes", quotes}, {"news", news}});
}

net::Response QuoteStandin::summary(net::Request& r) {
  const std::string symbol = r.params["symbol"];
  // The crumb is checked before the symbol, so a bad crumb gives 401 even for unknown symbols.
  if (!crumbAccepted(r)) {
    return net::Response::json(
        401,
        json{{"finance", {{"result", nullptr}, {"error", financeError("Unauthorized", "Invalid Crumb")}}}});
  }
  const auto l = model_.listing(symbol);
  if (!l) {
    return net::Response::json(
        404, json{{"quoteSummary",
                   {{"result", nullptr}, {"error", financeError("Not Found", "Quote not found")}}}});
  }
  std::set<std::string> modules;
  // Modules come from a comma list, and unknown names are ignored. Non-equities get at most price
  // and summaryDetail.
  for (const auto& m : splitSymbols(param(r, "modules").value_or(""))) modules.insert(m);
  const Snapshot s = model_.snapshot(symbol, now());
  const std::string name = model_.name(symbol);
  const bool equity = l->quoteType == "EQUITY";
  // u(k) reads stream 100 + k, so the same k gives the same number. forwardPE and beta therefore
  // match between summaryDetail and defaultKeyStatistics.
  auto u = [&](int stream) { return model_.uniform(symbol, static_cast<std::uint64_t>(100 + stream)); };
  const double shares = std::round(1e8 + 5e9 * model_.uniform(symbol, 20));
  const double marketCap = std::round(shares * s.price);
  const double pe = 8 + 32 * model_.uniform(symbol, 21);
  const qint64 t = now().toSecsSinceEpoch();
  const qint64 day = 24 * 3600;

  json result = json::object();
  if (modules.contains("price")) {
    result["price"] = json{{"symbol", symbol},
                           {"currency", l->currency},
                           {"longName", name},
                           {"shortName", name},
                           {"quoteType", l->quoteType},
                           {"regularMarketPrice", wrapped(s.price)},
                           {"marketCap", equity ? wrapped(marketCap) : json::object()}};
  }
  if (modules.contains("summaryDetail")) {
    json d{{"previousClose", wrapped(s.previousClose)},
           {"open", wrapped(s.open)},
           {"dayLow", wrapped(s.dayLow)},
           {"dayHigh", wrapped(s.dayHigh)},
           {"fiftyTwoWeekLow", wrapped(s.low52)},
           {"fiftyTwoWeekHigh", wrapped(s.high52)},
           {"currency", l->currency}};
    if (equity) {
      d["marketCap"] = wrapped(marketCap);
      d["trailingPE"] = wrapped(pe);
      d["forwardPE"] = wrapped(pe * (0.8 + 0.3 * u(1)));
      d["dividendYield"] = wrapped(0.05 * u(2));
      d["payoutRatio"] = wrapped(0.2 + 0.6 * u(3));
      d["beta"] = wrapped(0.6 + u(4));
      d["exDividendDate"] = wrapped(static_cast<double>(t - static_cast<qint64>(20 + 200 * u(5)) * day));
    }
    result["summaryDetail"] = d;
  }
  if (equity && modules.contains("defaultKeyStatistics")) {
    result["defaultKeyStatistics"] = json{{"forwardPE", wrapped(pe * (0.8 + 0.3 * u(1)))},
                                          {"pegRatio", wrapped(0.5 + 2.5 * u(6))},
                                          {"priceToBook", wrapped(0.8 + 8 * u(7))},
                                          {"enterpriseToEbitda", wrapped(4 + 20 * u(8))},
                                          {"trailingEps", wrapped(s.price / pe)},
                                          {"sharesOutstanding", wrapped(shares)},
                                          {"beta", wrapped(0.6 + u(4))}};
  }
  if (equity && modules.contains("assetProfile")) {
    static const std::vector<std::pair<const char*, const char*>> sectors = {
        {"Industrials", "Specialty Industrial Machinery"}, {"Technology", "Communication Equipment"},
        {"Financial Services", "Banks - Regional"},        {"Consumer Cyclical", "Apparel Retail"},
        {"Healthcare", "Drug Manufacturers - General"},    {"Energy", "Oil & Gas Integrated"}};
    const auto& [sector, industry] =
        sectors[static_cast<std::size_t>(u(9) * static_cast<double>(sectors.size()))];
    static const std::map<std::string, std::pair<const char*, const char*>> places = {
        {"STO", {"Stockholm", "Sweden"}},        {"OSL", {"Oslo", "Norway"}},
        {"CPH", {"Copenhagen", "Denmark"}},      {"HEL", {"Helsinki", "Finland"}},
        {"GER", {"Munich", "Germany"}},          {"LSE", {"London", "United Kingdom"}},
        {"NMS", {"Cupertino", "United States"}}, {"NYQ", {"New York", "United States"}}};
    // Exchanges not in the table, such as indices and funds, default to Stockholm.
    const auto place =
        places.contains(l->exchange) ? places.at(l->exchange) : std::pair{"Stockholm", "Sweden"};
    json officers = json::array();
    static const std::vector<std::pair<const char*, const char*>> people = {
        {"Anna Lindqvist", "President & CEO"},          {"Erik Berg", "Chief Financial Officer"},
        {"Maria Holm", "Chief Technology Officer"},     {"Johan Ek", "General Counsel"},
        {"Sara Nyström", "Head of Investor Relations"}, {"Lars Dahl", "Chief Operating Officer"}};
    for (const auto& [person, title] : people) officers.push_back(json{{"name", person}, {"title", title}});
    result["assetProfile"] =
        json{{"longBusinessSummary",
              name + " is a company listed in " + place.first +
                  ". It develops, makes and sells products and services for customers around the world."},
             {"sector", sector},
             {"sectorDisp", sector},
             {"industry", industry},
             {"industryDisp", industry},
             {"city", place.first},
             {"country", place.second},
             {"website", "https://www." + slug(name) + ".example.com/"},
             {"fullTimeEmployees", std::round(500 + 150000 * u(10))},
             {"companyOfficers", officers}};
  }
  if (equity && modules.contains("financialData")) {
    result["financialData"] = json{{"financialCurrency", l->currency},
                                   {"totalRevenue", wrapped(marketCap * (0.3 + 1.5 * u(11)))},
                                   {"revenueGrowth", wrapped(-0.1 + 0.3 * u(12))},
                                   {"grossMargins", wrapped(0.2 + 0.5 * u(13))},
                                   {"operatingMargins", wrapped(0.05 + 0.3 * u(14))},
                                   {"profitMargins", wrapped(0.02 + 0.25 * u(15))},
                                   {"returnOnEquity", wrapped(0.02 + 0.3 * u(16))},
                                   {"debtToEquity", wrapped(10 + 150 * u(17))},
                                   {"freeCashflow", wrapped(marketCap * 0.04 * u(18))}};
  }
  if (equity && modules.contains("calendarEvents")) {
    result["calendarEvents"] = json{
        {"earnings",
         {{"earningsDate",
           json::array({wrapped(static_cast<double>(t + static_cast<qint64>(10 + 60 * u(19)) * day))})}}}};
  }
  if (equity && modules.contains("majorHoldersBreakdown")) {
    result["majorHoldersBreakdown"] = json{{"insidersPercentHeld", wrapped(0.2 * u(20))},
                                           {"institutionsPercentHeld", wrapped(0.3 + 0.5 * u(21))}};
  }
  // Each of the 12 holders draws pctHeld from stream and position from stream + 1 at its own
  // index; institutions use 200 and 201, funds 210 and 211.
  auto holders = [&](int stream, const char* kind) {
    json list = json::array();
    for (int i = 0; i < 12; ++i) {
      list.push_back(
          json{{"reportDate", wrapped(static_cast<double>(t - 90 * day))},
               {"organization", std::string(kind) + " " + std::to_string(i + 1)},
               {"pctHeld", wrapped(0.05 * model_.uniform(symbol, static_cast<std::uint64_t>(stream),
                                                         static_cast<std::uint64_t>(i)))},
               {"position", wrapped(std::round(shares * 0.01 *
                                               model_.uniform(symbol, static_cast<std::uint64_t>(stream) + 1,
                                                              static_cast<std::uint64_t>(i))))}});
    }
    return json{{"ownershipList", list}};
  };
  if (equity && modules.contains("institutionOwnership"))
    result["institutionOwnership"] = holders(200, "Institution");
  if (equity && modules.contains("fundOwnership")) result["fundOwnership"] = holders(210, "Fund");
  if (equity && modules.contains("insiderTransactions")) {
    json list = json::array();
    // Transaction i is dated i + 1 weeks ago. Every third one, starting with the first, is a sale
    // at the price cut to an integer.
    for (int i = 0; i < 12; ++i) {
      const double n = std::round(1000 + 50000 * model_.uniform(symbol, 220, static_cast<std::uint64_t>(i)));
      list.push_back(
          json{{"startDate", wrapped(static_cast<double>(t - (i + 1) * 7 * day))},
               {"filerName", "Insider " + std::to_string(i + 1)},
               {"filerRelation", i % 2 == 0 ? "Director" : "Officer"},
               {"shares", wrapped(n)},
               {"transactionText",
                i % 3 == 0 ? "Sale at price " + std::to_string(static_cast<int>(s.price)) : "Purchase"},
               {"value", wrapped(std::round(n * s.price))}});
    }
    result["insiderTransactions"] = json{{"transactions", list}};
  }
  return net::Response::json(200,
                             json{{"quoteSummary", {{"result", json::array({result})}, {"error", nullptr}}}});
}

}  // namespace vantory::standin
