/*
 * Turns typed inputs into a RecordDraft for each record kind. Each builder sets its payload keys
 * in a fixed sequence and writes an optional field only when it is set. Numbers go through
 * PayloadNumber, so a whole value keeps its integer or decimal form. Both trade builders fill a
 * TradeFields and share tradePayload, so a new trade and one restated from a folded Trade differ
 * only in where their values come from. A draft holds the kind, entity id and payload; toRec later
 * wraps it in an envelope with a record id, a device and a formatted client time.
 */
#include "domain/record_builders.h"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

namespace vantory {
namespace {

// The largest magnitude written as an integer: beyond it a double no longer holds every whole number.
constexpr double kLargestIntegral = 9e15;

// The default empty object gives kinds such as portfolio.delete and trade.void a {} payload, which
// their record model accepts because it lists no fields.
RecordDraft draft(const char* kind, std::string entityId, Json payload = Json::object()) {
  return RecordDraft{kind, std::move(entityId), std::move(payload)};
}

// The fields of a "trade.add" as optionals, so that a new trade and a restated one are written by
// the same code in the same order.
struct TradeFields {
  // This is the only field that is always written; each optional one is skipped when empty.
  std::string portfolioId;
  std::optional<std::string> ticker;
  std::optional<PayloadNumber> shares;
  std::optional<PayloadNumber> priceNative;
  std::optional<std::string> nativeCurrency;
  std::optional<PayloadNumber> enteredPrice;
  std::optional<std::string> enteredCurrency;
  std::optional<std::string> tradeTime;
  std::optional<std::string> priceSource;
  std::optional<std::string> broker;
};

// Keys follow the assignment order below. Only broker moves: in program order it sits between
// trade_time and price_source, in model order it comes last. For example, a trade with a broker in
// program order ends with trade_time, broker, price_source.
Json tradePayload(const TradeFields& f, KeyOrder order) {
  Json p = Json::object();
  p["portfolio_id"] = f.portfolioId;
  if (f.ticker) p["ticker"] = *f.ticker;
  if (f.shares) p["shares"] = f.shares->toJson();
  if (f.priceNative) p["price_native"] = f.priceNative->toJson();
  if (f.nativeCurrency) p["native_currency"] = *f.nativeCurrency;
  if (f.enteredPrice) p["entered_price"] = f.enteredPrice->toJson();
  if (f.enteredCurrency) p["entered_currency"] = *f.enteredCurrency;
  if (f.tradeTime) p["trade_time"] = *f.tradeTime;
  if (order == KeyOrder::program && f.broker) p["broker"] = *f.broker;
  if (f.priceSource) p["price_source"] = *f.priceSource;
  if (order == KeyOrder::model && f.broker) p["broker"] = *f.broker;
  return p;
}

}  // namespace

// Kind, entity id and payload are copied rather than moved, so one draft can be wrapped more than
// once; the client time is formatted by isoUtc.
Rec RecordDraft::toRec(std::string recordId, std::string deviceId, Instant clientTime) const {
  return Rec{std::move(recordId), kind, entityId, std::move(deviceId), isoUtc(clientTime), payload};
}

// All three conditions must hold. For example, PayloadNumber(2.5, true) fails the floor test and
// is written as 2.5, and PayloadNumber(1e16, true) exceeds kLargestIntegral and is written as a
// decimal.
bool PayloadNumber::integral() const {
  return integral_ && value_ == std::floor(value_) && std::abs(value_) <= kLargestIntegral;
}

Json PayloadNumber::toJson() const {
  // The 9e15 bound keeps this cast well within the int64 range.
  if (integral()) return Json(static_cast<std::int64_t>(value_));
  return Json(value_);
}

// ---- portfolios ----

RecordDraft portfolioCreate(const std::string& portfolioId, const std::string& name) {
  return draft("portfolio.create", portfolioId, Json{{"name", name}});
}

RecordDraft portfolioRename(const std::string& portfolioId, const std::string& name) {
  return draft("portfolio.rename", portfolioId, Json{{"name", name}});
}

RecordDraft portfolioDelete(const std::string& portfolioId) {
  return draft("portfolio.delete", portfolioId);
}

RecordDraft portfolioSetDeductionMode(const std::string& portfolioId, const std::string& mode) {
  return draft("portfolio.set_deduction_mode", portfolioId, Json{{"mode", mode}});
}

// ---- trades ----

RecordDraft tradeAdd(const std::string& tradeId, const TradeAdd& t) {
  // Aggregate initialisation is positional, so this list must follow the member order of
  // TradeFields.
  const TradeFields fields{t.portfolioId,  t.ticker,          t.shares,    t.priceNative, t.nativeCurrency,
                           t.enteredPrice, t.enteredCurrency, t.tradeTime, t.priceSource, t.broker};
  return draft("trade.add", tradeId, tradePayload(fields, t.order));
}

RecordDraft tradeAddCopy(const std::string& tradeId, const Trade& t, const std::string& portfolioId) {
  const FieldLayout& l = t.layout;
  // A field is restated only if the trade's layout says its record held it; otherwise it stays
  // empty and is not written.
  auto text = [&l](Trade::Field f, std::string_view value) {
    return l.has(f) ? std::optional<std::string>(value) : std::nullopt;
  };
  // Each number takes its integer or decimal form from the layout's whole flag, so a record that
  // wrote 10 is restated as 10 and one that wrote 10.0 as 10.0.
  auto number = [&l](Trade::Field f, double value) {
    return l.has(f) ? std::optional<PayloadNumber>(PayloadNumber(value, l.whole(f))) : std::nullopt;
  };
  const TradeFields fields{portfolioId,
                           text(Trade::kTicker, t.ticker),
                           number(Trade::kShares, t.shares),
                           number(Trade::kPriceNative, t.priceNative),
                           text(Trade::kNativeCurrency, t.nativeCurrency),
                           number(Trade::kEnteredPrice, t.enteredPrice),
                           text(Trade::kEnteredCurrency, t.enteredCurrency),
                           text(Trade::kTradeTime, t.tradeTime),
                           text(Trade::kPriceSource, t.priceSource),
                           text(Trade::kBroker, t.broker)};
  // The copy always uses program order, whatever order the trade's own record used.
  return draft("trade.add", tradeId, tradePayload(fields, KeyOrder::program));
}

// True when nothing is set. tradeAmend would then write {}, which the trade.amend model refuses.
bool TradeAmend::empty() const {
  return !shares && !priceNative && !enteredPrice && !enteredCurrency && !broker;
}

// Unset fields are skipped; the set ones are written in the fixed order shares, price_native,
// entered_price, entered_currency, broker.
RecordDraft tradeAmend(const std::string& tradeId, const TradeAmend& change) {
  Json p = Json::object();
  if (change.shares) p["shares"] = change.shares->toJson();
  if (change.priceNative) p["price_native"] = change.priceNative->toJson();
  if (change.enteredPrice) p["entered_price"] = change.enteredPrice->toJson();
  if (change.enteredCurrency) p["entered_currency"] = *change.enteredCurrency;
  if (change.broker) p["broker"] = *change.broker;
  return draft("trade.amend", tradeId, std::move(p));
}

RecordDraft tradeVoid(const std::string& tradeId) {
  return draft("trade.void", tradeId);
}

// ---- tickers ----

RecordDraft tickerTrack(const TickerTrack& t) {
  Json p = Json::object();
  p["ticker"] = t.ticker;
  p["currency"] = t.currency;
  if (t.name) p["name"] = *t.name;
  if (t.exchange) p["exchange"] = *t.exchange;
  if (t.alertOnMoves) p["alert_on_moves"] = *t.alertOnMoves;
  // The entity id comes from tickerEntity, the same derivation validation uses for ticker kinds;
  // alert_on_moves is written whenever it is set, false included.
  return draft("ticker.track", tickerEntity(t.ticker), std::move(p));
}

RecordDraft tickerUntrack(const std::string& ticker) {
  return draft("ticker.untrack", tickerEntity(ticker), Json{{"ticker", ticker}});
}

RecordDraft tickerPin(const std::string& ticker, bool pinned) {
  return draft("ticker.pin", tickerEntity(ticker), Json{{"ticker", ticker}, {"pinned", pinned}});
}

// ---- deductions ----

RecordDraft deductionSet(const DeductionSet& d) {
  Json p = Json::object();
  p["portfolio_id"] = d.portfolioId;
  // In program order the ticker follows portfolio_id; in model order it follows pool.
  if (d.order == KeyOrder::program && d.ticker) p["ticker"] = *d.ticker;
  p["pool"] = d.pool;
  if (d.order == KeyOrder::model && d.ticker) p["ticker"] = *d.ticker;
  if (d.pct) p["pct"] = d.pct->toJson();
  if (d.fixed) p["fixed"] = d.fixed->toJson();
  // The view points into d.ticker, which lives for the whole call to deductionEntity.
  std::optional<std::string_view> ticker;
  if (d.ticker) ticker = *d.ticker;
  return draft("deduction.set", deductionEntity(d.portfolioId, ticker, d.pool), std::move(p));
}

// ---- settings ----

RecordDraft settingSet(const std::string& key, const SettingValue& value) {
  Json p = Json::object();
  p["key"] = key;
  // std::visit builds the Json from whichever alternative the SettingValue holds.
  p["value"] = std::visit([](const auto& v) { return Json(v); }, value);
  return draft("setting.set", settingEntity(key), std::move(p));
}

// ---- alerts ----

RecordDraft alertSet(const std::string& alertId, const AlertSet& a) {
  Json p = Json::object();
  p["ticker"] = a.ticker;
  p["condition"] = a.condition;
  p["price"] = a.price.toJson();
  p["currency"] = a.currency;
  // A set flag is written even when false; only an empty optional is left out.
  if (a.armed) p["armed"] = *a.armed;
  if (a.repeat) p["repeat"] = *a.repeat;
  if (a.minIntervalMinutes) p["min_interval_minutes"] = a.minIntervalMinutes->toJson();
  return draft("alert.set", alertId, std::move(p));
}

RecordDraft alertClear(const std::string& alertId) {
  return draft("alert.clear", alertId);
}

RecordDraft alertFired(const std::string& alertId, const std::string& firedAt, PayloadNumber price) {
  Json p = Json::object();
  p["fired_at"] = firedAt;
  // The price keeps its integer or decimal form through toJson.
  p["price"] = price.toJson();
  return draft("alert.fired", alertId, std::move(p));
}

// ---- reminders ----

RecordDraft reminderSet(const std::string& reminderId, const ReminderSet& r) {
  Json p = Json::object();
  p["text"] = r.text;
  p["due_time"] = r.dueTime;
  if (r.repeat) p["repeat"] = *r.repeat;
  return draft("reminder.set", reminderId, std::move(p));
}

RecordDraft reminderClear(const std::string& reminderId) {
  return draft("reminder.clear", reminderId);
}

}  // namespace vantory
