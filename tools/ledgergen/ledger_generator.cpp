#include "ledger_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantory {
namespace {

using std::chrono::microseconds;

// xoshiro256** seeded through splitmix64: the standard library's distributions differ between
// implementations, so every draw here is our own arithmetic.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) {
    for (auto& word : s_) {
      seed += 0x9e3779b97f4a7c15ULL;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      word = z ^ (z >> 31);
    }
  }
  std::uint64_t next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }
  // Uniform in [0, 1).
  double real() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  // Uniform in [0, n).
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(real() * static_cast<double>(n)); }
  std::int64_t between(std::int64_t lo, std::int64_t hi) {
    return lo + static_cast<std::int64_t>(below(static_cast<std::size_t>(hi - lo + 1)));
  }
  bool chance(double p) { return real() < p; }
  // Roughly standard normal (sum of uniforms), enough for price moves.
  double normal() {
    double sum = 0;
    for (int i = 0; i < 12; ++i) sum += real();
    return sum - 6.0;
  }
  template <class T>
  const T& pick(const std::vector<T>& items) {
    return items[below(items.size())];
  }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::array<std::uint64_t, 4> s_{};
};

struct Listing {
  const char* currency;
  const char* suffix;
  const char* exchange;
  double weight;
  double toSek;
  double basePrice;
};

constexpr Listing kListings[] = {
    {"SEK", ".ST", "Stockholm", 0.40, 1.0, 180},  {"USD", "", "NASDAQ", 0.30, 10.5, 120},
    {"EUR", ".DE", "XETRA", 0.15, 11.4, 70},      {"NOK", ".OL", "Oslo", 0.07, 1.0, 150},
    {"DKK", ".CO", "Copenhagen", 0.05, 1.5, 400}, {"GBP", ".L", "London", 0.03, 13.2, 25},
};

constexpr const char* kCompanyWords[] = {"Nordic", "Atlas",  "Polar",   "Granite",  "Harbor", "Aurora",
                                         "Summit", "Cobalt", "Fjord",   "Meridian", "Vista",  "Iron",
                                         "Linden", "Boreal", "Quantum", "Saga"};
constexpr const char* kCompanyKinds[] = {"Industries", "Bank",   "Energy", "Pharma",  "Holding",
                                         "Systems",    "Retail", "Mining", "Telecom", "Foods"};
constexpr const char* kBrokers[] = {"Avanza", "Nordnet", "Interactive Brokers", "Degiro", "SEB", ""};
constexpr const char* kPortfolioNames[] = {"Long term", "ISK",       "Pension",       "Kapitalförsäkring",
                                           "Dividends", "Tech bets", "Kids' savings", "Trading"};

struct Ticker {
  std::string symbol;
  std::string name;
  const Listing* listing;
  double price;
  double volatility;
};

struct TradeInfo {
  std::string id;
  std::size_t group;
  double shares;
  bool voided = false;
};

struct Group {
  double held = 0;
  std::int64_t lastTradeMicros = 0;
  std::size_t lastTrade = SIZE_MAX;  // index into the trades, the last one made in this group
};

struct PortfolioInfo {
  std::string id;
  double weight;
  bool deleted = false;
  std::string mode = "per_stock";
};

class Generator {
 public:
  explicit Generator(const LedgerOptions& options) : options_(options), rng_(options.seed) {}

  GeneratedLedger run() {
    makeUniverse();
    const std::int64_t start = instantOf(2016, 1, 4);
    const std::int64_t end = instantOf(2025, 5, 31);
    const std::int64_t now = instantOf(2025, 6, 1);
    const std::size_t n = options_.records;
    const double step = static_cast<double>(end - start) / static_cast<double>(std::max<std::size_t>(n, 1));
    clock_ = start;
    end_ = end;
    step_ = step * 0.97;  // leaves room for the random spread of the steps

    GeneratedLedger out;
    out.now = Instant{microseconds{now}};
    records_.reserve(n);

    // Start-up: the settings a new user picks, then the first portfolios.
    const std::size_t portfolios = 3 + n / 50'000;
    if (n > 0) setting("reference_currency", "SEK");
    for (std::size_t i = 0; i < portfolios && records_.size() < n; ++i)
      createPortfolio(i == 0 ? 0.5 : 0.5 / double(portfolios - 1));
    if (records_.size() < n) setting("currency_mode", "native");
    if (records_.size() < n) setting("notify_insights", true);

    // A short-lived side portfolio: created, traded, deleted, and then named once more by a late trade
    // from a device that had not heard of the deletion, so the recovered portfolio shows up.
    const std::size_t sideCreate = n * 6 / 10;
    const std::size_t sideDelete = n * 8 / 10;
    std::size_t side = SIZE_MAX;

    while (records_.size() < n) {
      const std::size_t i = records_.size();
      if (n >= 200 && i == sideCreate) {
        side = portfolios_.size();
        createPortfolio(0.05);
        continue;
      }
      if (n >= 200 && i == sideDelete && side != SIZE_MAX) {
        deletePortfolio(side);
        continue;
      }
      if (n >= 200 && i == sideDelete + 1 && side != SIZE_MAX) {
        addTrade(side, true);
        continue;
      }
      randomRecord();
    }
    out.records = std::move(records_);
    return out;
  }

 private:
  static std::int64_t instantOf(int y, unsigned m, unsigned d) {
    return daysFromCivil(y, m, d) * 86'400'000'000LL;
  }

  // ---- the universe of instruments ----

  void makeUniverse() {
    std::set<std::string> used;
    while (tickers_.size() < std::max<std::size_t>(options_.tickers, 1)) {
      double r = rng_.real();
      const Listing* listing = &kListings[0];
      for (const Listing& l : kListings) {
        listing = &l;
        if ((r -= l.weight) < 0) break;
      }
      std::string symbol;
      const std::size_t letters = 2 + rng_.below(3);
      for (std::size_t k = 0; k < letters; ++k) symbol += static_cast<char>('A' + rng_.below(26));
      if (std::string_view(listing->currency) == "SEK" && rng_.chance(0.3))
        symbol += rng_.chance(0.5) ? "-B" : "-A";
      symbol += listing->suffix;
      if (!used.insert(symbol).second) continue;
      std::string name = std::string(kCompanyWords[rng_.below(std::size(kCompanyWords))]) + " " +
                         kCompanyKinds[rng_.below(std::size(kCompanyKinds))];
      const double price = listing->basePrice * std::exp(rng_.normal() * 0.8);
      tickers_.push_back({symbol, name, listing, price, 0.01 + rng_.real() * 0.03});
    }
  }

  // ---- envelopes ----

  std::string makeId(std::int64_t micros) {
    // A UUID version 7 from our own random bits, so that runs repeat exactly.
    const auto ms = static_cast<std::uint64_t>(micros / 1000);
    const std::uint64_t a = rng_.next();
    const std::uint64_t b = rng_.next();
    std::string id;
    id.reserve(36);
    auto hex = [&id](std::uint64_t value, int digits) {
      for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        id += "0123456789abcdef"[(value >> shift) & 0xf];
    };
    hex(ms >> 16, 8);
    id += '-';
    hex(ms & 0xffff, 4);
    id += "-7";
    hex(a & 0xfff, 3);
    id += '-';
    hex(0x8000 | ((a >> 12) & 0x3fff), 4);
    id += '-';
    hex(b, 12);
    return id;
  }

  std::int64_t tick() {
    clock_ = std::min(clock_ + static_cast<std::int64_t>(step_ * (0.2 + 1.6 * rng_.real())), end_);
    // Most instants land on a whole millisecond; some keep their microseconds.
    return rng_.chance(0.8) ? clock_ - clock_ % 1000 : clock_;
  }

  const std::string& device() {
    if (devices_.empty()) {
      devices_ = {makeId(clock_), makeId(clock_ + 86'400'000'000LL * 300), makeId(clock_)};
    }
    // Long stretches on one device, then another.
    if (rng_.chance(0.01)) currentDevice_ = rng_.below(devices_.size());
    return devices_[currentDevice_];
  }

  void emit(const char* kind, const std::string& entity, Json payload, std::int64_t at) {
    Json r = Json::object();
    r["record_id"] = makeId(at);
    r["kind"] = kind;
    r["entity_id"] = entity;
    r["device_id"] = device();
    r["client_time"] = isoUtc(Instant{microseconds{at}});
    r["v"] = 1;
    r["payload"] = std::move(payload);
    records_.push_back(std::move(r));
  }

  static Json number(double value) {
    if (value == std::floor(value) && std::abs(value) < 1e12) return Json(static_cast<std::int64_t>(value));
    return Json(value);
  }

  static double roundPrice(double price) {
    const double scale = price < 10 ? 1000 : 100;
    return std::max(std::round(price * scale) / scale, 0.001);
  }

  // ---- record kinds ----

  void setting(const char* key, Json value) {
    Json p = Json::object();
    p["key"] = key;
    p["value"] = std::move(value);
    emit("setting.set", settingEntity(key), std::move(p), tick());
  }

  void createPortfolio(double weight) {
    const std::int64_t at = tick();
    PortfolioInfo info{makeId(at), weight};
    Json p = Json::object();
    p["name"] = kPortfolioNames[portfolios_.size() % std::size(kPortfolioNames)];
    emit("portfolio.create", info.id, std::move(p), at);
    portfolios_.push_back(std::move(info));
  }

  void deletePortfolio(std::size_t index) {
    portfolios_[index].deleted = true;
    emit("portfolio.delete", portfolios_[index].id, Json::object(), tick());
  }

  std::size_t livePortfolio() {
    double total = 0;
    for (const auto& p : portfolios_) total += p.deleted ? 0 : p.weight;
    double r = rng_.real() * total;
    for (std::size_t i = 0; i < portfolios_.size(); ++i) {
      if (portfolios_[i].deleted) continue;
      if ((r -= portfolios_[i].weight) < 0) return i;
    }
    for (std::size_t i = portfolios_.size(); i-- > 0;) {
      if (!portfolios_[i].deleted) return i;
    }
    return 0;
  }

  // Holdings are tracked per (portfolio, ticker); a deleted portfolio sends its trades to the
  // recovered one, which is tracked apart.
  std::size_t groupKey(std::size_t portfolio, std::size_t ticker) const {
    return portfolios_[portfolio].deleted ? SIZE_MAX - ticker : portfolio * tickers_.size() + ticker;
  }

  // A buy or a sale in `portfolio`. `forceBuy` makes a buy whatever is held.
  void addTrade(std::size_t portfolio, bool forceBuy = false) {
    std::size_t t = rng_.below(tickers_.size());
    bool sell = !forceBuy && rng_.chance(0.25);
    if (sell) {
      // Sell something that is held; fall back to a buy when nothing is found quickly.
      bool found = false;
      for (int attempt = 0; attempt < 6 && !found; ++attempt) {
        found = groups_[groupKey(portfolio, t)].held > 1;
        if (!found) t = rng_.below(tickers_.size());
      }
      sell = found;
    }
    Ticker& ticker = tickers_[t];
    const std::size_t key = groupKey(portfolio, t);
    Group& g = groups_[key];

    const std::int64_t at = tick();
    ticker.price = std::max(ticker.price * std::exp(rng_.normal() * ticker.volatility), 0.05);
    const double price = roundPrice(ticker.price * (1 + rng_.normal() * 0.002));

    double shares = 0;
    if (sell) {
      shares = rng_.chance(0.15) ? -g.held : -std::max(1.0, std::floor(g.held * (0.1 + 0.6 * rng_.real())));
    } else if (rng_.chance(0.1)) {
      shares = std::round((0.5 + rng_.real() * 40) * 1000) / 1000;  // fund-like fractional shares
    } else {
      shares = static_cast<double>(rng_.between(1, 200));
    }

    // Entered on the day, or now and then weeks later. A sale is never placed before what it sells.
    std::int64_t tradeAt = rng_.chance(0.85) ? at - rng_.between(0, 4LL * 3600'000'000LL)
                                             : at - rng_.between(1, 45) * 86'400'000'000LL;
    tradeAt -= tradeAt % 1000;
    if (sell) tradeAt = std::max(tradeAt, g.lastTradeMicros + 1000);
    tradeAt = std::max<std::int64_t>(tradeAt, 0);

    const std::string id = makeId(at);
    Json p = Json::object();
    p["portfolio_id"] = portfolios_[portfolio].id;
    p["ticker"] = ticker.symbol;
    p["shares"] = number(shares);
    p["price_native"] = number(price);
    p["native_currency"] = ticker.listing->currency;
    if (rng_.chance(0.15) && std::string_view(ticker.listing->currency) != "SEK") {
      p["entered_price"] = number(std::round(price * ticker.listing->toSek * 100) / 100);
      p["entered_currency"] = "SEK";
    } else {
      p["entered_price"] = number(price);
      p["entered_currency"] = ticker.listing->currency;
    }
    p["trade_time"] = isoUtc(Instant{microseconds{tradeAt}});
    p["price_source"] = rng_.chance(0.6) ? "market" : "typed";
    if (rng_.chance(0.9)) p["broker"] = kBrokers[rng_.below(std::size(kBrokers))];
    emit("trade.add", id, std::move(p), at);

    g.held += shares;
    if (std::abs(g.held) < 1e-9) g.held = 0;
    g.lastTradeMicros = std::max(g.lastTradeMicros, tradeAt);
    g.lastTrade = trades_.size();
    trades_.push_back({id, key, shares});
  }

  void amendTrade() {
    if (trades_.empty()) return addTrade(livePortfolio());
    TradeInfo& trade = trades_[rng_.below(trades_.size())];
    Json p = Json::object();
    const double r = rng_.real();
    if (r < 0.35 && !trade.voided) {
      // Only changes that cannot make a later sale go below zero: a larger buy or a smaller sale.
      const double halved = std::ceil(trade.shares / 2);  // toward zero for a sale
      const double shares = trade.shares > 0 ? trade.shares + static_cast<double>(rng_.between(1, 20))
                                             : (halved <= -1 ? halved : trade.shares);
      if (shares != trade.shares) {
        groups_[trade.group].held += shares - trade.shares;
        trade.shares = shares;
        p["shares"] = number(shares);
      }
    } else if (r < 0.65) {
      p["price_native"] = number(roundPrice(20 + rng_.real() * 300));
    } else if (r < 0.8) {
      p["entered_price"] = number(roundPrice(20 + rng_.real() * 300));
      p["entered_currency"] = "SEK";
    }
    if (p.empty() || rng_.chance(0.3)) p["broker"] = kBrokers[rng_.below(std::size(kBrokers))];
    emit("trade.amend", trade.id, std::move(p), tick());
  }

  void voidTrade() {
    // A sale can always go; a buy only when it is the last trade of its holding and nothing sold it.
    for (int attempt = 0; attempt < 8 && !trades_.empty(); ++attempt) {
      const std::size_t index = trades_.size() - 1 - rng_.below(std::min<std::size_t>(trades_.size(), 500));
      TradeInfo& trade = trades_[index];
      if (trade.voided) continue;
      Group& g = groups_[trade.group];
      const bool ok = trade.shares < 0 || (g.lastTrade == index && g.held - trade.shares >= 0);
      if (!ok) continue;
      trade.voided = true;
      g.held -= trade.shares;
      emit("trade.void", trade.id, Json::object(), tick());
      return;
    }
    addTrade(livePortfolio());
  }

  void trackTicker() {
    const Ticker& t = tickers_[rng_.below(tickers_.size())];
    Json p = Json::object();
    p["ticker"] = t.symbol;
    p["currency"] = t.listing->currency;
    if (rng_.chance(0.8)) p["name"] = t.name;
    if (rng_.chance(0.7)) p["exchange"] = t.listing->exchange;
    if (rng_.chance(0.3)) p["alert_on_moves"] = rng_.chance(0.5);
    emit("ticker.track", tickerEntity(t.symbol), std::move(p), tick());
    tracked_.push_back(t.symbol);
  }

  void tickerRecord(const char* kind) {
    const std::string symbol = tracked_.empty() ? tickers_[0].symbol : rng_.pick(tracked_);
    Json p = Json::object();
    p["ticker"] = symbol;
    if (std::string_view(kind) == "ticker.pin") p["pinned"] = rng_.chance(0.7);
    emit(kind, tickerEntity(symbol), std::move(p), tick());
  }

  void deduction() {
    const std::size_t portfolio = livePortfolio();
    const std::string& pid = portfolios_[portfolio].id;
    Json p = Json::object();
    p["portfolio_id"] = pid;
    const double r = rng_.real();
    std::optional<std::string> ticker;
    const char* pool = "before";
    if (r < 0.2) {
      pool = "tax";
      p["pool"] = pool;
      p["pct"] = rng_.chance(0.5) ? Json(30) : Json(0.375);
    } else {
      pool = r < 0.7 ? "before" : "after";
      p["pool"] = pool;
      if (rng_.chance(0.6)) ticker = tickers_[rng_.below(tickers_.size())].symbol;
      if (ticker) p["ticker"] = *ticker;
      if (rng_.chance(0.7)) p["pct"] = number(std::round(rng_.real() * 200) / 100);
      if (rng_.chance(0.5)) p["fixed"] = number(static_cast<double>(rng_.between(0, 99)));
    }
    const std::string entity =
        deductionEntity(pid, ticker ? std::optional<std::string_view>(*ticker) : std::nullopt, pool);
    emit("deduction.set", entity, std::move(p), tick());
  }

  void alertSet() {
    const Ticker& t = tickers_[rng_.below(tickers_.size())];
    const std::int64_t at = tick();
    const bool change = !alerts_.empty() && rng_.chance(0.2);
    const std::string id = change ? rng_.pick(alerts_) : makeId(at);
    Json p = Json::object();
    p["ticker"] = t.symbol;
    p["condition"] = rng_.chance(0.5) ? "above" : "below";
    p["price"] = number(roundPrice(t.price * (0.8 + rng_.real() * 0.4)));
    p["currency"] = t.listing->currency;
    if (rng_.chance(0.3)) p["armed"] = rng_.chance(0.8);
    if (rng_.chance(0.4)) p["repeat"] = rng_.chance(0.5) ? "once" : "every";
    if (rng_.chance(0.3)) p["min_interval_minutes"] = rng_.between(60, 10080);
    emit("alert.set", id, std::move(p), at);
    if (!change) alerts_.push_back(id);
  }

  void alertFired() {
    if (alerts_.empty()) return alertSet();
    const std::int64_t at = tick();
    Json p = Json::object();
    p["fired_at"] = isoUtc(Instant{microseconds{at - at % 1000}});
    p["price"] = number(roundPrice(1 + rng_.real() * 500));
    emit("alert.fired", rng_.pick(alerts_), std::move(p), at);
  }

  void reminderSet() {
    const std::int64_t at = tick();
    const std::string id = makeId(at);
    Json p = Json::object();
    p["text"] = "Review " + tickers_[rng_.below(tickers_.size())].name;
    p["due_time"] = isoUtc(Instant{microseconds{at + rng_.between(1, 365) * 86'400'000'000LL}});
    if (rng_.chance(0.5)) {
      static constexpr const char* kRepeats[] = {"none", "daily", "weekly", "monthly"};
      p["repeat"] = kRepeats[rng_.below(4)];
    }
    emit("reminder.set", id, std::move(p), at);
    reminders_.push_back(id);
  }

  void clearRecord(const char* kind, std::vector<std::string>& ids) {
    if (ids.empty()) return addTrade(livePortfolio());
    const std::size_t i = rng_.below(ids.size());
    const std::string id = ids[i];
    ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(i));
    emit(kind, id, Json::object(), tick());
  }

  void randomRecord() {
    const double r = rng_.real() * 100;
    if (r < 80.0) return addTrade(livePortfolio());
    if (r < 84.0) return amendTrade();
    if (r < 86.0) return voidTrade();
    if (r < 89.0) return trackTicker();
    if (r < 90.0) return tickerRecord("ticker.pin");
    if (r < 90.4) return tickerRecord("ticker.untrack");
    if (r < 91.4) return deduction();
    if (r < 91.9) {
      static constexpr const char* kSensitivity[] = {"calm", "normal", "active"};
      if (rng_.chance(0.5)) return setting("notify_sensitivity", kSensitivity[rng_.below(3)]);
      return setting(rng_.chance(0.5) ? "quiet_hours_start" : "quiet_hours_end",
                     rng_.chance(0.5) ? "22:00" : "07:30");
    }
    if (r < 92.4) {
      const std::size_t p = livePortfolio();
      Json payload = Json::object();
      payload["name"] = std::string(kPortfolioNames[rng_.below(std::size(kPortfolioNames))]) + " " +
                        std::to_string(rng_.between(2, 9));
      return emit("portfolio.rename", portfolios_[p].id, std::move(payload), tick());
    }
    if (r < 92.7) {
      const std::size_t p = livePortfolio();
      Json payload = Json::object();
      portfolios_[p].mode = portfolios_[p].mode == "global" ? "per_stock" : "global";
      payload["mode"] = portfolios_[p].mode;
      return emit("portfolio.set_deduction_mode", portfolios_[p].id, std::move(payload), tick());
    }
    if (r < 94.7) return alertSet();
    if (r < 95.7) return alertFired();
    if (r < 96.2) return clearRecord("alert.clear", alerts_);
    if (r < 97.7) return reminderSet();
    if (r < 98.2) return clearRecord("reminder.clear", reminders_);
    return addTrade(livePortfolio());
  }

  LedgerOptions options_;
  Rng rng_;
  std::int64_t clock_ = 0;
  std::int64_t end_ = 0;
  double step_ = 0;
  std::vector<Json> records_;
  std::vector<std::string> devices_;
  std::size_t currentDevice_ = 0;
  std::vector<Ticker> tickers_;
  std::vector<PortfolioInfo> portfolios_;
  std::unordered_map<std::size_t, Group> groups_;
  std::vector<TradeInfo> trades_;
  std::vector<std::string> tracked_;
  std::vector<std::string> alerts_;
  std::vector<std::string> reminders_;
};

}  // namespace

GeneratedLedger generateLedger(const LedgerOptions& options) {
  return Generator(options).run();
}

void writeExportFile(std::ostream& out, const GeneratedLedger& ledger) {
  out << R"({"format":"vantory-records","version":1,"exported_at":")" << isoUtc(ledger.now)
      << R"(","records":[)";
  for (std::size_t i = 0; i < ledger.records.size(); ++i) {
    if (i > 0) out << ',';
    out << ledger.records[i].dump();
  }
  out << "]}";
}

}  // namespace vantory
