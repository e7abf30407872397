#include "domain/fold.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include "domain/ledger_math.h"

namespace vantory {
namespace {

const std::string kPerStock = "per_stock";

// A JSON number as a double, remembering whether it was written as a whole number. The typed
// pointers rather than `get`, whose general conversion is not inlined.
bool readNumber(const Json& value, double& out, bool& whole) {
  if (const auto* f = value.get_ptr<const Json::number_float_t*>()) {
    out = *f;
    whole = false;
    return true;
  }
  if (const auto* i = value.get_ptr<const Json::number_integer_t*>()) {
    out = static_cast<double>(*i);
    whole = true;
    return true;
  }
  if (const auto* u = value.get_ptr<const Json::number_unsigned_t*>()) {
    out = static_cast<double>(*u);
    whole = true;
    return true;
  }
  return false;
}

Json numberJson(double value, bool whole) {
  if (whole && std::abs(value) < 9e15) return Json(static_cast<std::int64_t>(value));
  return Json(value);
}

template <class T>
Json optionalJson(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// What applying needs of an envelope, found in one pass over its members; null where a part is
// missing or of the wrong type (the record is then ignored).
struct EnvelopeParts {
  const std::string* kind = nullptr;
  const std::string* entity = nullptr;
  const Json* payload = nullptr;
};

EnvelopeParts partsOf(const Json& record) {
  if (!record.is_object()) return {};
  // The first of a repeated key counts.
  const Json* kind = nullptr;
  const Json* entity = nullptr;
  const Json* payload = nullptr;
  for (const auto& [k, v] : *record.get_ptr<const Json::object_t*>()) {
    if (sameText(k, "kind")) {
      if (kind == nullptr) kind = &v;
    } else if (sameText(k, "entity_id")) {
      if (entity == nullptr) entity = &v;
    } else if (sameText(k, "payload")) {
      if (payload == nullptr) payload = &v;
    }
  }
  EnvelopeParts parts;
  if (kind) parts.kind = kind->get_ptr<const Json::string_t*>();
  if (entity) parts.entity = entity->get_ptr<const Json::string_t*>();
  if (payload && payload->is_object()) parts.payload = payload;
  return parts;
}

// The JSON payload seen through the reader interface of `addTradeFrom`.
class JsonValueView {
 public:
  explicit JsonValueView(const Json& v) : v_(v) {}
  bool text(std::string_view& out) const {
    const auto* text = v_.get_ptr<const Json::string_t*>();
    if (text == nullptr) return false;
    out = *text;
    return true;
  }
  bool number(double& out, bool& whole) const { return readNumber(v_, out, whole); }
  [[nodiscard]] bool isNull() const { return v_.is_null(); }
  bool boolean(bool& out) const {
    const auto* flag = v_.get_ptr<const Json::boolean_t*>();
    if (flag == nullptr) return false;
    out = *flag;
    return true;
  }

 private:
  const Json& v_;
};

struct JsonPayload {
  using Value = JsonValueView;
  const Json& payload;
  template <class F>
  void forEach(F&& f) const {
    const auto* members = payload.get_ptr<const Json::object_t*>();
    if (members == nullptr) return;
    // The members themselves rather than the general iterator, which checks the value's type at
    // every step.
    for (const auto& [key, value] : *members) f(key, JsonValueView(value));
  }
};

}  // namespace

// ---- JSON forms ----

Json Portfolio::toJson() const {
  Json j = Json::object();
  j["name"] = name;
  j["deleted"] = deleted;
  j["deduction_mode"] = deductionMode;
  return j;
}

Json Trade::toJson() const {
  Json j = Json::object();
  for (const std::uint8_t f : layout.order()) {
    Json& value = j[std::string(kFieldNames[f])];
    switch (f) {
      case kPortfolioId:
        value = portfolioId;
        break;
      case kTicker:
        value = ticker;
        break;
      case kShares:
        value = numberJson(shares, layout.whole(f));
        break;
      case kPriceNative:
        value = numberJson(priceNative, layout.whole(f));
        break;
      case kNativeCurrency:
        value = nativeCurrency;
        break;
      case kEnteredPrice:
        value = numberJson(enteredPrice, layout.whole(f));
        break;
      case kEnteredCurrency:
        value = enteredCurrency;
        break;
      case kTradeTime:
        value = tradeTime;
        break;
      case kPriceSource:
        value = priceSource;
        break;
      case kBroker:
        value = broker;
        break;
      default:
        break;
    }
  }
  j["voided"] = voided;
  j["hidden"] = hidden;
  return j;
}

Json TrackedTicker::toJson() const {
  Json j = Json::object();
  j["name"] = name;
  j["currency"] = currency;
  j["exchange"] = exchange;
  j["alert_on_moves"] = alertOnMoves;
  j["pinned"] = pinned;
  return j;
}

Json Deduction::toJson() const {
  Json j = Json::object();
  for (const std::uint8_t f : layout.order()) {
    Json& value = j[std::string(kFieldNames[f])];
    switch (f) {
      case kPortfolioId:
        value = portfolioId;
        break;
      case kPool:
        value = pool;
        break;
      case kTicker:
        value = optionalJson(ticker);
        break;
      case kPct:
        value = pct ? numberJson(*pct, layout.whole(f)) : Json(nullptr);
        break;
      case kFixed:
        value = fixed ? numberJson(*fixed, layout.whole(f)) : Json(nullptr);
        break;
      default:
        break;
    }
  }
  return j;
}

Json Alert::toJson() const {
  Json j = Json::object();
  for (const std::uint8_t f : layout.order()) {
    Json& value = j[std::string(kFieldNames[f])];
    switch (f) {
      case kTicker:
        value = ticker;
        break;
      case kCondition:
        value = condition;
        break;
      case kPrice:
        value = numberJson(price, layout.whole(f));
        break;
      case kCurrency:
        value = currency;
        break;
      case kArmed:
        value = armed;
        break;
      case kRepeat:
        value = repeat;
        break;
      case kMinIntervalMinutes:
        value = numberJson(minIntervalMinutes, layout.whole(f));
        break;
      case kFiredAt:
        value = optionalJson(firedAt);
        break;
      default:
        break;
    }
  }
  return j;
}

Json Reminder::toJson() const {
  Json j = Json::object();
  for (const std::uint8_t f : layout.order()) {
    Json& value = j[std::string(kFieldNames[f])];
    switch (f) {
      case kText:
        value = text;
        break;
      case kDueTime:
        value = dueTime;
        break;
      case kRepeat:
        value = optionalJson(repeat);
        break;
      default:
        break;
    }
  }
  return j;
}

namespace {

// Appends a member whose key is known to be new. `operator[]` would search the object's members
// first, which makes a map of many thousands of trades quadratic.
void appendMember(Json& object, std::string_view key, Json value) {
  auto& members = object.get_ref<Json::object_t&>();
  static_cast<Json::object_t::Container&>(members).emplace_back(std::string(key), std::move(value));
}

template <class V, class Key>
Json mapJson(const OrderedMap<V, Key>& map) {
  Json j = Json::object();
  j.get_ref<Json::object_t&>().reserve(map.size());
  for (const auto& e : map) appendMember(j, e.key(), e.value.toJson());
  return j;
}

}  // namespace

Json AccountState::toJson() const {
  Json settings = Json::object();
  for (const auto& e : settings_) {
    appendMember(settings, e.key(), std::visit([](const auto& v) { return Json(v); }, e.value));
  }
  Json j = Json::object();
  j["portfolios"] = mapJson(portfolios_);
  j["trades"] = mapJson(trades_);
  j["tracked"] = mapJson(tracked_);
  j["deductions"] = mapJson(deductions_);
  j["settings"] = std::move(settings);
  j["alerts"] = mapJson(alerts_);
  j["reminders"] = mapJson(reminders_);
  return j;
}

// ---- applying records ----

bool AccountState::isLive(std::string_view portfolioId) const {
  const Portfolio* p = portfolios_.find(portfolioId);
  return p != nullptr && !p->deleted;
}

const std::string& AccountState::recovered() {
  const std::string& id = recoveredPortfolioId();
  if (!isLive(id)) {
    portfolios_.insertOrAssign(id, Portfolio{"Recovered trades", false, kPerStock});
    ++portfolioEpoch_;
  }
  return id;
}

void AccountState::apply(const Json& record) {
  const EnvelopeParts p = partsOf(record);
  if (p.kind && p.entity && p.payload) apply(*p.kind, *p.entity, *p.payload);
}

void AccountState::apply(const Rec& record) {
  if (record.payload.is_object()) apply(record.kind, record.entityId, record.payload);
}

std::uint32_t AccountState::intern(OrderedMap<std::uint32_t>& keys, std::vector<std::string>& names,
                                   std::string_view text) {
  if (const std::uint32_t* key = keys.find(text)) return *key;
  const auto key = static_cast<std::uint32_t>(names.size());
  keys.insertOrAssign(text, key);
  names.emplace_back(text);
  return key;
}

std::optional<std::uint32_t> AccountState::portfolioKey(std::string_view portfolioId) const {
  const std::uint32_t* key = portfolioKeys_.find(portfolioId);
  return key ? std::optional(*key) : std::nullopt;
}

std::optional<std::uint32_t> AccountState::tickerKey(std::string_view ticker) const {
  const std::uint32_t* key = tickerKeys_.find(ticker);
  return key ? std::optional(*key) : std::nullopt;
}

Trade& AccountState::beginTrade(std::string_view id) {
  // Filled in place: a trade is a few hundred bytes, worth not moving twice per record.
  const auto [place, fresh] = trades_.placeOf(id, [this](std::string_view key) { return texts_.store(key); });
  pendingPlace_ = static_cast<std::uint32_t>(place);
  Trade& t = trades_.at(place).value;
  if (!fresh) {  // replacing a trade of the same id
    detachTrade(pendingPlace_);
    t = Trade{};
  }
  return t;
}

namespace {

std::uint64_t nextGroupVersion() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

std::span<const std::uint32_t> AccountState::groupsOfPortfolio(std::uint32_t portfolioKey) const {
  if (portfolioKey >= portfolioGroups_.size()) return {};
  return portfolioGroups_[portfolioKey];
}

void AccountState::attachTrade(std::uint32_t place, const Trade& t) {
  std::uint32_t* slot = nullptr;
  if (t.tickerKey < kTableTickers) {
    if (groupTable_.size() <= t.portfolioKey) groupTable_.resize(t.portfolioKey + 1);
    auto& row = groupTable_[t.portfolioKey];
    if (row.size() <= t.tickerKey)
      row.resize(std::max<std::size_t>(t.tickerKey + 1, row.size() * 2), kNoGroup);
    slot = &row[t.tickerKey];
  } else {
    const std::uint64_t pair = (std::uint64_t{t.portfolioKey} << 32) | t.tickerKey;
    slot = &groupOfPair_.try_emplace(pair, kNoGroup).first->second;
  }
  if (*slot == kNoGroup) {
    *slot = static_cast<std::uint32_t>(groups_.size());
    groups_.push_back(TradeGroup{t.portfolioKey, t.tickerKey, {}, 0});
    if (portfolioGroups_.size() <= t.portfolioKey) portfolioGroups_.resize(t.portfolioKey + 1);
    portfolioGroups_[t.portfolioKey].push_back(*slot);
  }
  const std::uint32_t index = *slot;
  if (tradeGroup_.size() <= place) tradeGroup_.resize(place + 1, kNoGroup);
  tradeGroup_[place] = index;
  if (batching_ && place >= listedPlaces_) return;  // listed when the batch closes
  TradeGroup& g = groups_[index];
  // Trades mostly arrive in state order; a replaced trade keeps its earlier place.
  if (g.trades.empty() || g.trades.back() < place) {
    g.trades.push_back(place);
  } else {
    g.trades.insert(std::lower_bound(g.trades.begin(), g.trades.end(), place), place);
  }
  if (!batching_) g.version = nextGroupVersion();
}

void AccountState::detachTrade(std::uint32_t place) {
  if (place >= tradeGroup_.size() || tradeGroup_[place] == kNoGroup) return;
  if (!batching_ || place < listedPlaces_) {
    TradeGroup& g = groups_[tradeGroup_[place]];
    const auto at = std::lower_bound(g.trades.begin(), g.trades.end(), place);
    if (at != g.trades.end() && *at == place) g.trades.erase(at);
    if (!batching_) g.version = nextGroupVersion();
  }
  tradeGroup_[place] = kNoGroup;
}

void AccountState::touchGroupOf(std::size_t place) {
  // A batch gives every group a new version when it closes.
  if (batching_) return;
  if (place < tradeGroup_.size() && tradeGroup_[place] != kNoGroup) {
    groups_[tradeGroup_[place]].version = nextGroupVersion();
  }
}

void AccountState::beginBatch() {
  batching_ = true;
  listedPlaces_ = static_cast<std::uint32_t>(tradeGroup_.size());
}

void AccountState::listBatchedTrades() {
  const auto end = static_cast<std::uint32_t>(tradeGroup_.size());
  // Counted first, so that each group's list grows once. The places come in ascending order and
  // all lie above those listed before, so every list stays sorted.
  std::vector<std::uint32_t> added(groups_.size(), 0);
  for (std::uint32_t place = listedPlaces_; place < end; ++place) {
    if (tradeGroup_[place] != kNoGroup) ++added[tradeGroup_[place]];
  }
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    if (added[g] > 0) groups_[g].trades.reserve(groups_[g].trades.size() + added[g]);
  }
  for (std::uint32_t place = listedPlaces_; place < end; ++place) {
    if (tradeGroup_[place] != kNoGroup) groups_[tradeGroup_[place]].trades.push_back(place);
  }
  listedPlaces_ = end;
}

void AccountState::endBatch() {
  if (!batching_) return;
  listBatchedTrades();
  batching_ = false;
  for (TradeGroup& g : groups_) g.version = nextGroupVersion();
}

AccountState::TextKeys& AccountState::keysOfText(std::uint32_t text) {
  if (text >= textKeys_.size()) textKeys_.resize(std::max<std::size_t>(text + 1, textKeys_.size() * 2));
  return textKeys_[text];
}

std::uint32_t AccountState::tickerKeyOf(TextPool::Interned ticker) {
  std::uint32_t& key = keysOfText(ticker.id).ticker;
  if (key == kNoKey) key = intern(tickerKeys_, tickers_, ticker.text);
  return key;
}

std::uint32_t AccountState::portfolioKeyOf(TextPool::Interned portfolio) {
  std::uint32_t& key = keysOfText(portfolio.id).portfolio;
  if (key == kNoKey) key = intern(portfolioKeys_, portfolioIds_, portfolio.text);
  return key;
}

const AccountState::Holder& AccountState::holderOf(std::string_view requested) {
  const TextPool::Interned named = texts_.internWithId(requested, laneOf(Trade::kPortfolioId));
  if (keysOfText(named.id).holder.epoch != portfolioEpoch_) {
    const TextPool::Interned holder = isLive(requested) && requested != recoveredPortfolioId()
                                          ? named
                                          : texts_.internWithId(recovered());  // may change the epoch
    const std::uint32_t key = portfolioKeyOf(holder);
    keysOfText(named.id).holder = Holder{portfolioEpoch_, holder.text, key};
  }
  return textKeys_[named.id].holder;
}

void AccountState::finishTrade(Trade& t, std::string_view requested, std::uint32_t tickerText) {
  t.layout.add(Trade::kBroker);
  t.layout.add(Trade::kPortfolioId);
  // An unreadable time cannot come from a validated record; such a trade sorts at the epoch.
  t.timeMicros = tradeTimes_.read(t.tradeTime).value_or(0);

  const Holder& holder = holderOf(requested);
  t.portfolioId = holder.text;
  t.portfolioKey = holder.key;
  t.tickerKey = tickerKeyOf(tickerText == kNoText ? texts_.internWithId(t.ticker)
                                                  : TextPool::Interned{t.ticker, tickerText});
  attachTrade(pendingPlace_, t);
  if (t.shares > 0 && !untracked_.empty()) untracked_.erase(t.ticker);
}

Trade* AccountState::amendable(std::string_view id) {
  const std::size_t place = trades_.placeIfSet(id);
  if (place == TradeMap::npos) return nullptr;
  Trade* t = &trades_.at(place).value;
  if (t->voided) return nullptr;
  touchGroupOf(place);
  return t;
}

void AccountState::deletePortfolio(std::string_view id) {
  Portfolio* p = portfolios_.find(id);
  if (p == nullptr || p->deleted) return;
  p->deleted = true;
  ++portfolioEpoch_;
  // Every trade the portfolio ever held is in one of its groups.
  if (const auto key = portfolioKey(id)) {
    if (batching_) listBatchedTrades();
    for (const std::uint32_t g : groupsOfPortfolio(*key)) {
      for (const std::uint32_t place : groups_[g].trades) trades_.at(place).value.hidden = true;
      if (!batching_) groups_[g].version = nextGroupVersion();
    }
  }
}

void AccountState::apply(std::string_view kind, std::string_view id, const Json& payload) {
  applyFrom(kind, id, JsonPayload{payload});
}

void AccountState::voidTrade(std::string_view id) {
  const std::size_t place = trades_.placeIfSet(id);
  if (place == TradeMap::npos) return;
  trades_.at(place).value.voided = true;
  touchGroupOf(place);
}

void AccountState::reserveTrades(std::size_t trades) {
  trades_.reserve(trades);
  tradeGroup_.reserve(trades);
}

namespace {

// Starts loading the characters of `text`, which lie apart from the record that holds it.
void prefetchText(const std::string& text) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(text.data());
#endif
}

}  // namespace

// Both folds look ahead in two steps: a few records ahead, the record's id text starts loading; one
// record ahead, the trade map's slot for that id. In a large log neither is in the cache, and
// waiting for them was most of the time spent per trade.

AccountState fold(std::span<const Json> records) {
  AccountState state;
  // Any record may add a trade: room for all of them spares the trade map its regrowth, and room
  // never used costs no memory. The same size each time keeps a large map's memory reusable by the
  // allocator from one fold to the next.
  state.reserveTrades(records.size());
  AccountState::Batch batch(state);
  constexpr std::size_t kAhead = 4;
  std::array<EnvelopeParts, kAhead> ahead{};
  const auto look = [&](std::size_t i) {
    EnvelopeParts parts = partsOf(records[i]);
    if (parts.entity) prefetchText(*parts.entity);
    return parts;
  };
  for (std::size_t i = 0; i < kAhead && i < records.size(); ++i) ahead[i] = look(i);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const EnvelopeParts p = ahead[i % kAhead];
    if (i + kAhead < records.size()) ahead[i % kAhead] = look(i + kAhead);
    if (const std::string* next = ahead[(i + 1) % kAhead].entity; next && i + 1 < records.size())
      state.prefetchTrade(*next);
    if (p.kind && p.entity && p.payload) state.apply(*p.kind, *p.entity, *p.payload);
  }
  batch.close();
  return state;
}

AccountState fold(std::span<const Rec> records) {
  AccountState state;
  state.reserveTrades(records.size());
  AccountState::Batch batch(state);
  constexpr std::size_t kAhead = 3;
  for (std::size_t i = 0; i < kAhead && i < records.size(); ++i) prefetchText(records[i].entityId);
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i + kAhead < records.size()) prefetchText(records[i + kAhead].entityId);
    if (i + 1 < records.size()) state.prefetchTrade(records[i + 1].entityId);
    state.apply(records[i]);
  }
  batch.close();
  return state;
}

}  // namespace vantory
