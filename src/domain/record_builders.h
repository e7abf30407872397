#pragma once

// Typed builders for every record kind: the one place that knows each payload's keys, their order and
// how its numbers are written. Key order and 10 versus 10.0 are part of a record's stored text, and
// devices compare folds as text, so a builder writes exactly what the program has always written.
// In the structs below a field without a default is required (the compiler warns when a designated
// initializer leaves it out); an optional one left empty is not written. A builder does not
// validate: the record log does that when the record is appended.

#include <concepts>
#include <optional>
#include <string>

#include "domain/fold.h"
#include "domain/ids.h"
#include "domain/records.h"

namespace vantory {

// A record as its writer decides it. The record log adds the record id, the device and the time.
struct RecordDraft {
  std::string kind;
  std::string entityId;
  Json payload = Json::object();

  // The envelope of this record as made on `deviceId` at `clientTime`.
  [[nodiscard]] Rec toRec(std::string recordId, std::string deviceId, Instant clientTime) const;
};

// A payload number. A whole number can be written as 10 or as 10.0: the same value, different text.
// Made from an integer type it is written as an integer, from a floating-point type as a decimal,
// just as JSON would write the C++ value; `PayloadNumber(value, integral)` says it outright (a number
// restated as it was read, say).
class PayloadNumber {
 public:
  PayloadNumber() = default;
  template <std::integral T>
  requires(!std::same_as<T, bool>) PayloadNumber(T value)
      : value_(static_cast<double>(value)), integral_(true) {}  // NOLINT: implicit
  template <std::floating_point T>
  PayloadNumber(T value) : value_(static_cast<double>(value)) {}  // NOLINT: implicit
  PayloadNumber(double value, bool integral) : value_(value), integral_(integral) {}

  [[nodiscard]] double value() const { return value_; }
  // Written without a fraction; only a whole value within the exact range of a double is.
  [[nodiscard]] bool integral() const;
  [[nodiscard]] Json toJson() const;

 private:
  double value_ = 0;
  bool integral_ = false;
};

// Where the desktop program and the record model put an optional field differently. Logs hold records
// of both orders, and a fold repeats a payload's order, so each writer keeps its own.
enum class KeyOrder {
  program,  // as the desktop program writes: "broker" before "price_source", a deduction's "ticker"
            // right after "portfolio_id"
  model,    // as the record model lists the fields, the optional ones last (the ledger generator)
};

// ---- portfolios ----

RecordDraft portfolioCreate(const std::string& portfolioId, const std::string& name);
RecordDraft portfolioRename(const std::string& portfolioId, const std::string& name);
RecordDraft portfolioDelete(const std::string& portfolioId);
// `mode` is "per_stock" or "global".
RecordDraft portfolioSetDeductionMode(const std::string& portfolioId, const std::string& mode);

// ---- trades ----

struct TradeAdd {
  std::string portfolioId;
  std::string ticker;
  PayloadNumber shares;  // positive for a buy, negative for a sale
  PayloadNumber priceNative;
  std::string nativeCurrency;
  PayloadNumber enteredPrice;
  std::string enteredCurrency;
  std::string tradeTime;    // ISO 8601 with a zone (see isoUtc)
  std::string priceSource;  // "typed" or "market"
  std::optional<std::string> broker = std::nullopt;
  KeyOrder order = KeyOrder::program;
};
RecordDraft tradeAdd(const std::string& tradeId, const TradeAdd& trade);

// A "trade.add" under `tradeId` that restates a folded trade in `portfolioId`: the fields the trade
// holds (its layout; a trade always holds a broker, "" when its record named none), each number as
// its record wrote it, in the program's order.
RecordDraft tradeAddCopy(const std::string& tradeId, const Trade& trade, const std::string& portfolioId);

// The fields an amend changes; those left empty are not written.
struct TradeAmend {
  std::optional<PayloadNumber> shares = std::nullopt;
  std::optional<PayloadNumber> priceNative = std::nullopt;
  std::optional<PayloadNumber> enteredPrice = std::nullopt;
  std::optional<std::string> enteredCurrency = std::nullopt;
  std::optional<std::string> broker = std::nullopt;

  [[nodiscard]] bool empty() const;
};
RecordDraft tradeAmend(const std::string& tradeId, const TradeAmend& change);
RecordDraft tradeVoid(const std::string& tradeId);

// ---- tickers (the entity id is derived from the ticker) ----

struct TickerTrack {
  std::string ticker;
  std::string currency;
  std::optional<std::string> name = std::nullopt;
  std::optional<std::string> exchange = std::nullopt;
  std::optional<bool> alertOnMoves = std::nullopt;
};
RecordDraft tickerTrack(const TickerTrack& ticker);
RecordDraft tickerUntrack(const std::string& ticker);
RecordDraft tickerPin(const std::string& ticker, bool pinned);

// ---- deductions (the entity id is derived from portfolio, ticker and pool) ----

struct DeductionSet {
  std::string portfolioId;
  std::string pool;                                  // "before", "after" or "tax"
  std::optional<std::string> ticker = std::nullopt;  // none: the whole portfolio
  std::optional<PayloadNumber> pct = std::nullopt;
  std::optional<PayloadNumber> fixed = std::nullopt;
  KeyOrder order = KeyOrder::program;
};
RecordDraft deductionSet(const DeductionSet& deduction);

// ---- settings (the entity id is derived from the key) ----

RecordDraft settingSet(const std::string& key, const SettingValue& value);

// ---- alerts ----

struct AlertSet {
  std::string ticker;
  std::string condition;  // "above" or "below"
  PayloadNumber price;
  std::string currency;
  std::optional<bool> armed = std::nullopt;
  std::optional<std::string> repeat = std::nullopt;  // "once" or "every"
  std::optional<PayloadNumber> minIntervalMinutes = std::nullopt;
};
RecordDraft alertSet(const std::string& alertId, const AlertSet& alert);
RecordDraft alertClear(const std::string& alertId);
// `firedAt` is ISO 8601 with a zone.
RecordDraft alertFired(const std::string& alertId, const std::string& firedAt, PayloadNumber price);

// ---- reminders ----

struct ReminderSet {
  std::string text;
  std::string dueTime;                               // ISO 8601 with a zone
  std::optional<std::string> repeat = std::nullopt;  // "none", "daily", "weekly" or "monthly"
};
RecordDraft reminderSet(const std::string& reminderId, const ReminderSet& reminder);
RecordDraft reminderClear(const std::string& reminderId);

}  // namespace vantory
