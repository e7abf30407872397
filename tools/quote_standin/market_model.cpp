/*
 * Derives every number from a seed through hashing, with no stored randomness. A symbol's text
 * decides its listing: exchange, currency, zone and session minutes. A per-symbol Walk caches
 * daily closes that grow on demand from day 0, one weekday step at a time. session() spans one day
 * with a 5-minute path from a jittered open to that day's close. snapshot() and chart() pick the
 * session that has opened by the given instant, cut the path at that instant and read prices from
 * it. Both hold mutex_ while they extend walks_; snapshotLocked exists so chart() can reuse it
 * without locking twice.
 */
#include "tools/quote_standin/market_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace vantory::standin {
namespace {

// Day index 0 for every walk: closes[i] is the close i calendar days after this date.
const QDate kFirstDay(2000, 1, 3);

// A 64-bit mixing function: inputs that differ in one bit give unrelated outputs, so consecutive
// streams and indices do not correlate.
std::uint64_t splitmix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// FNV-1a over the symbol's bytes. Unlike std::hash, its value is the same in every build and run,
// which keeps a seed's prices reproducible.
std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

// Qt numbers days from 1 for Monday to 7 for Sunday, so 1 to 5 are weekdays. Only weekends are
// skipped; there are no holidays.
bool weekday(const QDate& d) {
  return d.dayOfWeek() <= 5;
}

// Always moves at least one day, so a weekday gives the one before it; from a Monday this returns
// the Friday.
QDate previousWeekday(QDate d) {
  do {
    d = d.addDays(-1);
  } while (!weekday(d));
  return d;
}

QDate nextWeekday(QDate d) {
  do {
    d = d.addDays(1);
  } while (!weekday(d));
  return d;
}

// Calendar days since kFirstDay; negative for earlier dates, which close() clamps to 0.
qint64 dayIndex(const QDate& d) {
  return d.toJulianDay() - kFirstDay.toJulianDay();
}
QDate dayDate(qint64 index) {
  return QDate::fromJulianDay(kFirstDay.toJulianDay() + index);
}

// Swedish kronor per unit, for currency pairs.
const std::map<std::string, double>& sekPer() {
  // A pair's base price is the ratio of its two rates: EURSEK is 11.4 / 1.0 = 11.4, USDEUR is 10.6
  // / 11.4 ≈ 0.93. listing() rejects pairs whose codes are not in this map.
  static const std::map<std::string, double> rates = {
      {"SEK", 1.0},  {"EUR", 11.4}, {"USD", 10.6},  {"NOK", 0.99}, {"DKK", 1.53},
      {"GBP", 13.4}, {"CHF", 12.0}, {"JPY", 0.070}, {"CAD", 7.8},  {"AUD", 7.0},
      {"CNY", 1.47}, {"PLN", 2.65}, {"ISK", 0.077}};
  return rates;
}

// open and close count minutes after local midnight in zone; 17 * 60 + 30 = 1050 means 17:30.
struct Exchange {
  const char* code;
  const char* full;
  const char* currency;
  const char* zone;
  int open;
  int close;
};

constexpr Exchange kStockholm{"STO", "Stockholm", "SEK", "Europe/Stockholm", 9 * 60, 17 * 60 + 30};
constexpr Exchange kOslo{"OSL", "Oslo", "NOK", "Europe/Oslo", 9 * 60, 16 * 60 + 20};
constexpr Exchange kCopenhagen{"CPH", "Copenhagen", "DKK", "Europe/Copenhagen", 9 * 60, 17 * 60};
constexpr Exchange kHelsinki{"HEL", "Helsinki", "EUR", "Europe/Helsinki", 10 * 60, 18 * 60 + 30};
constexpr Exchange kXetra{"GER", "XETRA", "EUR", "Europe/Berlin", 9 * 60, 17 * 60 + 30};
constexpr Exchange kLondon{"LSE", "LSE", "GBP", "Europe/London", 8 * 60, 16 * 60 + 30};
constexpr Exchange kNasdaq{"NMS", "NasdaqGS", "USD", "America/New_York", 9 * 60 + 30, 16 * 60};
constexpr Exchange kNyse{"NYQ", "NYSE", "USD", "America/New_York", 9 * 60 + 30, 16 * 60};
constexpr Exchange kTokyo{"OSA", "Osaka", "JPY", "Asia/Tokyo", 9 * 60, 15 * 60};

// Copies the exchange into a fresh Listing; daily stays false and callers override exchange names
// where needed.
Listing fromExchange(const Exchange& e, const char* quoteType) {
  Listing l;
  l.quoteType = quoteType;
  l.exchange = e.code;
  l.fullExchangeName = e.full;
  l.currency = e.currency;
  l.timeZone = e.zone;
  l.openMinute = e.open;
  l.closeMinute = e.close;
  return l;
}

bool endsWith(const std::string& s, const char* suffix) {
  return s.ends_with(suffix);
}

// Drops everything from the last dot and a leading caret: "VOLV-B.ST" gives "VOLV-B", "^OMX" gives
// "OMX".
std::string baseOf(const std::string& symbol) {
  const auto dot = symbol.rfind('.');
  std::string base = dot == std::string::npos ? symbol : symbol.substr(0, dot);
  if (base.starts_with("^")) base.erase(0, 1);
  return base;
}

}  // namespace

// Search walks this list in order and stops at the requested count, so the order decides which
// matches come first.
const std::vector<std::pair<std::string, std::string>>& MarketModel::catalog() {
  static const std::vector<std::pair<std::string, std::string>> names = {
      {"VOLV-B.ST", "AB Volvo (publ)"},
      {"ERIC-B.ST", "Telefonaktiebolaget LM Ericsson (publ)"},
      {"ATCO-A.ST", "Atlas Copco AB"},
      {"INVE-B.ST", "Investor AB (publ)"},
      {"HM-B.ST", "H & M Hennes & Mauritz AB (publ)"},
      {"SEB-A.ST", "Skandinaviska Enskilda Banken AB (publ)"},
      {"SHB-A.ST", "Svenska Handelsbanken AB (publ)"},
      {"SWED-A.ST", "Swedbank AB (publ)"},
      {"ASSA-B.ST", "ASSA ABLOY AB (publ)"},
      {"SAND.ST", "Sandvik AB (publ)"},
      {"ABB.ST", "ABB Ltd"},
      {"AZN.ST", "AstraZeneca PLC"},
      {"EVO.ST", "Evolution AB (publ)"},
      {"TELIA.ST", "Telia Company AB (publ)"},
      {"SAAB-B.ST", "Saab AB (publ)"},
      {"BOL.ST", "Boliden AB (publ)"},
      {"EQNR.OL", "Equinor ASA"},
      {"DNB.OL", "DNB Bank ASA"},
      {"NOVO-B.CO", "Novo Nordisk A/S"},
      {"DSV.CO", "DSV A/S"},
      {"NOKIA.HE", "Nokia Oyj"},
      {"NESTE.HE", "Neste Oyj"},
      {"SAP.DE", "SAP SE"},
      {"SIE.DE", "Siemens Aktiengesellschaft"},
      {"SHEL.L", "Shell plc"},
      {"HSBA.L", "HSBC Holdings plc"},
      {"AAPL", "Apple Inc."},
      {"MSFT", "Microsoft Corporation"},
      {"NVDA", "NVIDIA Corporation"},
      {"AMZN", "Amazon.com, Inc."},
      {"GOOGL", "Alphabet Inc."},
      {"META", "Meta Platforms, Inc."},
      {"TSLA", "Tesla, Inc."},
      {"JPM", "JPMorgan Chase & Co."},
      {"KO", "The Coca-Cola Company"},
      {"^OMX", "OMX Stockholm 30 Index"},
      {"^GSPC", "S&P 500"},
      {"^DJI", "Dow Jones Industrial Average"},
      {"^IXIC", "NASDAQ Composite"},
      {"EURSEK=X", "EUR/SEK"},
      {"USDSEK=X", "USD/SEK"},
      {"GC=F", "Gold"},
      {"CL=F", "Crude Oil"},
      {"0P00000LST.ST", "Avanza Zero"},
  };
  return names;
}

// Searched linearly for an exact ISIN, so a code listed twice yields both symbols.
const std::vector<std::pair<std::string, std::string>>& MarketModel::isins() {
  static const std::vector<std::pair<std::string, std::string>> codes = {
      {"SE0000115446", "VOLV-B.ST"}, {"SE0000108656", "ERIC-B.ST"}, {"SE0017486889", "ATCO-A.ST"},
      {"SE0015811963", "INVE-B.ST"}, {"SE0000106270", "HM-B.ST"},   {"SE0000148884", "SEB-A.ST"},
      {"SE0007100599", "SHB-A.ST"},  {"SE0000242455", "SWED-A.ST"}, {"SE0007100581", "ASSA-B.ST"},
      {"SE0000667891", "SAND.ST"},   {"CH0012221716", "ABB.ST"},    {"GB0009895292", "AZN.ST"},
      {"GB0009895292", "AZN.L"},     {"SE0012673267", "EVO.ST"},    {"SE0000667925", "TELIA.ST"},
      {"SE0021921269", "SAAB-B.ST"}, {"SE0020050417", "BOL.ST"},    {"NO0010096985", "EQNR.OL"},
      {"DK0062498333", "NOVO-B.CO"}, {"US0378331005", "AAPL"},      {"US5949181045", "MSFT"},
      {"US67066G1040", "NVDA"},
  };
  return codes;
}

// Only the shape is checked, and only upper-case letters pass. "SE0000115446" passes and its
// lower-case form fails, which is why search upper-cases the query first.
bool MarketModel::looksLikeIsin(const std::string& text) {
  if (text.size() != 12) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool ok = i < 2     ? std::isupper(c) != 0
                    : i == 11 ? std::isdigit(c) != 0
                              : (std::isupper(c) || std::isdigit(c));
    if (!ok) return false;
  }
  return true;
}

// The character filter rejects lower-case, spaces and other punctuation before any suffix rule
// runs. The later tests are ordered: the caret prefix first, then "=X" and "=F", the "0P" funds,
// dotted suffixes, and finally bare US symbols.
std::optional<Listing> MarketModel::listing(const std::string& symbol) const {
  if (symbol.empty() || symbol.starts_with("ZZZ")) return std::nullopt;
  for (unsigned char c : symbol) {
    if (!(std::isupper(c) || std::isdigit(c) || c == '.' || c == '-' || c == '^' || c == '=' || c == '&')) {
      return std::nullopt;
    }
  }
  if (symbol.starts_with("^")) {
    Listing l;
    // "^OMXC" and "^OMXH" must be tested before "^OMX", which is a prefix of both.
    if (symbol.starts_with("^OMXC")) {
      l = fromExchange(kCopenhagen, "INDEX");
    } else if (symbol.starts_with("^OMXH")) {
      l = fromExchange(kHelsinki, "INDEX");
    } else if (symbol.starts_with("^OMX")) {
      l = fromExchange(kStockholm, "INDEX");
    } else if (symbol == "^GDAXI" || symbol == "^STOXX50E") {
      l = fromExchange(kXetra, "INDEX");
    } else if (symbol == "^FTSE") {
      l = fromExchange(kLondon, "INDEX");
    } else if (symbol == "^N225") {
      l = fromExchange(kTokyo, "INDEX");
    } else {
      // Any other caret symbol, such as "^GSPC", gets New York hours and the exchange code "SNP".
      l = fromExchange(kNyse, "INDEX");
      l.exchange = "SNP";
      l.fullExchangeName = "SNP";
    }
    return l;
  }
  if (endsWith(symbol, "=X")) {
    // Exactly three letters, three letters and "=X": "EURSEK=X" converts EUR to SEK and is quoted
    // in SEK, the target currency.
    if (symbol.size() != 8) return std::nullopt;
    const std::string from = symbol.substr(0, 3);
    const std::string to = symbol.substr(3, 3);
    if (!sekPer().contains(from) || !sekPer().contains(to)) return std::nullopt;
    // Fields in declaration order: quoteType, exchange, fullExchangeName, currency, timeZone,
    // open, close, daily. Minutes 0 to 1440 make a session that spans the whole London day.
    Listing l{"CURRENCY", "CCY", "CCY", to, "Europe/London", 0, 24 * 60, false};
    return l;
  }
  if (endsWith(symbol, "=F")) {
    // Futures trade from midnight to 17:00 New York time; only the three listed metals move to the
    // "CMX" code.
    Listing l{"FUTURE", "NYM", "NY Mercantile", "USD", "America/New_York", 0, 17 * 60, false};
    if (symbol == "GC=F" || symbol == "SI=F" || symbol == "HG=F") {
      l.exchange = "CMX";
      l.fullExchangeName = "COMEX";
    }
    return l;
  }
  if (symbol.starts_with("0P")) {
    Listing l = fromExchange(kStockholm, "MUTUALFUND");
    l.exchange = "MUN";
    l.fullExchangeName = "Munich";
    // A daily listing is never running in lastSession, and snapshotLocked prices it at the day's
    // close rather than at a point in its session.
    l.daily = true;
    return l;
  }
  if (endsWith(symbol, ".ST")) return fromExchange(kStockholm, "EQUITY");
  if (endsWith(symbol, ".OL")) return fromExchange(kOslo, "EQUITY");
  if (endsWith(symbol, ".CO")) return fromExchange(kCopenhagen, "EQUITY");
  if (endsWith(symbol, ".HE")) return fromExchange(kHelsinki, "EQUITY");
  if (endsWith(symbol, ".DE")) return fromExchange(kXetra, "EQUITY");
  if (endsWith(symbol, ".L")) return fromExchange(kLondon, "EQUITY");
  // Dotted symbols with any other suffix are unknown. A bare symbol goes to Nasdaq or NYSE by
  // stream 11, which is fixed for a given seed and symbol.
  if (symbol.find('.') != std::string::npos) return std::nullopt;
  return fromExchange(uniform(symbol, 11) < 0.5 ? kNasdaq : kNyse, "EQUITY");
}

// Catalogue names come first; other names are built from the base and the suffix, so "XYZ.OL"
// gives "XYZ ASA" and "ABCDEF=X" gives "ABC/DEF".
std::string MarketModel::name(const std::string& symbol) const {
  for (const auto& [s, n] : catalog()) {
    if (s == symbol) return n;
  }
  const std::string base = baseOf(symbol);
  if (endsWith(symbol, ".ST")) return base + " AB";
  if (endsWith(symbol, ".OL")) return base + " ASA";
  if (endsWith(symbol, ".CO")) return base + " A/S";
  if (endsWith(symbol, ".HE")) return base + " Oyj";
  if (endsWith(symbol, ".DE")) return base + " AG";
  if (endsWith(symbol, ".L")) return base + " plc";
  if (endsWith(symbol, "=X")) return symbol.substr(0, 3) + "/" + symbol.substr(3, 3);
  if (endsWith(symbol, "=F")) return base + " Futures";
  if (symbol.starts_with("^")) return base + " Index";
  return base + " Inc.";
}

double MarketModel::uniform(const std::string& symbol, std::uint64_t stream, std::uint64_t index) const {
  // Mixes seed, symbol, stream and index, so each use of randomness has its own stream and adding
  // a draw in one stream leaves the others unchanged.
  const std::uint64_t h =
      splitmix(splitmix(seed_ ^ fnv1a(symbol)) ^ splitmix(stream * 0x632be59bd9b4e019ULL + index));
  // The top 53 bits scaled by 2^-53 give a double in [0, 1); 1.0 itself can never come out.
  return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

double MarketModel::gaussian(const std::string& symbol, std::uint64_t stream, std::uint64_t index) const {
  // Box–Muller from two uniforms. u1 is kept above zero so that log never sees 0. Indices 2n and
  // 2n + 1 give each Gaussian index its own pair of draws.
  const double u1 = std::max(uniform(symbol, stream, index * 2), 1e-12);
  const double u2 = uniform(symbol, stream, index * 2 + 1);
  return std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
}

// Precondition: listing(symbol) has a value, because it is dereferenced on creation; callers check
// it first, and the caller holds mutex_. The Walk object is created once per symbol and stays at
// one address, so references to it stay valid while closes grows.
MarketModel::Walk& MarketModel::walk(const std::string& symbol, qint64 untilDay) {
  auto& slot = walks_[symbol];
  if (!slot) {
    slot = std::make_unique<Walk>();
    Walk& w = *slot;
    w.listing = *listing(symbol);
    // Stream 1 places the base within its type's range; stream 2 sets the equity volatility.
    const double u = uniform(symbol, 1);
    static const std::map<std::string, double> known = {
        {"^OMX", 2500},    {"^OMXSPI", 950}, {"^GSPC", 5200},  {"^DJI", 39000},     {"^IXIC", 16500},
        {"^GDAXI", 18000}, {"^FTSE", 8000},  {"^N225", 38000}, {"^STOXX50E", 4900}, {"^OMXC25", 1800},
        {"^OMXH25", 4500}, {"GC=F", 2300},   {"SI=F", 28},     {"PL=F", 950},       {"PA=F", 1000},
        {"HG=F", 4.4},     {"CL=F", 78},     {"BZ=F", 82},     {"NG=F", 2.4},       {"HO=F", 2.5},
        {"RB=F", 2.5},     {"ZC=F", 450},    {"ZW=F", 600},    {"ZS=F", 1200},      {"KC=F", 220},
        {"SB=F", 20},      {"CC=F", 7000},   {"CT=F", 80},     {"LE=F", 180},       {"HE=F", 90}};
    if (const auto it = known.find(symbol); it != known.end()) {
      w.base = it->second;
    } else if (w.listing.quoteType == "CURRENCY") {
      w.base = sekPer().at(symbol.substr(0, 3)) / sekPer().at(symbol.substr(3, 3));
    } else if (w.listing.quoteType == "INDEX") {
      // Log-uniform: indices run from 1000 to 20000 and other symbols from 20 to 1200. With u =
      // 0.5 an index starts at 1000 × √20 ≈ 4472.
      w.base = std::exp(std::log(1000.0) + u * std::log(20.0));
    } else {
      w.base = std::exp(std::log(20.0) + u * std::log(60.0));  // 20 to 1200
    }
    // Daily volatility is 0.5 % for currencies, 1 % for indices, 0.8 % for funds, and 1.5 % to 2.5
    // % for everything else.
    w.dailyVol = w.listing.quoteType == "CURRENCY" ? 0.005
                 : w.listing.quoteType == "INDEX"  ? 0.01
                 : w.listing.daily                 ? 0.008
                                                   : 0.015 + 0.01 * uniform(symbol, 2);
    // closes[0] is the base, so the walk starts from it on day 0.
    w.closes.push_back(w.base);
  }
  Walk& w = *slot;
  const double anchor = std::log(w.base);
  // Extends until closes[untilDay] exists. Each step draws from stream 3 at its own day index, so
  // the values do not depend on how far earlier calls grew the walk. A first call for a recent day
  // builds every day since day 0.
  while (static_cast<qint64>(w.closes.size()) <= untilDay) {
    const auto d = static_cast<qint64>(w.closes.size());
    const double prev = w.closes.back();
    // Weekend days repeat the previous close, keeping closes indexable by calendar day.
    if (!weekday(dayDate(d))) {
      w.closes.push_back(prev);
      continue;
    }
    // A walk that drifts back towards its base, so that prices stay plausible over decades.
    const double x = std::log(prev);
    // Each weekday pulls 1 % of the log distance back towards the base. At twice the base, x −
    // anchor = ln 2 ≈ 0.69, which gives about a 0.7 % downward pull.
    w.closes.push_back(
        std::exp(x + w.dailyVol * gaussian(symbol, 3, static_cast<std::uint64_t>(d)) - 0.01 * (x - anchor)));
  }
  return w;
}

// w must be this symbol's walk. Calling walk() may grow w.closes and reallocate its storage, so
// the index is read only afterwards. Negative days read day 0.
double MarketModel::close(Walk& w, const std::string& symbol, qint64 day) {
  if (day < 0) day = 0;
  walk(symbol, day);
  return w.closes[static_cast<std::size_t>(day)];
}

std::vector<double> MarketModel::session(Walk& w, const std::string& symbol, qint64 day) {
  // One step per 5 minutes. Stockholm has (1050 − 540) / 5 = 102 steps and 103 prices; a currency
  // has 288. The session is always at least one step.
  const int steps = std::max(1, (w.listing.closeMinute - w.listing.openMinute) / 5);
  const double prev = close(w, symbol, dayIndex(previousWeekday(dayDate(day))));
  const double end = close(w, symbol, day);
  // The open is the previous weekday's close times a small Gaussian gap, drawn from stream 4 for
  // this day.
  const double open = prev * std::exp(0.003 * gaussian(symbol, 4, static_cast<std::uint64_t>(day)));
  std::vector<double> noise(static_cast<std::size_t>(steps) + 1, 0.0);
  const double stepVol = w.dailyVol / std::sqrt(static_cast<double>(steps));
  for (int k = 1; k <= steps; ++k) {
    // The index day × 1000 + k keeps each day's steps apart in stream 5 while a session has under
    // 1000 steps.
    noise[static_cast<std::size_t>(k)] =
        noise[static_cast<std::size_t>(k) - 1] +
        stepVol * gaussian(symbol, 5, static_cast<std::uint64_t>(day) * 1000 + static_cast<std::uint64_t>(k));
  }
  std::vector<double> path(noise.size());
  for (int k = 0; k <= steps; ++k) {
    const double t = static_cast<double>(k) / steps;
    // Subtracting t × noise.back() pins the noise to 0 at both ends. The path therefore starts
    // exactly at open and ends exactly at the day's close, wandering in between.
    const double bridge = noise[static_cast<std::size_t>(k)] - t * noise.back();
    path[static_cast<std::size_t>(k)] = open * std::exp(t * std::log(end / open) + bridge);
  }
  return path;
}

namespace {

// Local midnight in the exchange's zone plus the given minutes, returned as seconds since the
// epoch.
qint64 sessionEdge(const Listing& l, const QDate& day, int minute) {
  const QTimeZone zone(l.timeZone);
  return QDateTime(day, QTime(0, 0), zone).addSecs(static_cast<qint64>(minute) * 60).toSecsSinceEpoch();
}

// The last session that has opened by `now` (in the exchange's calendar) and whether it is running.
std::pair<QDate, bool> lastSession(const Listing& l, const QDateTime& now) {
  const QTimeZone zone(l.timeZone);
  QDate day = now.toTimeZone(zone).date();
  const qint64 t = now.toSecsSinceEpoch();
  // On a weekend, or before that day's open, the previous weekday is used: Saturday gives Friday,
  // and Monday before the open also gives Friday.
  if (!weekday(day) || t < sessionEdge(l, day, l.openMinute)) day = previousWeekday(day);
  const bool running =
      !l.daily && t >= sessionEdge(l, day, l.openMinute) && t < sessionEdge(l, day, l.closeMinute);
  return {day, running};
}

}  // namespace

Snapshot MarketModel::snapshot(const std::string& symbol, const QDateTime& now) {
  // The mutex is not recursive, which is why chart() calls snapshotLocked directly.
  const std::lock_guard lock(mutex_);
  return snapshotLocked(symbol, now);
}

Snapshot MarketModel::snapshotLocked(const std::string& symbol, const QDateTime& now) {
  const Listing l = *listing(symbol);
  const auto [day, running] = lastSession(l, now);
  const qint64 d = dayIndex(day);
  // Grows closes past d, so the 52-week loop below can index closes directly up to d.
  Walk& w = walk(symbol, d + 1);
  Snapshot s;
  s.previousClose = close(w, symbol, dayIndex(previousWeekday(day)));
  const std::vector<double> path = session(w, symbol, d);
  // The last 5-minute point reached. For example, 47 minutes after the open, 2820 / 300 = 9. A
  // closed session uses the whole path, so the price equals the day's close.
  std::size_t upTo = path.size() - 1;
  if (running) {
    upTo = std::min<std::size_t>(
        upTo, static_cast<std::size_t>((now.toSecsSinceEpoch() - sessionEdge(l, day, l.openMinute)) / 300));
  }
  if (l.daily) {
    s.price = s.open = s.dayLow = s.dayHigh = close(w, symbol, d);
  } else {
    s.price = path[upTo];
    s.open = path.front();
    s.dayLow = *std::min_element(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(upTo) + 1);
    s.dayHigh = *std::max_element(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(upTo) + 1);
  }
  // Fixed per symbol, from 200 000 to 20 200 000; currencies have none.
  s.avgVolume = l.quoteType == "CURRENCY" ? 0 : std::round(2e5 + 2e7 * uniform(symbol, 6));
  // The fraction of the session elapsed; it is 1 once the session has closed. Today's volume grows
  // with it.
  const double elapsed =
      static_cast<double>(upTo) / static_cast<double>(std::max<std::size_t>(1, path.size() - 1));
  s.volume =
      std::round(s.avgVolume * (0.6 + 0.8 * uniform(symbol, 7, static_cast<std::uint64_t>(d))) * elapsed);
  s.low52 = s.high52 = s.price;
  // The last 365 calendar days. Weekends repeat Fridays, so they add no new values; the current
  // price is included through the starting value.
  for (qint64 i = std::max<qint64>(0, d - 364); i <= d; ++i) {
    s.low52 = std::min(s.low52, w.closes[static_cast<std::size_t>(i)]);
    s.high52 = std::max(s.high52, w.closes[static_cast<std::size_t>(i)]);
  }
  const QTimeZone zone(l.timeZone);
  const QDate today = now.toTimeZone(zone).date();
  // The period is today's session, or the next weekday's, in the exchange's zone. This can differ
  // from the priced day: on a Saturday prices come from Friday while the period is Monday.
  const QDate periodDay = weekday(today) ? today : nextWeekday(today);
  s.periodStart = sessionEdge(l, periodDay, l.openMinute);
  s.periodEnd = sessionEdge(l, periodDay, l.closeMinute);
  // Seconds east of UTC at now, so daylight saving changes are reflected.
  s.gmtOffset = zone.offsetFromUtc(now);
  return s;
}

std::vector<Point> MarketModel::chart(const std::string& symbol, const std::string& range,
                                      const std::string& interval, const QDateTime& now) {
  const std::lock_guard lock(mutex_);
  const Listing l = *listing(symbol);
  const auto [day, running] = lastSession(l, now);
  const qint64 d = dayIndex(day);
  Walk& w = walk(symbol, d + 1);
  const qint64 nowSecs = now.toSecsSinceEpoch();
  std::vector<Point> points;

  // Each value is the number of 5-minute path steps between points. "1m" and "2m" fall back to
  // 5-minute spacing, and daily listings skip this branch.
  static const std::map<std::string, int> intraday = {{"1m", 1},  {"2m", 1},   {"5m", 1},  {"15m", 3},
                                                      {"30m", 6}, {"60m", 12}, {"1h", 12}, {"90m", 18}};
  if (const auto it = intraday.find(interval); it != intraday.end() && !l.daily) {
    const int step = it->second;
    // "1d" gives one session, "5d" five, and any other range 22.
    const int sessions = range == "1d" ? 1 : range == "5d" ? 5 : 22;
    std::vector<QDate> days{day};
    while (static_cast<int>(days.size()) < sessions) days.insert(days.begin(), previousWeekday(days.front()));
    for (const QDate& s : days) {
      const qint64 si = dayIndex(s);
      const std::vector<double> path = session(w, symbol, si);
      std::size_t end = path.size() - 1;
      const qint64 start = sessionEdge(l, s, l.openMinute);
      if (s == day && running)
        end = std::min<std::size_t>(end, static_cast<std::size_t>((nowSecs - start) / 300));
      for (std::size_t i = 0; i <= end; i += static_cast<std::size_t>(step)) {
        // About 3 % of the inner points become null bars, from stream 8. The first sampled point
        // and the last full step never do.
        const bool gap = i > 0 && i + static_cast<std::size_t>(step) <= end &&
                         uniform(symbol, 8, static_cast<std::uint64_t>(si) * 1000 + i) < 0.03;
        points.push_back({start + static_cast<qint64>(i) * 300, path[i], gap});
      }
      // Adds the final point when stepping would skip it: with 102 steps and a step of 12, points
      // fall at 0 to 96, then 102 is appended.
      if (end % static_cast<std::size_t>(step) != 0)
        points.push_back({start + static_cast<qint64>(end) * 300, path[end], false});
    }
    return points;
  }

  // Ranges count calendar days back from the last session; an unknown range keeps only that day,
  // and "ytd" starts at January 1 of its year.
  qint64 first = d;
  if (range == "5d") first = d - 6;
  if (range == "1mo") first = d - 30;
  if (range == "3mo") first = d - 91;
  if (range == "6mo") first = d - 182;
  if (range == "1y") first = d - 365;
  if (range == "2y") first = d - 730;
  if (range == "5y") first = d - 1826;
  if (range == "10y") first = d - 3652;
  if (range == "ytd") first = dayIndex(QDate(day.year(), 1, 1));
  if (range == "max") first = 0;
  first = std::max<qint64>(first, 0);
  const Snapshot current = snapshotLocked(symbol, now);
  for (qint64 i = first; i <= d; ++i) {
    const QDate date = dayDate(i);
    if (!weekday(date)) continue;
    const bool last = i == d;
    // The first and last days are always kept. "1d" and "5d" intervals keep every weekday, "1wk"
    // adds Mondays, and "1mo" or "3mo" add the first weekday of each month.
    bool take = last || i == first || interval == "1d" || interval == "5d";
    if (interval == "1wk") take = take || date.dayOfWeek() == 1;
    if (interval == "1mo" || interval == "3mo") take = take || previousWeekday(date).month() != date.month();
    if (!take) continue;
    // Points are stamped at the session open. The last one carries the live price rather than the
    // stored close, so the series ends where the quote does.
    points.push_back({sessionEdge(l, date, l.openMinute),
                      last ? current.price : w.closes[static_cast<std::size_t>(i)], false});
  }
  return points;
}

}  // namespace vantory::standin
