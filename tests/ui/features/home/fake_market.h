/*
 * Stands in for the market data service with prices made up in memory from a ledger state, so
 * screens can be drawn and timed without a network. The constructor records, per ticker, the price
 * and currency of the last of its trades in the state's order, the names of tracked tickers, and
 * three fixed index levels. Every later answer is worked out from these maps. Quotes and series
 * apply a steady per-symbol spread and the shared move factor, and each quote made is kept for
 * lastQuote. Search, news, reports, lists and market status answer empty or default, and fx reads
 * a fixed rate table.
 */
#pragma once

// An in-process market for pictures and benchmarks: each symbol is priced near the last price the
// ledger traded it at, moved by a fixed amount per symbol and by `move` for all, answered at once.
// Names come from the tracked tickers of the ledger. Not for behaviour tests: those use the
// quote-standin.

#include <QCoro/QCoroTask>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/services/market_data.h"
#include "data/storage/clock.h"
#include "domain/fold.h"

namespace vantory::testing {

class FakeMarket : public MarketData {
 public:
  FakeMarket(const AccountState& state, const Clock& clock) : clock_(clock) {
    for (const auto& entry : state.trades()) {
      const Trade& t = entry.value;
      // A later trade of the same ticker overwrites an earlier one, so the base is the last trade
      // met in the order trades() yields.
      base_[std::string(t.ticker)] = t.priceNative;
      currency_[std::string(t.ticker)] = t.nativeCurrency;
    }
    for (const auto& entry : state.tracked()) {
      // Only tracked tickers with a non-empty name get an instrument; other tickers are still
      // quoted, but instrument() and lookup() answer empty for them.
      if (!entry.value.name.empty()) names_[entry.key()] = entry.value.name;
    }
    // Written after the trades, so these index levels win over any trade carrying the same ticker.
    base_["^OMX"] = 2410;
    currency_["^OMX"] = "SEK";
    base_["^GSPC"] = 5120;
    currency_["^GSPC"] = "USD";
    base_["^STOXX50E"] = 4930;
    currency_["^STOXX50E"] = "EUR";
  }

  // Every price moves by this factor on the next answer (0.01: one percent up).
  void setMove(double move) { move_ = move; }

  // Nothing to set up; every answer comes from the maps filled in the constructor.
  QCoro::Task<void> init() override { co_return; }

  QCoro::Task<std::map<std::string, Quote>> quotes(std::vector<std::string> symbols) override {
    std::map<std::string, Quote> out;
    for (const std::string& s : symbols) {
      if (auto q = make(s)) out.emplace(s, *q);
    }
    co_return out;
  }
  QCoro::Task<std::optional<Quote>> quote(std::string symbol) override { co_return make(symbol); }
  // Holds only quotes produced by make(), so it is empty for a symbol until quote() or quotes()
  // has asked for it, and it does not follow a later setMove until asked again.
  [[nodiscard]] std::optional<Quote> lastQuote(const std::string& symbol) const override {
    const auto it = last_.find(symbol);
    if (it == last_.end()) return std::nullopt;
    return it->second;
  }
  // A daily (weekly, monthly for the long spans) path over the span that drifts by a steady amount
  // per symbol, waves a little, and ends at the current price.
  QCoro::Task<Series> series(std::string symbol, PriceRange range) override {
    Series s;
    // Unknown symbols get an empty series, which also keeps price() and its at() from being
    // reached for them.
    const auto it = base_.find(symbol);
    if (it != base_.end()) {
      const QDateTime now = clock_.now().toUTC();
      // d1 and w1 both give seven days of daily points.
      int days = 7;
      int step = 1;
      switch (range) {
        case PriceRange::d1:
        case PriceRange::w1:
          break;
        case PriceRange::m1:
          days = 30;
          break;
        case PriceRange::m3:
          days = 91;
          break;
        case PriceRange::y1:
          days = 365;
          break;
        case PriceRange::y5:
          days = 5 * 365;
          step = 7;
          break;
        case PriceRange::max:
          days = 10 * 365;
          step = 30;
          break;
      }
      const double last = price(symbol);
      const double drift = spread(symbol, 7) * 0.5;
      const double phase = spread(symbol, 3) * 6;
      // Walks from the oldest point towards now while f falls from 1 to 0, so drift and wave fade
      // out. With drift 0.2 the oldest point is last / 1.2, about 83% of the current price, give
      // or take a wave of at most 4%. When step is 1 the loop ends on back 0, where f is 0 and the
      // point equals price(symbol).
      for (int back = days; back >= 0; back -= step) {
        const double f = static_cast<double>(back) / days;
        const double wave = 0.04 * std::sin(back * 0.09 + phase) * f;
        s.points.push_back({now.addDays(-back), last / (1 + drift * f) * (1 + wave)});
      }
    }
    co_return s;
  }
  // Search finds nothing; a ticker can still be resolved through lookup().
  QCoro::Task<std::vector<Instrument>> search(std::string) override { co_return std::vector<Instrument>{}; }
  QCoro::Task<std::optional<Instrument>> lookup(std::string symbol) override { co_return instrument(symbol); }
  [[nodiscard]] std::optional<Instrument> instrument(const std::string& ticker) const override {
    const auto it = names_.find(ticker);
    if (it == names_.end()) return std::nullopt;
    Instrument i;
    i.ticker = ticker;
    i.symbol = displaySymbol(ticker, it->second);
    i.name = it->second;
    const auto c = currency_.find(ticker);
    if (c != currency_.end()) i.currency = c->second;
    return i;
  }
  QCoro::Task<std::optional<double>> fx(std::string from, std::string to) override {
    // With SEK at 1, each rate acts as SEK per unit: USD to SEK gives 10.42 / 1 = 10.42, SEK to
    // USD about 0.096. An unknown code counts as 1, and the answer is never empty.
    co_return perSek(from) / perSek(to);
  }
  QCoro::Task<std::vector<Headline>> news(std::vector<std::string>) override {
    co_return std::vector<Headline>{};
  }
  QCoro::Task<std::vector<Headline>> marketNews() override { co_return std::vector<Headline>{}; }
  [[nodiscard]] MarketStatus status(const std::string&, const QDateTime&) const override { return {}; }
  QCoro::Task<std::optional<CompanyReport>> report(std::string) override {
    co_return std::optional<CompanyReport>{};
  }
  [[nodiscard]] const std::vector<StockList>& lists() const override { return lists_; }

 private:
  // A steady per-symbol number in −0.5…0.5 from its text.
  static double spread(const std::string& symbol, int salt) {
    // The salt is appended to the text, so different salts give unrelated values for one symbol;
    // the result repeats for the same text and salt within a run. The remainder modulo 10007,
    // scaled, lands in [-0.5, 0.5).
    const auto h = std::hash<std::string>{}(symbol + std::to_string(salt));
    return static_cast<double>(h % 10007) / 10007.0 - 0.5;
  }
  [[nodiscard]] double price(const std::string& symbol) const {
    // Example: base 250 with spread 0.1 and move 0.01 gives 250 × 1.03 × 1.01 = 260.075. Callers
    // check base_ first, since at() throws for a symbol it lacks.
    return base_.at(symbol) * (1 + spread(symbol, 1) * 0.3) * (1 + move_);
  }
  std::optional<Quote> make(const std::string& symbol) {
    const auto it = base_.find(symbol);
    if (it == base_.end()) return std::nullopt;
    Quote q;
    q.symbol = symbol;
    // Each symbol in base_ was given a currency beside it in the constructor.
    q.currency = currency_[symbol];
    q.price = price(symbol);
    // With the spread in ±0.5 the previous close lies within about 2% of the price, giving a small
    // daily change either way.
    q.previousClose = q.price / (1 + spread(symbol, 2) * 0.04);
    q.low52 = q.price * 0.7;
    q.high52 = q.price * 1.2;
    q.fetchedAt = clock_.now();
    // Replaced on each request, so lastQuote reflects the most recent one made.
    last_[symbol] = q;
    return q;
  }
  static double perSek(const std::string& code) {
    static const std::map<std::string, double> rates = {{"SEK", 1},     {"USD", 10.42}, {"EUR", 11.31},
                                                        {"NOK", 0.98},  {"DKK", 1.52},  {"GBP", 13.21},
                                                        {"CHF", 11.84}, {"CAD", 7.71},  {"JPY", 0.07}};
    const auto it = rates.find(code);
    return it == rates.end() ? 1.0 : it->second;
  }

  const Clock& clock_;
  std::map<std::string, double> base_;
  std::map<std::string, std::string> currency_;
  std::map<std::string, std::string> names_;
  std::map<std::string, Quote> last_;
  std::vector<StockList> lists_;
  // Zero leaves each price at its spread from the base.
  double move_ = 0;
};

}  // namespace vantory::testing
