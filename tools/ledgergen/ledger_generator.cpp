/*
 * Builds a reproducible ledger by acting out one user's history. `run` makes the ticker universe,
 * emits the start-up settings and portfolios, then draws one record kind per step until the
 * requested count is reached, with a side portfolio scripted at fixed positions. Every draw comes
 * from the one `Rng` seeded by the options, in a fixed order, so ids, devices, instants and
 * payloads repeat exactly for the same options. Shared state in the generator keeps records
 * consistent: `clock_` only moves forward, `groups_` holds the shares of each holding so sales,
 * amendments and voids never take it below zero, and `trades_`, `alerts_`, `reminders_` and
 * `tracked_` hold what later records may refer to. `writeExportFile` then writes the records as an
 * export file.
 */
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

#include "domain/record_builders.h"

namespace vantory {
namespace {

using std::chrono::microseconds;

// xoshiro256** seeded through splitmix64: the standard library's distributions differ between
// implementations, so every draw here is our own arithmetic.
class Rng {
 public:
  // splitmix64 expands the 64-bit seed into the four state words; the constant is added before
  // mixing, so seed 0 still gives a nonzero state.
  explicit Rng(std::uint64_t seed) {
    for (auto& word : s_) {
      seed += 0x9e3779b97f4a7c15ULL;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      word = z ^ (z >> 31);
    }
  }
  // The output is taken from `s_[1]` before the state is stepped, so every call depends only on
  // the state left by the previous call.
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
  // Both ends are included: between(1, 200) calls below(200), which yields 0..199, so the result
  // is 1..200. It needs hi >= lo.
  std::int64_t between(std::int64_t lo, std::int64_t hi) {
    return lo + static_cast<std::int64_t>(below(static_cast<std::size_t>(hi - lo + 1)));
  }
  bool chance(double p) { return real() < p; }
  // Roughly standard normal (sum of uniforms), enough for price moves.
  double normal() {
    // Twelve uniforms have mean 6 and variance 1, so subtracting 6 gives mean 0 and standard
    // deviation 1, with every value inside [-6, 6).
    double sum = 0;
    for (int i = 0; i < 12; ++i) sum += real();
    return sum - 6.0;
  }
  // `items` must not be empty; callers check before picking.
  template <class T>
  const T& pick(const std::vector<T>& items) {
    return items[below(items.size())];
  }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::array<std::uint64_t, 4> s_{};
};

// `weight` is the share of tickers drawn on this listing, `toSek` turns a native price into kronor
// for trades entered in SEK, and `basePrice` is the centre of a new ticker's starting price.
struct Listing {
  const char* currency;
  const char* suffix;
  const char* exchange;
  double weight;
  double toSek;
  double basePrice;
};

// The weights add up to 1.00; makeUniverse subtracts them from a uniform draw, and the last
// listing is kept if rounding leaves the draw unspent.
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
// The empty string is one of the choices, so some trades name an empty broker.
constexpr const char* kBrokers[] = {"Avanza", "Nordnet", "Interactive Brokers", "Degiro", "SEB", ""};
constexpr const char* kPortfolioNames[] = {"Long term", "ISK",       "Pension",       "Kapitalförsäkring",
                                           "Dividends", "Tech bets", "Kids' savings", "Trading"};

// `price` moves on each trade of this ticker as a random walk whose step size is set by
// `volatility`.
struct Ticker {
  std::string symbol;
  std::string name;
  const Listing* listing;
  double price;
  double volatility;
};

// `shares` follows amendments, and `group` is the groupKey of its holding, so voids and amendments
// can update that holding's total.
struct TradeInfo {
  std::string id;
  std::size_t group;
  double shares;
  bool voided = false;
};

// `held` is the running share total of one holding, `lastTradeMicros` is its latest trade time and
// `lastTrade` is the index of its newest trade; SIZE_MAX means none yet.
struct Group {
  double held = 0;
  std::int64_t lastTradeMicros = 0;
  std::size_t lastTrade = SIZE_MAX;  // index into the trades, the last one made in this group
};

// `weight` sets how often livePortfolio picks this portfolio, and `mode` is flipped by the
// deduction-mode record.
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
    // The span is fixed, 2016-01-04 to 2025-05-31 with `now` the day after, so the output never
    // depends on the time of the run.
    const std::int64_t start = instantOf(2016, 1, 4);
    const std::int64_t end = instantOf(2025, 5, 31);
    const std::int64_t now = instantOf(2025, 6, 1);
    const std::size_t n = options_.records;
    // The span is 3435 days; with 1000 records a step is about 3.4 days. Because tick scales
    // `step_` by 0.2..1.8 (mean 1), the clock ends near 97% of the span on average. max(n, 1)
    // keeps n = 0 from dividing by zero.
    const double step = static_cast<double>(end - start) / static_cast<double>(std::max<std::size_t>(n, 1));
    clock_ = start;
    end_ = end;
    step_ = step * 0.97;  // leaves room for the random spread of the steps

    GeneratedLedger out;
    out.now = Instant{microseconds{now}};
    records_.reserve(n);

    // Start-up: the settings a new user picks, then the first portfolios.
    const std::size_t portfolios = 3 + n / 50'000;
    // Each start-up record checks the count, so a very small n still gives exactly n records, and
    // n = 0 gives none.
    if (n > 0) setting("reference_currency", "SEK");
    // With n = 1000 there are 3 portfolios weighted 0.5, 0.25 and 0.25; each further 50,000
    // records adds one more, and they share the second half.
    for (std::size_t i = 0; i < portfolios && records_.size() < n; ++i)
      createPortfolio(i == 0 ? 0.5 : 0.5 / double(portfolios - 1));
    if (records_.size() < n) setting("currency_mode", "native");
    if (records_.size() < n) setting("notify_insights", true);

    // A short-lived side portfolio: created, traded, deleted, and then named once more by a late trade
    // from a device that had not heard of the deletion, so the recovered portfolio shows up.
    const std::size_t sideCreate = n * 6 / 10;
    const std::size_t sideDelete = n * 8 / 10;
    std::size_t side = SIZE_MAX;

    // Every branch below emits exactly one record, so `i` steps by one per pass and each scripted
    // index is met once.
    while (records_.size() < n) {
      const std::size_t i = records_.size();
      // With n = 1000 the side portfolio is created at record 600, deleted at 800 and traded at
      // 801; below 200 records these are skipped.
      if (n >= 200 && i == sideCreate) {
        side = portfolios_.size();
        createPortfolio(0.05);
        continue;
      }
      if (n >= 200 && i == sideDelete && side != SIZE_MAX) {
        deletePortfolio(side);
        continue;
      }
      // The portfolio is already deleted here, so groupKey sends this trade to the recovered
      // holdings, which start empty; forcing a buy keeps a sale from being attempted there.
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
  // The whole day count times microseconds per day gives midnight UTC of that date.
  static std::int64_t instantOf(int y, unsigned m, unsigned d) {
    return daysFromCivil(y, m, d) * 86'400'000'000LL;
  }

  // ---- the universe of instruments ----

  void makeUniverse() {
    // A symbol that was drawn before is dropped and drawn again, so each ticker symbol is unique;
    // a count of 0 still gives one ticker.
    std::set<std::string> used;
    while (tickers_.size() < std::max<std::size_t>(options_.tickers, 1)) {
      // Weighted choice: with r = 0.65, subtracting 0.40 leaves 0.25 and subtracting 0.30 goes
      // below zero, so USD is chosen.
      double r = rng_.real();
      const Listing* listing = &kListings[0];
      for (const Listing& l : kListings) {
        listing = &l;
        if ((r -= l.weight) < 0) break;
      }
      std::string symbol;
      // Two to four capital letters, and then for some SEK listings a share-class part, giving
      // symbols such as "AB-B.ST".
      const std::size_t letters = 2 + rng_.below(3);
      for (std::size_t k = 0; k < letters; ++k) symbol += static_cast<char>('A' + rng_.below(26));
      if (std::string_view(listing->currency) == "SEK" && rng_.chance(0.3))
        symbol += rng_.chance(0.5) ? "-B" : "-A";
      symbol += listing->suffix;
      if (!used.insert(symbol).second) continue;
      std::string name = std::string(kCompanyWords[rng_.below(std::size(kCompanyWords))]) + " " +
                         kCompanyKinds[rng_.below(std::size(kCompanyKinds))];
      // The starting price is log-normal around the listing's base price.
      const double price = listing->basePrice * std::exp(rng_.normal() * 0.8);
      tickers_.push_back({symbol, name, listing, price, 0.01 + rng_.real() * 0.03});
    }
  }

  // ---- envelopes ----

  std::string makeId(std::int64_t micros) {
    // A UUID version 7 from our own random bits, so that runs repeat exactly.
    const auto ms = static_cast<std::uint64_t>(micros / 1000);
    // Two 64-bit draws supply the random parts, always taken in this order so runs repeat.
    const std::uint64_t a = rng_.next();
    const std::uint64_t b = rng_.next();
    std::string id;
    id.reserve(36);
    auto hex = [&id](std::uint64_t value, int digits) {
      for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        id += "0123456789abcdef"[(value >> shift) & 0xf];
    };
    // Layout: the millisecond count fills 8 and then 4 hex digits, "-7" is the version digit
    // followed by 12 bits of `a`, then the variant group, then the low 48 bits of `b` as 12
    // digits.
    hex(ms >> 16, 8);
    id += '-';
    hex(ms & 0xffff, 4);
    id += "-7";
    hex(a & 0xfff, 3);
    id += '-';
    // Setting 0x8000 over 14 bits of `a` makes the first digit of this group one of 8, 9, a or b,
    // the variant UUIDs carry.
    hex(0x8000 | ((a >> 12) & 0x3fff), 4);
    id += '-';
    hex(b, 12);
    return id;
  }

  // `clock_` never decreases and never passes `end_`; the rounding below changes only the returned
  // instant, not `clock_`.
  std::int64_t tick() {
    clock_ = std::min(clock_ + static_cast<std::int64_t>(step_ * (0.2 + 1.6 * rng_.real())), end_);
    // Most instants land on a whole millisecond; some keep their microseconds.
    return rng_.chance(0.8) ? clock_ - clock_ % 1000 : clock_;
  }

  // The three device ids are made on first use, the second stamped 300 days past the current
  // clock. Each record has a 1% chance to switch devices, starting on the first.
  const std::string& device() {
    if (devices_.empty()) {
      devices_ = {makeId(clock_), makeId(clock_ + 86'400'000'000LL * 300), makeId(clock_)};
    }
    // Long stretches on one device, then another.
    if (rng_.chance(0.01)) currentDevice_ = rng_.below(devices_.size());
    return devices_[currentDevice_];
  }

  // Each record is stamped with `at`, built from the draft and stored as its JSON envelope in
  // creation order.
  void emit(const RecordDraft& record, std::int64_t at) {
    std::string id = makeId(at);  // drawn before the device, as every run must repeat
    records_.push_back(record.toRec(std::move(id), device(), Instant{microseconds{at}}).toJson());
  }

  // Whole numbers are written without a fraction, as a person typing them would.
  static PayloadNumber number(double value) {
    // The flag is set for whole values under 1e12 in magnitude: 150.0 is written as 150, while
    // 0.375 keeps its fraction.
    return {value, value == std::floor(value) && std::abs(value) < 1e12};
  }

  // Prices under 10 keep three decimals, others two: 7.12345 becomes 7.123 and 123.456 becomes
  // 123.46, and never less than 0.001.
  static double roundPrice(double price) {
    const double scale = price < 10 ? 1000 : 100;
    return std::max(std::round(price * scale) / scale, 0.001);
  }

  // ---- record kinds ----

  void setting(const char* key, const SettingValue& value) { emit(settingSet(key, value), tick()); }

  // The instant is taken first so the id and the record share it; names cycle through the list by
  // portfolio index.
  void createPortfolio(double weight) {
    const std::int64_t at = tick();
    PortfolioInfo info{makeId(at), weight};
    emit(portfolioCreate(info.id, kPortfolioNames[portfolios_.size() % std::size(kPortfolioNames)]), at);
    portfolios_.push_back(std::move(info));
  }

  // The flag is set before emitting, and from then on groupKey sends this portfolio's trades to
  // the recovered holdings.
  void deletePortfolio(std::size_t index) {
    portfolios_[index].deleted = true;
    emit(portfolioDelete(portfolios_[index].id), tick());
  }

  // Weighted choice over the portfolios not deleted; if rounding leaves the draw unspent, the last
  // live one is taken, and 0 if every portfolio is deleted.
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
    // A live holding's key is portfolio * tickers + ticker, e.g. 2 * 200 + 5 = 405; a deleted
    // portfolio's holdings count down from SIZE_MAX, so they never meet a live key and every
    // deleted portfolio shares them.
    return portfolios_[portfolio].deleted ? SIZE_MAX - ticker : portfolio * tickers_.size() + ticker;
  }

  // A buy or a sale in `portfolio`. `forceBuy` makes a buy whatever is held.
  void addTrade(std::size_t portfolio, bool forceBuy = false) {
    std::size_t t = rng_.below(tickers_.size());
    bool sell = !forceBuy && rng_.chance(0.25);
    if (sell) {
      // Sell something that is held; fall back to a buy when nothing is found quickly.
      bool found = false;
      // Up to six tickers are tried for a holding with more than one share; if none is found the
      // trade becomes a buy. Each lookup inserts an empty Group when the key is new.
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
    // The ticker's price takes a log-normal step with a floor of 0.05, and the traded price adds
    // about 0.2% noise around it.
    ticker.price = std::max(ticker.price * std::exp(rng_.normal() * ticker.volatility), 0.05);
    const double price = roundPrice(ticker.price * (1 + rng_.normal() * 0.002));

    double shares = 0;
    if (sell) {
      // A sale takes the whole holding or floor(10..70% of it), at least 1 share. Since held > 1,
      // it never exceeds what is held: held 37 at 40% gives floor(14.8) = -14.
      shares = rng_.chance(0.15) ? -g.held : -std::max(1.0, std::floor(g.held * (0.1 + 0.6 * rng_.real())));
    } else if (rng_.chance(0.1)) {
      // Fractional buys run from 0.5 to 40.5 shares with three decimals.
      shares = std::round((0.5 + rng_.real() * 40) * 1000) / 1000;  // fund-like fractional shares
    } else {
      shares = static_cast<double>(rng_.between(1, 200));
    }

    // Entered on the day, or now and then weeks later. A sale is never placed before what it sells.
    std::int64_t tradeAt = rng_.chance(0.85) ? at - rng_.between(0, 4LL * 3600'000'000LL)
                                             : at - rng_.between(1, 45) * 86'400'000'000LL;
    // Trade times are whole milliseconds; a sale is moved to at least 1 ms after the holding's
    // latest trade, and no time goes before the epoch.
    tradeAt -= tradeAt % 1000;
    if (sell) tradeAt = std::max(tradeAt, g.lastTradeMicros + 1000);
    tradeAt = std::max<std::int64_t>(tradeAt, 0);

    // The id carries the recording instant `at`, not the trade time.
    const std::string id = makeId(at);
    // Now and then a foreign trade entered in kronor.
    const bool inSek = rng_.chance(0.15) && std::string_view(ticker.listing->currency) != "SEK";
    // A USD price of 120 entered in kronor becomes 120 * 10.5 = 1260.00, rounded to two decimals.
    const double entered = inSek ? std::round(price * ticker.listing->toSek * 100) / 100 : price;
    const char* source = rng_.chance(0.6) ? "market" : "typed";
    std::optional<std::string> broker;
    // In one trade out of ten the broker is left out.
    if (rng_.chance(0.9)) broker = kBrokers[rng_.below(std::size(kBrokers))];
    emit(tradeAdd(id, {.portfolioId = portfolios_[portfolio].id,
                       .ticker = ticker.symbol,
                       .shares = number(shares),
                       .priceNative = number(price),
                       .nativeCurrency = ticker.listing->currency,
                       .enteredPrice = number(entered),
                       .enteredCurrency = inSek ? "SEK" : ticker.listing->currency,
                       .tradeTime = isoUtc(Instant{microseconds{tradeAt}}),
                       .priceSource = source,
                       .broker = std::move(broker),
                       .order = KeyOrder::model}),
         at);

    g.held += shares;
    // Sums of fractional shares can leave a tiny residue, which is snapped to 0 so a sold-out
    // holding reads as empty.
    if (std::abs(g.held) < 1e-9) g.held = 0;
    g.lastTradeMicros = std::max(g.lastTradeMicros, tradeAt);
    g.lastTrade = trades_.size();
    trades_.push_back({id, key, shares});
  }

  // Any trade may be picked, voided ones too, but only a trade that is not voided may have its
  // shares changed.
  void amendTrade() {
    if (trades_.empty()) return addTrade(livePortfolio());
    TradeInfo& trade = trades_[rng_.below(trades_.size())];
    TradeAmend change;
    const double r = rng_.real();
    if (r < 0.35 && !trade.voided) {
      // Only changes that cannot make a later sale go below zero: a larger buy or a smaller sale.
      const double halved = std::ceil(trade.shares / 2);  // toward zero for a sale
      const double shares = trade.shares > 0 ? trade.shares + static_cast<double>(rng_.between(1, 20))
                                             : (halved <= -1 ? halved : trade.shares);
      if (shares != trade.shares) {
        // The holding's total moves by the difference, so a buy growing by 5 adds 5 shares to
        // `held`.
        groups_[trade.group].held += shares - trade.shares;
        trade.shares = shares;
        change.shares = number(shares);
      }
    } else if (r < 0.65) {
      change.priceNative = number(roundPrice(20 + rng_.real() * 300));
    } else if (r < 0.8) {
      change.enteredPrice = number(roundPrice(20 + rng_.real() * 300));
      change.enteredCurrency = "SEK";
    }
    // When no field changed the broker is set, so every amendment carries at least one change.
    if (change.empty() || rng_.chance(0.3)) change.broker = kBrokers[rng_.below(std::size(kBrokers))];
    emit(tradeAmend(trade.id, change), tick());
  }

  // Only the last 500 trades are tried, at most eight times; if none can be voided, a buy is made
  // instead.
  void voidTrade() {
    // A sale can always go; a buy only when it is the last trade of its holding and nothing sold it.
    for (int attempt = 0; attempt < 8 && !trades_.empty(); ++attempt) {
      const std::size_t index = trades_.size() - 1 - rng_.below(std::min<std::size_t>(trades_.size(), 500));
      TradeInfo& trade = trades_[index];
      if (trade.voided) continue;
      Group& g = groups_[trade.group];
      // Voiding a sale gives shares back, so it is always allowed; a buy of 10 may go only if it
      // is the holding's newest trade and at least 10 shares are still held.
      const bool ok = trade.shares < 0 || (g.lastTrade == index && g.held - trade.shares >= 0);
      if (!ok) continue;
      trade.voided = true;
      g.held -= trade.shares;
      emit(tradeVoid(trade.id), tick());
      return;
    }
    addTrade(livePortfolio());
  }

  // Every tracked symbol is appended, repeats included, and untracking does not remove it, so
  // later pins may name it.
  void trackTicker() {
    const Ticker& t = tickers_[rng_.below(tickers_.size())];
    TickerTrack track{.ticker = t.symbol, .currency = t.listing->currency};
    if (rng_.chance(0.8)) track.name = t.name;
    if (rng_.chance(0.7)) track.exchange = t.listing->exchange;
    if (rng_.chance(0.3)) track.alertOnMoves = rng_.chance(0.5);
    emit(tickerTrack(track), tick());
    tracked_.push_back(t.symbol);
  }

  // A pin or an untrack of a tracked ticker.
  void tickerRecord(bool pin) {
    // Before any ticker has been tracked, the first ticker of the universe is named.
    const std::string symbol = tracked_.empty() ? tickers_[0].symbol : rng_.pick(tracked_);
    const RecordDraft record = pin ? tickerPin(symbol, rng_.chance(0.7)) : tickerUntrack(symbol);
    emit(record, tick());
  }

  // One in five goes to the "tax" pool with a percentage of 30 or 0.375; the others go to "before"
  // or "after" with optional ticker, a percentage of 0 to 2.00 in steps of 0.01, and a fixed
  // amount of 0 to 99.
  void deduction() {
    const std::size_t portfolio = livePortfolio();
    DeductionSet d{.portfolioId = portfolios_[portfolio].id, .pool = "tax", .order = KeyOrder::model};
    const double r = rng_.real();
    if (r < 0.2) {
      d.pct = rng_.chance(0.5) ? PayloadNumber(30) : PayloadNumber(0.375);
    } else {
      d.pool = r < 0.7 ? "before" : "after";
      if (rng_.chance(0.6)) d.ticker = tickers_[rng_.below(tickers_.size())].symbol;
      if (rng_.chance(0.7)) d.pct = number(std::round(rng_.real() * 200) / 100);
      if (rng_.chance(0.5)) d.fixed = number(static_cast<double>(rng_.between(0, 99)));
    }
    emit(deductionSet(d), tick());
  }

  // One in five sets an alert id again once any exists; only new ids are remembered. The price
  // lies within 20% of the ticker's current price.
  void setAlert() {
    const Ticker& t = tickers_[rng_.below(tickers_.size())];
    const std::int64_t at = tick();
    const bool change = !alerts_.empty() && rng_.chance(0.2);
    const std::string id = change ? rng_.pick(alerts_) : makeId(at);
    const char* condition = rng_.chance(0.5) ? "above" : "below";
    AlertSet alert{.ticker = t.symbol,
                   .condition = condition,
                   .price = number(roundPrice(t.price * (0.8 + rng_.real() * 0.4))),
                   .currency = t.listing->currency};
    if (rng_.chance(0.3)) alert.armed = rng_.chance(0.8);
    if (rng_.chance(0.4)) alert.repeat = rng_.chance(0.5) ? "once" : "every";
    // The interval runs from 60 minutes to 10080 minutes, one hour to one week.
    if (rng_.chance(0.3)) alert.minIntervalMinutes = rng_.between(60, 10080);
    emit(alertSet(id, alert), at);
    if (!change) alerts_.push_back(id);
  }

  void fireAlert() {
    if (alerts_.empty()) return setAlert();
    const std::int64_t at = tick();
    const PayloadNumber price = number(roundPrice(1 + rng_.real() * 500));
    const std::string id = rng_.pick(alerts_);
    // The fired time is the record's instant cut to whole milliseconds.
    emit(alertFired(id, isoUtc(Instant{microseconds{at - at % 1000}}), price), at);
  }

  void setReminder() {
    const std::int64_t at = tick();
    const std::string id = makeId(at);
    std::string text = "Review " + tickers_[rng_.below(tickers_.size())].name;
    // The due time falls 1 to 365 days after the record's instant.
    std::string due = isoUtc(Instant{microseconds{at + rng_.between(1, 365) * 86'400'000'000LL}});
    ReminderSet reminder{.text = std::move(text), .dueTime = std::move(due)};
    if (rng_.chance(0.5)) {
      static constexpr const char* kRepeats[] = {"none", "daily", "weekly", "monthly"};
      reminder.repeat = kRepeats[rng_.below(4)];
    }
    emit(reminderSet(id, reminder), at);
    reminders_.push_back(id);
  }

  // The cleared id is removed from the list so it is not cleared, fired or set again; with nothing
  // to clear, a buy is made.
  void clearRecord(RecordDraft (*clear)(const std::string&), std::vector<std::string>& ids) {
    if (ids.empty()) return addTrade(livePortfolio());
    const std::size_t i = rng_.below(ids.size());
    const std::string id = ids[i];
    ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(i));
    emit(clear(id), tick());
  }

  // Bands of the 0..100 draw: 80 for a trade, then amend 4, void 2, track 3, pin 1, untrack 0.4,
  // deduction 1, settings 0.5, rename 0.5, mode 0.3, set alert 2, fire 1, clear alert 0.5,
  // reminder 1.5, clear reminder 0.5, and the last 1.8 also for a trade.
  void randomRecord() {
    const double r = rng_.real() * 100;
    if (r < 80.0) return addTrade(livePortfolio());
    if (r < 84.0) return amendTrade();
    if (r < 86.0) return voidTrade();
    if (r < 89.0) return trackTicker();
    if (r < 90.0) return tickerRecord(true);
    if (r < 90.4) return tickerRecord(false);
    if (r < 91.4) return deduction();
    if (r < 91.9) {
      static constexpr const char* kSensitivity[] = {"calm", "normal", "active"};
      if (rng_.chance(0.5)) return setting("notify_sensitivity", kSensitivity[rng_.below(3)]);
      return setting(rng_.chance(0.5) ? "quiet_hours_start" : "quiet_hours_end",
                     rng_.chance(0.5) ? "22:00" : "07:30");
    }
    if (r < 92.4) {
      const std::size_t p = livePortfolio();
      const std::string name = std::string(kPortfolioNames[rng_.below(std::size(kPortfolioNames))]) + " " +
                               std::to_string(rng_.between(2, 9));
      return emit(portfolioRename(portfolios_[p].id, name), tick());
    }
    if (r < 92.7) {
      const std::size_t p = livePortfolio();
      // The mode flips between "global" and "per_stock" each time this portfolio is chosen.
      portfolios_[p].mode = portfolios_[p].mode == "global" ? "per_stock" : "global";
      return emit(portfolioSetDeductionMode(portfolios_[p].id, portfolios_[p].mode), tick());
    }
    if (r < 94.7) return setAlert();
    if (r < 95.7) return fireAlert();
    if (r < 96.2) return clearRecord(alertClear, alerts_);
    if (r < 97.7) return setReminder();
    if (r < 98.2) return clearRecord(reminderClear, reminders_);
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
  // Keyed by groupKey; operator[] creates an empty holding on first lookup.
  std::unordered_map<std::size_t, Group> groups_;
  std::vector<TradeInfo> trades_;
  std::vector<std::string> tracked_;
  std::vector<std::string> alerts_;
  std::vector<std::string> reminders_;
};

}  // namespace

// Each call builds a fresh generator, so the same options always give the same ledger.
GeneratedLedger generateLedger(const LedgerOptions& options) {
  return Generator(options).run();
}

// The JSON is written as text around the compact dump of each record, which keeps the records in
// their created order.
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
