/*
 * Checks raw JSON records against the record model before they enter the log, and converts between
 * Rec and its JSON envelope. validateRecord runs fixed steps in order: envelope keys, version,
 * kind, ids, device id, client time, payload fields, the instants a kind carries, and derived
 * entity ids. It returns the first failure message, or nothing when the record passes. Payload
 * rules come from a table built on first use that maps each kind to required and optional field
 * validators plus an optional whole-payload check. The validators are closures made by small
 * factories such as printable, number, pattern and oneOf.
 */
#include "domain/records.h"

#include <cmath>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "domain/civil.h"

namespace vantory {
namespace {

using Message = std::optional<std::string>;
using Validator = std::function<Message(const Json&)>;

// One day of slack lets client_time, trade_time and fired_at lie slightly after now.
constexpr std::int64_t kOneDaySeconds = 86'400;
// This is the future slack for a reminder's due_time, which may lie years ahead.
constexpr std::int64_t kReminderSlackSeconds = 315'619'200;  // 3,653 days

// ---- the text patterns, matched by hand: they run for every record of an import ----

bool isUpper(char c) {
  // ASCII only, so letters with accents fail every pattern.
  return c >= 'A' && c <= 'Z';
}
using civil::isDigit;

// ^[A-Z0-9^][A-Z0-9.\-=^]{0,19}$
bool matchesTicker(std::string_view s) {
  // Allows one leading character plus up to 19 more. For example, "^GSPC" and "BRK.B" pass, while
  // "brk.b" fails on the lowercase letters.
  if (s.empty() || s.size() > 20) return false;
  const char first = s[0];
  if (!isUpper(first) && !isDigit(first) && first != '^') return false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (!isUpper(c) && !isDigit(c) && c != '.' && c != '-' && c != '=' && c != '^') return false;
  }
  return true;
}

// ^[A-Z]{3}$
bool matchesCurrency(std::string_view s) {
  return s.size() == 3 && isUpper(s[0]) && isUpper(s[1]) && isUpper(s[2]);
}

// ^[A-Za-z0-9._-]{8,128}$
bool matchesDeviceId(std::string_view s) {
  // Length is counted in bytes, which equals characters here since only ASCII is accepted.
  if (s.size() < 8 || s.size() > 128) return false;
  for (const char c : s) {
    if (!isUpper(c) && !isDigit(c) && !(c >= 'a' && c <= 'z') && c != '.' && c != '_' && c != '-') {
      return false;
    }
  }
  return true;
}

// ^([01]\d|2[0-3]):[0-5]\d$
bool matchesHhmm(std::string_view s) {
  if (s.size() != 5 || s[2] != ':') return false;
  if (!isDigit(s[0]) || !isDigit(s[1]) || !isDigit(s[3]) || !isDigit(s[4])) return false;
  const int hours = (s[0] - '0') * 10 + (s[1] - '0');
  // With both digits checked, hours must not exceed 23 and the first minute digit must not exceed
  // 5. For example, "23:59" passes, "24:00" fails on the hours and "12:60" fails on the minutes.
  return hours <= 23 && s[3] <= '5';
}

// ---- printable text ----

// The white space that trimming removes: Unicode White_Space and the byte-order mark.
bool isTrimmable(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000 || c == 0xfeff;
}

// Decodes UTF-8 into code points; nothing for malformed text. Encoded surrogates are passed through
// as code points so that the printable check refuses them like any other unpaired surrogate.
std::optional<std::u32string> decodeUtf8(std::string_view s) {
  // The lead byte gives the sequence length and the payload bits; each continuation byte then adds
  // six bits.
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
      cp = b0;
      n = 1;
    } else if ((b0 & 0xe0) == 0xc0) {
      cp = b0 & 0x1f;
      n = 2;
    } else if ((b0 & 0xf0) == 0xe0) {
      cp = b0 & 0x0f;
      n = 3;
    } else if ((b0 & 0xf8) == 0xf0) {
      cp = b0 & 0x07;
      n = 4;
    } else {
      // A continuation byte in lead position, or a byte of 0xF8 or above, is refused.
      return std::nullopt;
    }
    // A sequence cut off by the end of the text is refused.
    if (i + n > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < n; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xc0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (b & 0x3f);
    }
    // Overlong forms are refused by a minimum per length. For example, C0 80 decodes to 0, which
    // is below 0x80, and F4 90 80 80 decodes above 0x10FFFF.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10ffff) return std::nullopt;
    out.push_back(cp);
    i += n;
  }
  return out;
}

// The message states the accepted range. For example, printable(64, false) reports "must be 1-64
// printable characters".
Validator printable(int maxLength, bool allowEmpty) {
  const std::string message = "must be " + std::to_string(allowEmpty ? 0 : 1) + "-" +
                              std::to_string(maxLength) + " printable characters";
  return [=](const Json& value) -> Message {
    if (!value.is_string()) return "must be text";
    const auto decoded = decodeUtf8(value.get_ref<const std::string&>());
    if (!decoded) return message;
    std::size_t begin = 0;
    std::size_t end = decoded->size();
    while (begin < end && isTrimmable((*decoded)[begin])) ++begin;
    while (end > begin && isTrimmable((*decoded)[end - 1])) --end;
    // Length is counted in code points after trimming, so 64 accented letters pass a 64 limit even
    // though they take more bytes.
    const std::size_t length = end - begin;
    if ((length == 0 && !allowEmpty) || length > static_cast<std::size_t>(maxLength)) return message;
    for (std::size_t i = begin; i < end; ++i) {
      const char32_t c = (*decoded)[i];
      // Only C0 controls, DEL and surrogates are refused inside the trimmed text; whitespace at
      // the ends was already stripped and is not checked.
      if (c < 32 || c == 127 || (c >= 0xd800 && c <= 0xdfff)) return message;
    }
    return std::nullopt;
  };
}

// ---- numbers ----

struct Bounds {
  // Each set bound is applied: greaterThan and lessThan are exclusive, atLeast and atMost
  // inclusive.
  std::optional<double> greaterThan = std::nullopt;
  std::optional<double> atLeast = std::nullopt;
  std::optional<double> lessThan = std::nullopt;
  std::optional<double> atMost = std::nullopt;
};

// A finite JSON number; booleans are not numbers.
std::optional<double> finiteNumber(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  const double d = value.get<double>();
  // NaN and infinities are refused, so every bound comparison below sees a finite value.
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

Validator number(Bounds b) {
  return [b](const Json& value) -> Message {
    const auto d = finiteNumber(value);
    if (!d) return "must be a number";
    if ((b.greaterThan && !(*d > *b.greaterThan)) || (b.atLeast && !(*d >= *b.atLeast)) ||
        (b.lessThan && !(*d < *b.lessThan)) || (b.atMost && !(*d <= *b.atMost))) {
      return "out of range";
    }
    return std::nullopt;
  };
}

Message wholeNumber(const Json& value) {
  const auto d = finiteNumber(value);
  if (!d || *d != std::round(*d) || *d < 60 || *d > 10080) return "must be a whole number from 60 to 10080";
  return std::nullopt;
}

// ---- other field validators ----

Validator pattern(bool (*matches)(std::string_view), const std::string& what) {
  // For example, pattern(matchesTicker, "ticker") reports "not a valid ticker".
  const std::string message = "not a valid " + what;
  return [matches, message](const Json& value) -> Message {
    if (!value.is_string() || !matches(value.get_ref<const std::string&>())) return message;
    return std::nullopt;
  };
}

Message uuidField(const Json& value) {
  if (!value.is_string() || !isUuid(value.get_ref<const std::string&>())) return "not a canonical UUID";
  return std::nullopt;
}

bool isAwareIso(const Json& value) {
  // A string passes only if parseIsoInstant yields an instant.
  return value.is_string() && parseIsoInstant(value.get_ref<const std::string&>()).has_value();
}

Message isoTime(const Json& value) {
  if (!isAwareIso(value)) return "not a timezone-aware ISO date-time";
  return std::nullopt;
}

Message boolean(const Json& value) {
  if (!value.is_boolean()) return "must be true or false";
  return std::nullopt;
}

// The message lists the options in the order given, for example "must be one of above, below". A
// non-string always fails.
Validator oneOf(std::vector<std::string> options) {
  std::string message = "must be one of ";
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (i > 0) message += ", ";
    message += options[i];
  }
  return [options = std::move(options), message](const Json& value) -> Message {
    if (value.is_string()) {
      const auto& s = value.get_ref<const std::string&>();
      for (const auto& o : options) {
        if (s == o) return std::nullopt;
      }
    }
    return message;
  };
}

Message text(const Json& value) {
  if (!value.is_string()) return "must be text";
  return std::nullopt;
}

// This is only a type precheck; settingCheck then applies the rule for the specific key.
Message textOrBool(const Json& value) {
  if (!value.is_string() && !value.is_boolean()) return "must be text or true/false";
  return std::nullopt;
}

// ---- whole-payload checks ----

bool isZero(const Json& value) {
  // -0.0 compares equal to 0.0, so it counts as zero too.
  return value.is_number() && value.get<double>() == 0.0;
}

Message nonZeroShares(const Json& payload) {
  const auto it = payload.find("shares");
  // An absent shares field passes, which lets an amend leave shares unchanged.
  if (it != payload.end() && isZero(*it)) return "shares must not be 0";
  return std::nullopt;
}

Message amendCheck(const Json& payload) {
  // By now every key is a known amend field, so any key at all means some field is addressed.
  if (payload.empty()) return "an amend must change at least one field";
  return nonZeroShares(payload);
}

bool isNull(const Json& payload, const char* key) {
  const auto it = payload.find(key);
  return it == payload.end() || it->is_null();
}

// Only the tax pool is restricted. A fixed amount of 0 is allowed, so
// {"pool":"tax","fixed":0,"pct":30} passes, while any non-null ticker fails.
Message taxIsWholePortfolioPercent(const Json& payload) {
  const auto pool = payload.find("pool");
  if (pool == payload.end() || *pool != "tax") return std::nullopt;
  const bool hasTicker = !isNull(payload, "ticker");
  const bool hasFixed = !isNull(payload, "fixed") && !isZero(payload.at("fixed"));
  if (hasTicker || hasFixed) {
    return "the tax pool is a percent for the whole portfolio (no ticker, no fixed amount)";
  }
  return std::nullopt;
}

using SettingRule = std::function<bool(const Json&)>;

const std::vector<std::pair<std::string, SettingRule>>& settingRules() {
  // Built once on first use and never freed, so the rules stay valid even during static
  // destruction.
  static const auto* rules = [] {
    auto isString = [](const Json& v, auto&& pred) {
      return v.is_string() && pred(v.get_ref<const std::string&>());
    };
    auto among = [isString](std::vector<std::string> options) -> SettingRule {
      return [isString, options](const Json& v) {
        return isString(v, [&](const std::string& s) {
          for (const auto& o : options) {
            if (s == o) return true;
          }
          return false;
        });
      };
    };
    auto hhmm = [isString](const Json& v) { return isString(v, matchesHhmm); };
    // Lookup scans this list in order; keys not listed are refused by settingCheck.
    return new std::vector<std::pair<std::string, SettingRule>>{
        {"reference_currency", [isString](const Json& v) { return isString(v, matchesCurrency); }},
        {"currency_mode", among({"native", "fixed"})},
        {"deduction_mode", among({"per_stock", "global"})},
        {"notify_insights", [](const Json& v) { return v.is_boolean(); }},
        {"notify_sensitivity", among({"calm", "normal", "active"})},
        {"quiet_hours_start", hhmm},
        {"quiet_hours_end", hhmm},
    };
  }();
  return *rules;
}

Message settingCheck(const Json& payload) {
  // Runs only after the required fields passed, so key exists and is text.
  const std::string key = payload.at("key").get<std::string>();
  for (const auto& [name, accepts] : settingRules()) {
    if (name == key) {
      if (accepts(payload.at("value"))) return std::nullopt;
      // A known key with a bad value and an unknown key produce the same message.
      break;
    }
  }
  return "setting '" + key + "' has an invalid value or is not synced";
}

// ---- the models ----

struct Field {
  std::string name;
  Validator validate;
};

// Required fields must be present and valid; optional ones are skipped when absent or null; check
// runs last, on the whole payload.
struct Model {
  std::vector<Field> required;
  std::vector<Field> optional;
  Message (*check)(const Json&) = nullptr;
};

const std::unordered_map<std::string, Model>& models() {
  // Built once on first use and never freed. It lists the same seventeen kinds as recordKinds.
  static const auto* table = [] {
    const Validator name = printable(64, false);
    const Validator broker = printable(64, true);
    const Validator ticker = pattern(matchesTicker, "ticker");
    const Validator currency = pattern(matchesCurrency, "currency code");
    // Shares lie strictly between -1e9 and 1e9; zero is excluded separately by nonZeroShares.
    // Prices must be strictly positive.
    const Validator shares = number({.greaterThan = -1e9, .lessThan = 1e9});
    const Validator price = number({.greaterThan = 0, .lessThan = 1e9});
    const Validator uuid = uuidField;
    const Validator iso = isoTime;
    const Validator flag = boolean;
    const Validator whole = wholeNumber;

    auto* m = new std::unordered_map<std::string, Model>{
        {"portfolio.create", {{{"name", name}}, {}, nullptr}},
        {"portfolio.rename", {{{"name", name}}, {}, nullptr}},
        {"portfolio.delete", {{}, {}, nullptr}},
        {"portfolio.set_deduction_mode", {{{"mode", oneOf({"per_stock", "global"})}}, {}, nullptr}},
        {"trade.add",
         {{{"portfolio_id", uuid},
           {"ticker", ticker},
           {"shares", shares},
           {"price_native", price},
           {"native_currency", currency},
           {"entered_price", price},
           {"entered_currency", currency},
           {"trade_time", iso},
           {"price_source", oneOf({"typed", "market"})}},
          {{"broker", broker}},
          nonZeroShares}},
        {"trade.amend",
         {{},
          {{"shares", shares},
           {"price_native", price},
           {"entered_price", price},
           {"entered_currency", currency},
           {"broker", broker}},
          amendCheck}},
        {"trade.void", {{}, {}, nullptr}},
        {"ticker.track",
         {{{"ticker", ticker}, {"currency", currency}},
          {{"name", printable(128, true)}, {"exchange", printable(32, true)}, {"alert_on_moves", flag}},
          nullptr}},
        {"ticker.untrack", {{{"ticker", ticker}}, {}, nullptr}},
        {"ticker.pin", {{{"ticker", ticker}, {"pinned", flag}}, {}, nullptr}},
        {"deduction.set",
         {{{"portfolio_id", uuid}, {"pool", oneOf({"before", "after", "tax"})}},
          {{"ticker", ticker},
           {"pct", number({.atLeast = 0, .atMost = 100})},
           {"fixed", number({.atLeast = 0, .lessThan = 1e9})}},
          taxIsWholePortfolioPercent}},
        {"setting.set", {{{"key", text}, {"value", textOrBool}}, {}, settingCheck}},
        {"alert.set",
         {{{"ticker", ticker},
           {"condition", oneOf({"above", "below"})},
           {"price", price},
           {"currency", currency}},
          {{"armed", flag}, {"repeat", oneOf({"once", "every"})}, {"min_interval_minutes", whole}},
          nullptr}},
        {"alert.clear", {{}, {}, nullptr}},
        {"alert.fired", {{{"fired_at", iso}, {"price", price}}, {}, nullptr}},
        {"reminder.set",
         {{{"text", printable(200, false)}, {"due_time", iso}},
          {{"repeat", oneOf({"none", "daily", "weekly", "monthly"})}},
          nullptr}},
        {"reminder.clear", {{}, {}, nullptr}},
    };
    return m;
  }();
  return *table;
}

// The first failure wins, checked in this order: unknown keys, then required fields in model
// order, then optional fields, then the model check. For example, a trade.add without a ticker
// reports "payload.ticker: field required".
Message payloadError(const Model& model, const Json& payload) {
  for (const auto& [key, value] : payload.items()) {
    bool known = false;
    for (const auto& f : model.required) known = known || f.name == key;
    for (const auto& f : model.optional) known = known || f.name == key;
    if (!known) return "payload." + key + ": extra field";
  }
  for (const auto& f : model.required) {
    const auto it = payload.find(f.name);
    if (it == payload.end()) return "payload." + f.name + ": field required";
    // A required field set to null reaches its validator and fails there, unlike an optional one.
    if (auto m = f.validate(*it)) return "payload." + f.name + ": " + *m;
  }
  for (const auto& f : model.optional) {
    const auto it = payload.find(f.name);
    if (it == payload.end() || it->is_null()) continue;
    if (auto m = f.validate(*it)) return "payload." + f.name + ": " + *m;
  }
  if (model.check != nullptr) return model.check(payload);
  return std::nullopt;
}

// Both ends inclusive: not before 1970-01-01T00:00:00Z, not after now plus the slack.
bool inRange(const std::string& text, Instant now, std::int64_t slackSeconds) {
  // The instant must be at or after the epoch and at most slackSeconds after now. For example,
  // with one day of slack, a client_time 25 hours ahead is refused.
  const auto t = parseIsoInstant(text);
  if (!t) return false;
  return t->time_since_epoch().count() >= 0 && *t <= now + std::chrono::seconds(slackSeconds);
}

// This list has seven keys, which the envelope check compares against by count and by membership.
constexpr std::string_view kEnvelopeKeys[] = {"record_id",   "kind", "entity_id", "device_id",
                                              "client_time", "v",    "payload"};

std::optional<std::string> optionalString(const Json& payload, const char* key) {
  const auto it = payload.find(key);
  // A null or absent ticker yields nothing, which matches the payload check treating a null
  // optional field as absent.
  if (it == payload.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Called only for ticker kinds, deduction.set and setting.set, after the payload passed. The keys
// read with at() are therefore required and present, and any kind not matched above is
// setting.set.
std::string expectedEntity(const std::string& kind, const Json& payload) {
  if (kind.starts_with("ticker.")) return tickerEntity(payload.at("ticker").get_ref<const std::string&>());
  if (kind == "deduction.set") {
    const auto ticker = optionalString(payload, "ticker");
    return deductionEntity(payload.at("portfolio_id").get_ref<const std::string&>(),
                           ticker ? std::optional<std::string_view>(*ticker) : std::nullopt,
                           payload.at("pool").get_ref<const std::string&>());
  }
  return settingEntity(payload.at("key").get_ref<const std::string&>());
}

}  // namespace

// Malformed UTF-8 is returned unchanged.
std::string trimWhitespace(std::string_view text) {
  const auto decoded = decodeUtf8(text);
  if (!decoded) return std::string(text);
  std::size_t begin = 0;
  std::size_t end = decoded->size();
  while (begin < end && isTrimmable((*decoded)[begin])) ++begin;
  while (end > begin && isTrimmable((*decoded)[end - 1])) --end;
  // Map code point positions back to byte offsets.
  auto byteOffset = [&](std::size_t cpIndex) {
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < cpIndex; ++i) {
      const char32_t c = (*decoded)[i];
      // The byte length is recomputed from each code point. This matches the input because
      // decodeUtf8 refused overlong forms, so every code point was encoded in its shortest length.
      bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    return bytes;
  };
  const std::size_t from = byteOffset(begin);
  return std::string(text.substr(from, byteOffset(end) - from));
}

Json Rec::toJson() const {
  Json j = Json::object();
  j["record_id"] = recordId;
  j["kind"] = kind;
  j["entity_id"] = entityId;
  j["device_id"] = deviceId;
  j["client_time"] = clientTime;
  // The version is always written as 1, the only version validateRecord accepts.
  j["v"] = 1;
  // A payload that is not an object is written as {} rather than producing an envelope that
  // validation would refuse.
  j["payload"] = payload.is_object() ? payload : Json::object();
  return j;
}

// Only the five text fields and the payload's shape are read; v is not read, and content checks
// are left to validateRecord. It throws std::invalid_argument on the first missing or mistyped
// field.
Rec Rec::fromJson(const Json& json) {
  auto str = [&](const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) {
      throw std::invalid_argument(std::string("record field ") + key + " is missing or not text");
    }
    return it->get<std::string>();
  };
  Rec r;
  r.recordId = str("record_id");
  r.kind = str("kind");
  r.entityId = str("entity_id");
  r.deviceId = str("device_id");
  r.clientTime = str("client_time");
  const auto payload = json.find("payload");
  if (payload == json.end() || !payload->is_object()) {
    throw std::invalid_argument("record field payload is missing or not an object");
  }
  r.payload = *payload;
  return r;
}

const std::vector<std::string>& recordKinds() {
  static const std::vector<std::string> kinds = {
      "portfolio.create", "portfolio.rename", "portfolio.delete", "portfolio.set_deduction_mode",
      "trade.add",        "trade.amend",      "trade.void",       "ticker.track",
      "ticker.untrack",   "ticker.pin",       "deduction.set",    "setting.set",
      "alert.set",        "alert.clear",      "alert.fired",      "reminder.set",
      "reminder.clear"};
  return kinds;
}

std::optional<std::string> validateRecord(const Json& record, Instant now) {
  try {
    // 1. exactly the seven envelope keys
    bool envelopeOk = record.is_object() && record.size() == std::size(kEnvelopeKeys);
    for (std::size_t i = 0; envelopeOk && i < std::size(kEnvelopeKeys); ++i) {
      envelopeOk = record.contains(kEnvelopeKeys[i]);
    }
    if (!envelopeOk) {
      return "record must have exactly: client_time, device_id, entity_id, kind, payload, record_id, v";
    }
    // 2. version
    const auto& v = record.at("v");
    // Any number equal to 1.0 passes, so both 1 and 1.0 are accepted.
    if (!v.is_number() || v.get<double>() != 1.0) return "unsupported record version";
    // 3. kind
    const auto& kindValue = record.at("kind");
    if (!kindValue.is_string()) return "unknown record kind";
    const auto& kind = kindValue.get_ref<const std::string&>();
    const auto model = models().find(kind);
    if (model == models().end()) return "unknown record kind";
    // 4. ids
    for (const char* key : {"record_id", "entity_id"}) {
      const auto& id = record.at(key);
      if (!id.is_string() || !isUuid(id.get_ref<const std::string&>())) {
        return std::string(key) + " must be a canonical UUID";
      }
    }
    // 5. device
    const auto& device = record.at("device_id");
    if (!device.is_string() || !matchesDeviceId(device.get_ref<const std::string&>())) {
      return "device_id is malformed";
    }
    // 6. creation time
    const auto& clientTime = record.at("client_time");
    if (!isAwareIso(clientTime)) return "client_time: not a timezone-aware ISO date-time";
    // Allows up to one day after now and nothing before the epoch.
    if (!inRange(clientTime.get_ref<const std::string&>(), now, kOneDaySeconds)) {
      return "client_time is out of range";
    }
    // 7, 8. payload
    const auto& payload = record.at("payload");
    if (!payload.is_object()) return "payload must be an object";
    // Payload fields are checked after the envelope, so each message names either the envelope
    // field or the payload field at fault.
    if (auto m = payloadError(model->second, payload)) return m;
    // 9. instants the kind carries
    auto instantField = [&](const char* field, std::int64_t slack) -> Message {
      if (!inRange(payload.at(field).get_ref<const std::string&>(), now, slack)) {
        return std::string(field) + " is out of range";
      }
      return std::nullopt;
    };
    // trade_time and fired_at may be at most a day ahead; a reminder's due_time may be up to 3,653
    // days ahead.
    if (kind == "trade.add") {
      if (auto m = instantField("trade_time", kOneDaySeconds)) return m;
    } else if (kind == "alert.fired") {
      if (auto m = instantField("fired_at", kOneDaySeconds)) return m;
    } else if (kind == "reminder.set") {
      if (auto m = instantField("due_time", kReminderSlackSeconds)) return m;
    }
    // 10. entity ids every device derives alike
    if (kind.starts_with("ticker.") || kind == "deduction.set" || kind == "setting.set") {
      // The id is recomputed from the payload, so two records for the same ticker, deduction or
      // setting key must share one entity id.
      if (record.at("entity_id").get_ref<const std::string&>() != expectedEntity(kind, payload)) {
        return "entity_id does not match the derived id for this record";
      }
    }
    return std::nullopt;
  } catch (const std::exception& e) {
    // Validation never raises; anything unforeseen still refuses the record.
    return std::string("record could not be validated: ") + e.what();
  }
}

}  // namespace vantory
