#pragma once

// The account state: what the record log means once every record has been applied in order.
// Applying never fails and never rejects; a record that does not fit the current state is ignored,
// so every device that folds the same log arrives at the same state.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "domain/instant_reader.h"
#include "domain/ordered_map.h"
#include "domain/records.h"
#include "domain/text_pool.h"

namespace vantory {

// Which payload fields a record carried and in which order, and which of its numbers were written
// as whole numbers. The state is typed, yet its JSON form must repeat the payload exactly (key order,
// 10 versus 10.0, a field given as null), because two devices compare their folds as text.
class FieldLayout {
 public:
  // Fields are numbered below this.
  static constexpr std::size_t kMaxFields = 12;

  void add(std::uint8_t field) {
    if (has(field)) return;
    present_ = static_cast<std::uint16_t>(present_ | (1u << field));
    order_[count_++] = field;
  }
  [[nodiscard]] bool has(std::uint8_t field) const { return (present_ >> field) & 1u; }
  [[nodiscard]] std::span<const std::uint8_t> order() const { return {order_.data(), count_}; }
  void setWhole(std::uint8_t field, bool whole) {
    const auto bit = static_cast<std::uint16_t>(1u << field);
    whole_ = static_cast<std::uint16_t>(whole ? (whole_ | bit) : (whole_ & ~bit));
  }
  [[nodiscard]] bool whole(std::uint8_t field) const { return (whole_ >> field) & 1u; }
  [[nodiscard]] std::uint16_t wholeBits() const { return whole_; }
  void setWholeBits(std::uint16_t bits) { whole_ = bits; }

 private:
  std::array<std::uint8_t, kMaxFields> order_{};
  std::uint8_t count_ = 0;
  std::uint16_t present_ = 0;  // a bit for each field in `order_`
  std::uint16_t whole_ = 0;
};

// The payload keys of a record's fields, indexed by the field's number: the one place each kind's
// key names are written, read both ways (key to field while folding, field to key when writing).
using FieldNames = std::span<const std::string_view>;
// The field `key` names, or -1.
inline int fieldIndex(FieldNames names, std::string_view key) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (sameText(names[i], key)) return static_cast<int>(i);
  }
  return -1;
}
// The same, trying the field `next` first: payloads mostly list their keys in model order, so a
// reader that passes the field after the last one found compares each key once.
inline int fieldIndex(FieldNames names, std::string_view key, int& next) {
  if (next >= 0 && static_cast<std::size_t>(next) < names.size() && sameText(names[next], key)) return next++;
  const int field = fieldIndex(names, key);
  next = field + 1;
  return field;
}

// The same for a kind whose keys are all at most 16 bytes long: each key is matched by its size and
// words (TextWords) against those of the names, worked out at compile time, instead of byte by byte.
template <std::size_t N>
class FieldKeys {
 public:
  constexpr explicit FieldKeys(const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i) {
      // A longer name would need its middle compared too.
      if (names[i].size() > 16) throw std::logic_error("a field name longer than 16 bytes");
      sizes_[i] = names[i].size();
      words_[i] = textWords(names[i]);
    }
  }
  // The field `key` names, or -1.
  [[nodiscard]] int index(std::string_view key) const { return find(key.size(), textWords(key)); }
  // The same, trying the field `next` first (see fieldIndex).
  int index(std::string_view key, int& next) const {
    const TextWords words = textWords(key);
    if (next >= 0 && static_cast<std::size_t>(next) < N && matches(next, key.size(), words)) return next++;
    const int field = find(key.size(), words);
    next = field + 1;
    return field;
  }

 private:
  [[nodiscard]] bool matches(int field, std::size_t size, const TextWords& words) const {
    return sizes_[field] == size && words_[field] == words;
  }
  [[nodiscard]] int find(std::size_t size, const TextWords& words) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (matches(static_cast<int>(i), size, words)) return static_cast<int>(i);
    }
    return -1;
  }
  std::array<std::size_t, N> sizes_{};
  std::array<TextWords, N> words_{};
};

struct Portfolio {
  std::string name;
  bool deleted = false;
  std::string deductionMode = "per_stock";

  [[nodiscard]] Json toJson() const;
};

struct Trade {
  // Payload fields, in the order of the "trade.add" model.
  enum Field : std::uint8_t {
    kPortfolioId,
    kTicker,
    kShares,
    kPriceNative,
    kNativeCurrency,
    kEnteredPrice,
    kEnteredCurrency,
    kTradeTime,
    kPriceSource,
    kBroker,
  };
  static constexpr std::array<std::string_view, 10> kFieldNames{
      "portfolio_id",  "ticker",           "shares",     "price_native", "native_currency",
      "entered_price", "entered_currency", "trade_time", "price_source", "broker"};

  // What filters and walks read comes first, so that scanning all trades touches few cache lines.
  // The state's numbers for `portfolioId` and `ticker` (see AccountState::portfolioKey), so that
  // grouping and filtering compare integers instead of text.
  std::uint32_t portfolioKey = 0;
  std::uint32_t tickerKey = 0;
  bool voided = false;
  bool hidden = false;
  std::int64_t timeMicros = 0;  // `tradeTime` in microseconds since the epoch, read once when added
  double shares = 0;            // positive for a buy, negative for a sale
  double priceNative = 0;
  FieldLayout layout;

  // The texts are views into the text pool of the state that holds the trade (no heap string per
  // trade): valid while that state, or a copy of it, lives. Keep a copy of them, not of the trade,
  // beyond that.
  std::string_view portfolioId;  // the portfolio that holds the trade, which may be the recovered one
  std::string_view ticker;
  std::string_view nativeCurrency;
  double enteredPrice = 0;
  std::string_view enteredCurrency;
  std::string_view tradeTime;
  std::string_view priceSource;
  std::string_view broker;

  [[nodiscard]] Json toJson() const;
};

inline constexpr FieldKeys<Trade::kFieldNames.size()> kTradeFieldKeys{Trade::kFieldNames};

// Trades by trade id; the ids are kept in the state's text pool too.
using TradeMap = OrderedMap<Trade, std::string_view>;

struct TrackedTicker {
  std::string name;
  std::string currency;
  std::string exchange;
  bool alertOnMoves = false;
  bool pinned = false;

  [[nodiscard]] Json toJson() const;
};

struct Deduction {
  enum Field : std::uint8_t { kPortfolioId, kPool, kTicker, kPct, kFixed };
  static constexpr std::array<std::string_view, 5> kFieldNames{"portfolio_id", "pool", "ticker", "pct",
                                                               "fixed"};

  std::string portfolioId;
  std::string pool;  // "before", "after" or "tax"
  std::optional<std::string> ticker;
  std::optional<double> pct;
  std::optional<double> fixed;
  FieldLayout layout;

  [[nodiscard]] Json toJson() const;
};

using SettingValue = std::variant<std::string, bool>;

struct Alert {
  enum Field : std::uint8_t {
    kTicker,
    kCondition,
    kPrice,
    kCurrency,
    kArmed,
    kRepeat,
    kMinIntervalMinutes,
    kFiredAt,
  };
  static constexpr std::array<std::string_view, 8> kFieldNames{
      "ticker", "condition", "price", "currency", "armed", "repeat", "min_interval_minutes", "fired_at"};

  std::string ticker;
  std::string condition;  // "above" or "below"
  double price = 0;
  std::string currency;
  bool armed = true;
  std::string repeat = "once";
  double minIntervalMinutes = 1440;
  std::optional<std::string> firedAt;
  FieldLayout layout;

  [[nodiscard]] Json toJson() const;
};

struct Reminder {
  enum Field : std::uint8_t { kText, kDueTime, kRepeat };
  static constexpr std::array<std::string_view, 3> kFieldNames{"text", "due_time", "repeat"};

  std::string text;
  std::string dueTime;
  std::optional<std::string> repeat;  // absent (or given as null) means "none"
  FieldLayout layout;

  [[nodiscard]] Json toJson() const;
};

struct WalkCache;  // domain/portfolio.cpp

// Walked trade groups kept with a state between figure computations (see computePortfolio). It is
// derived data: a copy of the state starts without it, and it is guarded for readers on several
// threads.
class WalkCacheSlot {
 public:
  WalkCacheSlot() = default;
  WalkCacheSlot(const WalkCacheSlot& /*other*/) {}
  WalkCacheSlot& operator=(const WalkCacheSlot& other) {
    if (this != &other) {
      const std::lock_guard lock(mutex);
      cache.reset();
    }
    return *this;
  }
  WalkCacheSlot(WalkCacheSlot&& other) noexcept : cache(std::move(other.cache)) {}
  WalkCacheSlot& operator=(WalkCacheSlot&& other) noexcept {
    if (this != &other) {
      const std::lock_guard lock(mutex);
      cache = std::move(other.cache);
    }
    return *this;
  }
  ~WalkCacheSlot() = default;

  std::mutex mutex;
  std::shared_ptr<WalkCache> cache;
};

// The live and dead trades of one ticker in one portfolio, kept up to date as records are applied,
// so that the figures of a portfolio look at its own trades only.
struct TradeGroup {
  std::uint32_t portfolioKey = 0;
  std::uint32_t tickerKey = 0;
  // Places of the group's trades in `AccountState::trades()` (OrderedMap::at), in state order.
  std::vector<std::uint32_t> trades;
  // Changes whenever a trade of the group is added, replaced, amended, voided or hidden; unique
  // across every state of the process, so a walk remembered for one version is never mistaken.
  std::uint64_t version = 0;
};

class AccountState {
 public:
  AccountState() = default;

  // Applies one record in place. Only `kind`, `entity_id` and `payload` are read.
  void apply(const Json& record);
  void apply(const Rec& record);
  void apply(std::string_view kind, std::string_view entityId, const Json& payload);

  // The seven maps under their names, in this order: portfolios, trades, tracked, deductions,
  // settings, alerts, reminders.
  [[nodiscard]] Json toJson() const;

  [[nodiscard]] const OrderedMap<Portfolio>& portfolios() const { return portfolios_; }
  [[nodiscard]] const TradeMap& trades() const { return trades_; }
  [[nodiscard]] const OrderedMap<TrackedTicker>& tracked() const { return tracked_; }
  [[nodiscard]] const OrderedMap<Deduction>& deductions() const { return deductions_; }
  [[nodiscard]] const OrderedMap<SettingValue>& settings() const { return settings_; }
  [[nodiscard]] const OrderedMap<Alert>& alerts() const { return alerts_; }
  [[nodiscard]] const OrderedMap<Reminder>& reminders() const { return reminders_; }
  // Tickers the user explicitly stopped tracking; a held ticker is tracked automatically unless here.
  [[nodiscard]] const OrderedSet& untracked() const { return untracked_; }

  // Applies a "trade.add" whose payload is read through `payload`, so that a caller holding the
  // record in another parsed form (the database's bulk reader) need not build JSON values first.
  // `Payload::forEach(f)` calls `f(std::string_view key, const V& value)` for each member in order,
  // where V offers `bool text(std::string_view&)`, `bool number(double& value, bool& whole)` and
  // `bool isNull()`.
  template <class Payload>
  void addTradeFrom(std::string_view id, const Payload& payload);

  // Applies a "trade.amend" whose payload is read through `payload`, as `addTradeFrom` reads.
  template <class Payload>
  void amendTradeFrom(std::string_view id, const Payload& payload);

  // Applies a record of any kind whose payload is read through `payload`, as `addTradeFrom` reads;
  // the payload also names its value type V as `Payload::Value`, and V also offers
  // `bool boolean(bool& value)`. A key given twice counts as given last.
  template <class Payload>
  void applyFrom(std::string_view kind, std::string_view id, const Payload& payload);

  // Room for this many trades, for a caller about to apply a large log.
  void reserveTrades(std::size_t trades);

  // A caller about to apply many records at once (a whole log) opens a batch around them: the trade
  // groups then learn their trades in one pass when it closes, instead of one trade at a time (which
  // in a large log costs a cache miss per trade), and take a new version each. While it is open,
  // tradeGroups() and groupsOfPortfolio() may lack the trades applied since it opened. Closed by its
  // destructor if not before; batches do not nest.
  class Batch {
   public:
    explicit Batch(AccountState& state) : state_(&state) { state.beginBatch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    ~Batch() { close(); }
    void close() {
      if (state_ != nullptr) std::exchange(state_, nullptr)->endBatch();
    }

   private:
    AccountState* state_;
  };

  // A hint from a caller that will apply a record about `id` next but one: where the trade map
  // looks that id up starts loading meanwhile. Changes nothing.
  void prefetchTrade(std::string_view id) const { trades_.prefetch(id); }

  // Every portfolio id and ticker that a trade has named gets a small number, dense from 0 and
  // stable for the life of the state (`Trade::portfolioKey`, `Trade::tickerKey`).
  [[nodiscard]] std::optional<std::uint32_t> portfolioKey(std::string_view portfolioId) const;
  [[nodiscard]] std::optional<std::uint32_t> tickerKey(std::string_view ticker) const;
  [[nodiscard]] const std::string& portfolioOfKey(std::uint32_t key) const { return portfolioIds_[key]; }
  [[nodiscard]] const std::string& tickerOfKey(std::uint32_t key) const { return tickers_[key]; }
  [[nodiscard]] std::size_t portfolioKeyCount() const { return portfolioIds_.size(); }
  [[nodiscard]] std::size_t tickerKeyCount() const { return tickers_.size(); }

  // True when the portfolio exists and is not deleted.
  [[nodiscard]] bool isLive(std::string_view portfolioId) const;

  // Every (portfolio, ticker) group a trade has been in, and the groups of one portfolio in the
  // order they were made.
  [[nodiscard]] const std::vector<TradeGroup>& tradeGroups() const { return groups_; }
  [[nodiscard]] std::span<const std::uint32_t> groupsOfPortfolio(std::uint32_t portfolioKey) const;
  [[nodiscard]] WalkCacheSlot& walkCache() const { return walkCache_; }

 private:
  friend class StateSnapshot;  // writes and reads the state whole, keys included

  const std::string& recovered();
  template <class Payload>
  static Deduction readDeduction(const Payload& payload);
  template <class Payload>
  static Alert readAlert(const Payload& payload);
  template <class Payload>
  static Reminder readReminder(const Payload& payload);
  Trade& beginTrade(std::string_view id);
  // `tickerText` is the pool's number of the trade's ticker, or kNoText when not known yet.
  void finishTrade(Trade& t, std::string_view requestedPortfolio, std::uint32_t tickerText);
  // The trade an amendment may change (known and not voided), marked as changed; or null.
  Trade* amendable(std::string_view id);
  void voidTrade(std::string_view id);
  void deletePortfolio(std::string_view id);

  OrderedMap<Portfolio> portfolios_;
  TradeMap trades_;
  OrderedMap<TrackedTicker> tracked_;
  OrderedMap<Deduction> deductions_;
  OrderedMap<SettingValue> settings_;
  OrderedMap<Alert> alerts_;
  OrderedMap<Reminder> reminders_;
  OrderedSet untracked_;
  // Where the trades' ids and texts are kept.
  TextPool texts_;
  // The pool's lane for the texts of one trade field: a field mostly repeats the last trade's.
  static constexpr std::size_t laneOf(std::uint8_t field) {
    switch (field) {
      case Trade::kTicker:
        return 0;
      case Trade::kNativeCurrency:
        return 1;
      case Trade::kEnteredCurrency:
        return 2;
      case Trade::kPriceSource:
        return 3;
      case Trade::kBroker:
        return 4;
      default:  // the portfolio id
        return 5;
    }
  }

  static std::uint32_t intern(OrderedMap<std::uint32_t>& keys, std::vector<std::string>& names,
                              std::string_view text);
  OrderedMap<std::uint32_t> portfolioKeys_;
  std::vector<std::string> portfolioIds_;
  OrderedMap<std::uint32_t> tickerKeys_;
  std::vector<std::string> tickers_;

  // What the fold of each trade would otherwise look up by text again, kept by the pool's number of
  // the text (TextPool::internWithId): its ticker and portfolio keys, and which portfolio a trade that
  // names it goes to while no portfolio is created or deleted (`portfolioEpoch_` counts those).
  static constexpr std::uint32_t kNoText = 0xffffffffu;
  static constexpr std::uint32_t kNoKey = 0xffffffffu;
  struct Holder {
    std::uint64_t epoch = 0;  // 0: not known
    std::string_view text;
    std::uint32_t key = 0;
  };
  struct TextKeys {
    std::uint32_t ticker = kNoKey;
    std::uint32_t portfolio = kNoKey;
    Holder holder;
  };
  std::vector<TextKeys> textKeys_;
  InstantReader tradeTimes_;
  std::uint64_t portfolioEpoch_ = 1;
  TextKeys& keysOfText(std::uint32_t text);
  std::uint32_t tickerKeyOf(TextPool::Interned ticker);
  std::uint32_t portfolioKeyOf(TextPool::Interned portfolio);
  // The portfolio a trade naming `requested` goes to: that one when it is live and not the recovered
  // one, else the recovered portfolio (made live when needed).
  const Holder& holderOf(std::string_view requested);

  static constexpr std::uint32_t kNoGroup = 0xffffffffu;
  void attachTrade(std::uint32_t place, const Trade& t);
  void detachTrade(std::uint32_t place);
  void touchGroupOf(std::size_t place);
  void beginBatch();
  void endBatch();
  // Puts the trades attached since the batch opened (or since the last call) into their groups.
  void listBatchedTrades();
  std::vector<TradeGroup> groups_;
  std::vector<std::vector<std::uint32_t>> portfolioGroups_;  // by portfolio key
  // Group of (portfolio key, ticker key): a table per portfolio for the first tickers, a map beyond.
  static constexpr std::uint32_t kTableTickers = 4096;
  std::vector<std::vector<std::uint32_t>> groupTable_;
  std::unordered_map<std::uint64_t, std::uint32_t> groupOfPair_;  // (portfolio key << 32 | ticker key)
  std::vector<std::uint32_t> tradeGroup_;                         // by trade place
  std::uint32_t pendingPlace_ = 0;  // the trade between beginTrade and finishTrade
  bool batching_ = false;
  // While batching: trades at places from here on are known by `tradeGroup_` only, not yet listed
  // in their group.
  std::uint32_t listedPlaces_ = 0;
  mutable WalkCacheSlot walkCache_;
};

template <class Payload>
void AccountState::addTradeFrom(std::string_view id, const Payload& payload) {
  Trade& t = beginTrade(id);
  std::string_view requested;
  std::uint32_t tickerText = kNoText;
  auto number = [&t](std::uint8_t field, double& target, const auto& v) {
    double value = 0;
    bool whole = false;
    // Anything but a number leaves the field as it was.
    if (!v.number(value, whole)) return;
    target = value;
    t.layout.add(field);
    t.layout.setWhole(field, whole);
  };
  // Tickers, currencies and price sources repeat from trade to trade and are kept once; a trade
  // time is mostly its own.
  auto text = [&t, this](std::uint8_t field, std::string_view& target, const auto& v) {
    std::string_view value;
    if (!v.text(value)) return;
    target = field == Trade::kTradeTime ? texts_.store(value) : texts_.intern(value, laneOf(field));
    t.layout.add(field);
  };
  int next = 0;
  payload.forEach([&](std::string_view key, const auto& v) {
    switch (kTradeFieldKeys.index(key, next)) {
      case Trade::kPortfolioId:
        v.text(requested);
        t.layout.add(Trade::kPortfolioId);
        break;
      case Trade::kTicker: {
        std::string_view ticker;
        if (!v.text(ticker)) break;
        const TextPool::Interned kept = texts_.internWithId(ticker, laneOf(Trade::kTicker));
        t.ticker = kept.text;
        tickerText = kept.id;
        t.layout.add(Trade::kTicker);
        break;
      }
      case Trade::kShares:
        number(Trade::kShares, t.shares, v);
        break;
      case Trade::kPriceNative:
        number(Trade::kPriceNative, t.priceNative, v);
        break;
      case Trade::kNativeCurrency:
        text(Trade::kNativeCurrency, t.nativeCurrency, v);
        break;
      case Trade::kEnteredPrice:
        number(Trade::kEnteredPrice, t.enteredPrice, v);
        break;
      case Trade::kEnteredCurrency: {
        // Mostly the trade's own currency, already kept.
        std::string_view currency;
        if (v.text(currency) && !t.nativeCurrency.empty() && sameText(currency, t.nativeCurrency)) {
          t.enteredCurrency = t.nativeCurrency;
          t.layout.add(Trade::kEnteredCurrency);
        } else {
          text(Trade::kEnteredCurrency, t.enteredCurrency, v);
        }
        break;
      }
      case Trade::kTradeTime:
        text(Trade::kTradeTime, t.tradeTime, v);
        break;
      case Trade::kPriceSource:
        text(Trade::kPriceSource, t.priceSource, v);
        break;
      case Trade::kBroker: {
        // A broker given as null reads as none: "".
        std::string_view broker;
        if (v.text(broker)) t.broker = texts_.intern(broker, laneOf(Trade::kBroker));
        t.layout.add(Trade::kBroker);
        break;
      }
      default:
        break;
    }
  });
  finishTrade(t, requested, tickerText);
}

template <class Payload>
void AccountState::amendTradeFrom(std::string_view id, const Payload& payload) {
  Trade* t = amendable(id);
  if (t == nullptr) return;
  // A number or currency given as null would leave the trade without a value its figures need, so
  // such a field is left as it was.
  auto number = [t](std::uint8_t field, double& target, const auto& v) {
    double value = 0;
    bool whole = false;
    if (!v.number(value, whole)) return;
    target = value;
    t->layout.add(field);
    t->layout.setWhole(field, whole);
  };
  payload.forEach([&](std::string_view key, const auto& v) {
    switch (kTradeFieldKeys.index(key)) {
      case Trade::kShares:
        number(Trade::kShares, t->shares, v);
        break;
      case Trade::kPriceNative:
        number(Trade::kPriceNative, t->priceNative, v);
        break;
      case Trade::kEnteredPrice:
        number(Trade::kEnteredPrice, t->enteredPrice, v);
        break;
      case Trade::kEnteredCurrency: {
        std::string_view value;
        if (v.text(value)) {
          t->enteredCurrency = texts_.intern(value, laneOf(Trade::kEnteredCurrency));
          t->layout.add(Trade::kEnteredCurrency);
        }
        break;
      }
      case Trade::kBroker: {
        std::string_view value;
        if (v.text(value)) {
          t->broker = texts_.intern(value, laneOf(Trade::kBroker));
        } else if (v.isNull()) {
          t->broker = std::string_view();
        }
        t->layout.add(Trade::kBroker);
        break;
      }
      default:
        break;
    }
  });
}

namespace fold_detail {

// The value of the member `key` of `payload`, the last one when the key is given twice.
template <class Payload>
auto member(const Payload& payload, std::string_view key) {
  using Value = typename Payload::Value;
  std::optional<Value> found;
  payload.forEach([&](std::string_view k, const Value& v) {
    if (k == key) found.emplace(v);
  });
  return found;
}

// The text member `key`, or `fallback` when it is missing or not text.
template <class Payload>
std::string textOr(const Payload& payload, std::string_view key, std::string_view fallback) {
  std::string_view text;
  const auto v = member(payload, key);
  return std::string(v && v->text(text) ? text : fallback);
}

}  // namespace fold_detail

template <class Payload>
Deduction AccountState::readDeduction(const Payload& payload) {
  Deduction d;
  payload.forEach([&d](std::string_view key, const auto& v) {
    const int field = fieldIndex(Deduction::kFieldNames, key);
    if (field < 0) return;
    const auto f = static_cast<std::uint8_t>(field);
    std::string_view text;
    double number = 0;
    bool whole = false;
    switch (field) {
      case Deduction::kPortfolioId:
      case Deduction::kPool:
        if (!v.text(text)) return;
        (field == Deduction::kPool ? d.pool : d.portfolioId).assign(text);
        break;
      case Deduction::kTicker:
        if (v.text(text)) {
          d.ticker.emplace(text);
        } else if (v.isNull()) {
          d.ticker.reset();
        } else {
          return;
        }
        break;
      default:  // pct, fixed
        if (v.number(number, whole)) {
          (field == Deduction::kPct ? d.pct : d.fixed) = number;
          d.layout.setWhole(f, whole);
        } else if (v.isNull()) {
          (field == Deduction::kPct ? d.pct : d.fixed).reset();
        } else {
          return;
        }
        break;
    }
    d.layout.add(f);
  });
  return d;
}

template <class Payload>
Alert AccountState::readAlert(const Payload& payload) {
  Alert a;
  payload.forEach([&a](std::string_view key, const auto& v) {
    const int field = fieldIndex(Alert::kFieldNames, key);
    if (field < 0) return;
    const auto f = static_cast<std::uint8_t>(field);
    std::string_view text;
    double number = 0;
    bool whole = false;
    bool flag = false;
    // A field given as null keeps its place and takes its default, like a field not given.
    switch (field) {
      case Alert::kTicker:
        if (v.text(text)) a.ticker.assign(text);
        break;
      case Alert::kCondition:
        if (v.text(text)) a.condition.assign(text);
        break;
      case Alert::kCurrency:
        if (v.text(text)) a.currency.assign(text);
        break;
      case Alert::kRepeat:
        if (v.text(text)) a.repeat.assign(text);
        break;
      case Alert::kArmed:
        if (v.boolean(flag)) a.armed = flag;
        break;
      case Alert::kPrice:
        if (v.number(number, whole)) a.price = number;
        a.layout.setWhole(f, whole);
        break;
      default:  // min_interval_minutes (and fired_at, which a new alert never carries)
        if (v.number(number, whole)) {
          a.minIntervalMinutes = number;
        } else {
          whole = true;  // the default, 1440
        }
        a.layout.setWhole(f, whole);
        break;
    }
    a.layout.add(f);
  });
  a.layout.add(Alert::kArmed);
  a.layout.add(Alert::kFiredAt);
  a.layout.add(Alert::kRepeat);
  if (!a.layout.has(Alert::kMinIntervalMinutes)) {
    a.layout.add(Alert::kMinIntervalMinutes);
    a.layout.setWhole(Alert::kMinIntervalMinutes, true);
  }
  return a;
}

template <class Payload>
Reminder AccountState::readReminder(const Payload& payload) {
  Reminder r;
  payload.forEach([&r](std::string_view key, const auto& v) {
    const int field = fieldIndex(Reminder::kFieldNames, key);
    if (field < 0) return;
    std::string_view text;
    if (field == Reminder::kRepeat) {
      if (v.text(text)) {
        r.repeat.emplace(text);
      } else if (v.isNull()) {
        r.repeat.reset();
      } else {
        return;
      }
    } else if (v.text(text)) {
      (field == Reminder::kText ? r.text : r.dueTime).assign(text);
    } else {
      return;
    }
    r.layout.add(static_cast<std::uint8_t>(field));
  });
  return r;
}

template <class Payload>
void AccountState::applyFrom(std::string_view kind, std::string_view id, const Payload& payload) {
  using fold_detail::member;
  using fold_detail::textOr;
  std::string_view text;
  bool flag = false;
  // Ordered by how often each kind occurs in a real log.
  if (sameText(kind, "trade.add")) {
    addTradeFrom(id, payload);
  } else if (sameText(kind, "trade.amend")) {
    amendTradeFrom(id, payload);
  } else if (sameText(kind, "trade.void")) {
    voidTrade(id);
  } else if (kind == "portfolio.create") {
    portfolios_.insertOrAssign(id, Portfolio{textOr(payload, "name", ""), false, "per_stock"});
    ++portfolioEpoch_;
  } else if (kind == "portfolio.rename") {
    Portfolio* p = portfolios_.find(id);
    const auto name = member(payload, "name");
    if (p && !p->deleted && name && name->text(text)) p->name.assign(text);
  } else if (kind == "portfolio.set_deduction_mode") {
    Portfolio* p = portfolios_.find(id);
    const auto mode = member(payload, "mode");
    if (p && !p->deleted && mode && mode->text(text)) p->deductionMode.assign(text);
  } else if (kind == "portfolio.delete") {
    deletePortfolio(id);
  } else if (kind == "ticker.track") {
    const auto ticker = member(payload, "ticker");
    std::string_view symbol;
    if (!ticker || !ticker->text(symbol)) return;
    untracked_.erase(symbol);
    const auto moves = member(payload, "alert_on_moves");
    const bool alertOnMoves = moves && moves->boolean(flag) && flag;
    tracked_.insertOrAssign(symbol,
                            TrackedTicker{textOr(payload, "name", ""), textOr(payload, "currency", ""),
                                          textOr(payload, "exchange", ""), alertOnMoves, false});
  } else if (kind == "ticker.untrack") {
    const auto ticker = member(payload, "ticker");
    std::string_view symbol;
    if (!ticker || !ticker->text(symbol)) return;
    tracked_.erase(symbol);
    untracked_.insert(symbol);
  } else if (kind == "ticker.pin") {
    const auto ticker = member(payload, "ticker");
    const auto pinned = member(payload, "pinned");
    std::string_view symbol;
    if (!ticker || !ticker->text(symbol) || !pinned || !pinned->boolean(flag)) return;
    if (TrackedTicker* t = tracked_.find(symbol)) t->pinned = flag;
  } else if (kind == "deduction.set") {
    deductions_.insertOrAssign(id, readDeduction(payload));
  } else if (kind == "setting.set") {
    const auto key = member(payload, "key");
    const auto value = member(payload, "value");
    std::string_view name;
    if (!key || !key->text(name) || !value) return;
    if (value->text(text)) {
      settings_.insertOrAssign(name, std::string(text));
    } else if (value->boolean(flag)) {
      settings_.insertOrAssign(name, flag);
    }
  } else if (kind == "alert.set") {
    alerts_.insertOrAssign(id, readAlert(payload));
  } else if (kind == "alert.clear") {
    alerts_.erase(id);
  } else if (kind == "alert.fired") {
    Alert* a = alerts_.find(id);
    if (a == nullptr) return;
    const auto firedAt = member(payload, "fired_at");
    a->armed = a->repeat == "every";
    a->firedAt = firedAt && firedAt->text(text) ? std::optional<std::string>(text) : std::nullopt;
  } else if (kind == "reminder.set") {
    reminders_.insertOrAssign(id, readReminder(payload));
  } else if (kind == "reminder.clear") {
    reminders_.erase(id);
  }
}

static_assert(Trade::kFieldNames.size() <= FieldLayout::kMaxFields &&
              Deduction::kFieldNames.size() <= FieldLayout::kMaxFields &&
              Alert::kFieldNames.size() <= FieldLayout::kMaxFields &&
              Reminder::kFieldNames.size() <= FieldLayout::kMaxFields);

// An empty state with `records` (JSON envelopes) applied in the given order.
AccountState fold(std::span<const Json> records);
AccountState fold(std::span<const Rec> records);

}  // namespace vantory
