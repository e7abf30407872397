/*
 * Exercises validateRecord, which returns nothing for a valid record and otherwise the message of
 * the first rule the record breaks, plus Rec's JSON round trip and RecordRejected's message.
 * Helpers build a valid trade.add envelope and derive variants by overriding, adding or removing
 * keys. runCases checks each variant against its expected message, or against validity, at the
 * fixed instant kNow. The cases fix the order of checks: envelope shape, version, kind, ids,
 * device, client time and payload type first, then payload fields and rules over the whole payload
 * and the derived entity id. Every time limit is measured from kNow.
 */
#include "domain/records.h"

#include <gtest/gtest.h>

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

const Instant kNow = parseIsoInstant("2025-06-01T12:00:00Z").value();
const std::string kPortfolio = "0190a1b2-0000-7000-8000-000000000001";
const std::string kEntity = "0190a1b2-0000-7000-8000-0000000000aa";
// The keys are listed alphabetically, and the same message covers an extra key, a missing key and
// a record that is not an object.
const std::string kEnvelopeMessage =
    "record must have exactly: client_time, device_id, entity_id, kind, payload, record_id, v";

Json envelope(const std::string& kind, const std::string& entity, Json payload) {
  // A client time one minute before kNow, inside the accepted range, so envelope checks pass
  // unless a case changes them.
  Rec r{"0190a1b2-0000-7000-8000-0000000000ff",
        kind,
        entity,
        "device-0001",
        "2025-06-01T11:59:00.000Z",
        std::move(payload)};
  return r.toJson();
}

Json trade(Json overrides = Json::object()) {
  // A complete trade.add payload that validates. Overrides replace or add keys, so each case
  // changes one field and any message comes from that field.
  Json p = {{"portfolio_id", kPortfolio},
            {"ticker", "VOLV-B.ST"},
            {"shares", 10},
            {"price_native", 251.5},
            {"native_currency", "SEK"},
            {"entered_price", 251.5},
            {"entered_currency", "SEK"},
            {"trade_time", "2025-05-30T09:00:00Z"},
            {"price_source", "typed"},
            {"broker", "Avanza"}};
  for (const auto& [k, v] : overrides.items()) p[k] = v;
  return envelope("trade.add", kEntity, p);
}

// Takes the record by value, so the shared good record stays unchanged for later cases.
Json without(Json j, const std::string& key) {
  j.erase(key);
  return j;
}

Json with(Json j, const std::string& key, Json value) {
  j[key] = std::move(value);
  return j;
}

struct Case {
  std::string name;
  Json record;
  std::optional<std::string> expected;  // nothing: valid
};

void runCases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    const auto message = validateRecord(c.record, kNow);
    if (c.expected) {
      // A record that validates reports "<valid>", so an unexpected acceptance shows in the
      // failure.
      EXPECT_EQ(message.value_or("<valid>"), *c.expected) << c.name << "\n" << c.record.dump();
    } else {
      EXPECT_FALSE(message) << c.name << ": " << message.value_or("") << "\n" << c.record.dump();
    }
  }
}

TEST(ValidateRecordTest, OneValidRecordOfEveryKind) {
  // The tax pool's entity id, derived without a ticker, as its deduction.set case requires.
  const std::string deductionId = deductionEntity(kPortfolio, std::nullopt, "tax");
  const std::vector<Case> cases = {
      {"portfolio.create", envelope("portfolio.create", kEntity, {{"name", "Långsiktigt"}}), {}},
      {"portfolio.rename", envelope("portfolio.rename", kEntity, {{"name", "Pension"}}), {}},
      {"portfolio.delete", envelope("portfolio.delete", kEntity, Json::object()), {}},
      {"portfolio.set_deduction_mode",
       envelope("portfolio.set_deduction_mode", kEntity, {{"mode", "global"}}),
       {}},
      {"trade.add", trade(), {}},
      {"trade.amend", envelope("trade.amend", kEntity, {{"shares", -3.5}, {"broker", nullptr}}), {}},
      {"trade.void", envelope("trade.void", kEntity, Json::object()), {}},
      {"ticker.track",
       envelope("ticker.track", tickerEntity("^OMX"),
                {{"ticker", "^OMX"},
                 {"currency", "SEK"},
                 {"name", ""},
                 {"exchange", "STO"},
                 {"alert_on_moves", true}}),
       {}},
      {"ticker.untrack", envelope("ticker.untrack", tickerEntity("EURSEK=X"), {{"ticker", "EURSEK=X"}}), {}},
      {"ticker.pin",
       envelope("ticker.pin", tickerEntity("AAPL"), {{"ticker", "AAPL"}, {"pinned", false}}),
       {}},
      {"deduction.set tax",
       envelope("deduction.set", deductionId,
                {{"portfolio_id", kPortfolio}, {"pool", "tax"}, {"pct", 30}, {"fixed", 0}}),
       {}},
      {"deduction.set per ticker",
       envelope("deduction.set", deductionEntity(kPortfolio, "AAPL", "before"),
                {{"portfolio_id", kPortfolio}, {"pool", "before"}, {"ticker", "AAPL"}, {"fixed", 39}}),
       {}},
      {"setting.set",
       envelope("setting.set", settingEntity("quiet_hours_start"),
                {{"key", "quiet_hours_start"}, {"value", "22:00"}}),
       {}},
      {"alert.set",
       envelope("alert.set", kEntity,
                {{"ticker", "AAPL"},
                 {"condition", "above"},
                 {"price", 200},
                 {"currency", "USD"},
                 {"repeat", "every"},
                 {"min_interval_minutes", 90.0}}),
       {}},
      {"alert.clear", envelope("alert.clear", kEntity, Json::object()), {}},
      {"alert.fired",
       envelope("alert.fired", kEntity, {{"fired_at", "2025-06-01T11:00:00+02:00"}, {"price", 201.2}}),
       {}},
      {"reminder.set",
       envelope("reminder.set", kEntity,
                {{"text", "Rebalance"}, {"due_time", "2026-01-01T09:00:00Z"}, {"repeat", "monthly"}}),
       {}},
      {"reminder.clear", envelope("reminder.clear", kEntity, Json::object()), {}},
  };
  runCases(cases);
  // Seventeen kinds, each with exactly one case above.
  EXPECT_EQ(recordKinds().size(), 17U);
}

TEST(ValidateRecordTest, EnvelopeChecksInOrder) {
  const Json good = trade();
  // With both ids bad, the record_id message wins, so record_id is checked first. v accepts the
  // number 1.0 but not the text "1". Offsets are accepted with or without a colon, and fractions
  // may have up to six digits. client_time may run from the epoch up to exactly one day after
  // kNow, both ends inclusive, to the microsecond.
  const std::vector<Case> cases = {
      {"eighth key", with(good, "extra", 1), kEnvelopeMessage},
      {"missing v", without(good, "v"), kEnvelopeMessage},
      {"not an object", Json::array({good}), kEnvelopeMessage},
      {"v 2", with(good, "v", 2), "unsupported record version"},
      {"v as text", with(good, "v", "1"), "unsupported record version"},
      {"v 1.0", with(good, "v", 1.0), {}},
      {"unknown kind", with(good, "kind", "trade.delete"), "unknown record kind"},
      {"kind not text", with(good, "kind", 5), "unknown record kind"},
      {"upper-case record_id", with(good, "record_id", "0190A1B2-0000-7000-8000-0000000000FF"),
       "record_id must be a canonical UUID"},
      {"bad entity_id", with(good, "entity_id", "abc"), "entity_id must be a canonical UUID"},
      {"record_id before entity_id", with(with(good, "entity_id", "abc"), "record_id", 7),
       "record_id must be a canonical UUID"},
      {"device id of seven", with(good, "device_id", "abcdefg"), "device_id is malformed"},
      {"device id with space", with(good, "device_id", "abcd efgh"), "device_id is malformed"},
      {"server device id", with(good, "device_id", "server-alerts"), {}},
      {"naive client_time", with(good, "client_time", "2025-06-01T11:00:00"),
       "client_time: not a timezone-aware ISO date-time"},
      {"client_time +0100", with(good, "client_time", "2025-06-01T12:00:00+0100"), {}},
      {"client_time +01:00", with(good, "client_time", "2025-06-01T12:00:00+01:00"), {}},
      {"seven fraction digits", with(good, "client_time", "2025-06-01T11:00:00.1234567Z"),
       "client_time: not a timezone-aware ISO date-time"},
      {"client_time two days ahead", with(good, "client_time", "2025-06-03T12:00:00Z"),
       "client_time is out of range"},
      {"client_time exactly a day ahead", with(good, "client_time", "2025-06-02T12:00:00Z"), {}},
      {"client_time a microsecond past the slack", with(good, "client_time", "2025-06-02T12:00:00.000001Z"),
       "client_time is out of range"},
      {"client_time at the epoch", with(good, "client_time", "1970-01-01T00:00:00Z"), {}},
      {"client_time before the epoch", with(good, "client_time", "1969-12-31T23:59:59.999Z"),
       "client_time is out of range"},
      {"payload array", with(good, "payload", Json::array()), "payload must be an object"},
  };
  runCases(cases);
}

TEST(ValidateRecordTest, PayloadFieldsAndPrintableText) {
  // Only the name varies between these cases.
  const auto create = [](Json name) {
    return envelope("portfolio.create", kEntity, {{"name", std::move(name)}});
  };
  // Each emoji is four bytes but one code point, so the limit is counted in code points, not
  // bytes.
  std::string emoji64;
  for (int i = 0; i < 64; ++i) emoji64 += "\xF0\x9F\x93\x88";  // U+1F4C8, one code point each
  // A name is trimmed of surrounding white space and must then hold 1 to 64 printable code points,
  // so tab or DEL inside fails. A wrong type fails before any length check. An extra field is
  // reported before a missing one, and required fields are reported in model order, portfolio_id
  // first. Shares may not be 0 as int or double, and 1e9 is already out of range. Tickers must be
  // upper case, at most 20 characters and not start with a dot.
  const std::vector<Case> cases = {
      {"spaces only", create("   "), "payload.name: must be 1-64 printable characters"},
      {"64 emoji", create(emoji64), {}},
      {"65 emoji", create(emoji64 + "\xF0\x9F\x93\x88"), "payload.name: must be 1-64 printable characters"},
      {"64 letters inside white space", create("  " + std::string(64, 'a') + "\t\n"), {}},
      {"tab inside", create("Long\tterm"), "payload.name: must be 1-64 printable characters"},
      {"DEL inside", create("Long\x7fterm"), "payload.name: must be 1-64 printable characters"},
      {"name not text", create(12), "payload.name: must be text"},
      {"name null", create(nullptr), "payload.name: must be text"},
      {"name missing", envelope("portfolio.create", kEntity, Json::object()), "payload.name: field required"},
      {"extra field before a missing one", envelope("portfolio.create", kEntity, {{"colour", "red"}}),
       "payload.colour: extra field"},
      {"empty broker", trade({{"broker", ""}}), {}},
      {"65-letter broker", trade({{"broker", std::string(65, 'b')}}),
       "payload.broker: must be 0-64 printable characters"},
      {"shares 0", trade({{"shares", 0}}), "shares must not be 0"},
      {"shares 0.0", trade({{"shares", 0.0}}), "shares must not be 0"},
      {"negative shares", trade({{"shares", -4}}), {}},
      {"shares as text", trade({{"shares", "10"}}), "payload.shares: must be a number"},
      {"shares true", trade({{"shares", true}}), "payload.shares: must be a number"},
      {"shares at the bound", trade({{"shares", 1e9}}), "payload.shares: out of range"},
      {"price 0", trade({{"price_native", 0}}), "payload.price_native: out of range"},
      {"lower-case ticker", trade({{"ticker", "volv-b.st"}}), "payload.ticker: not a valid ticker"},
      {"21-character ticker", trade({{"ticker", std::string(21, 'A')}}),
       "payload.ticker: not a valid ticker"},
      {"ticker starting with a dot", trade({{"ticker", ".ST"}}), "payload.ticker: not a valid ticker"},
      {"currency", trade({{"native_currency", "sek"}}), "payload.native_currency: not a valid currency code"},
      {"portfolio id", trade({{"portfolio_id", "P1"}}), "payload.portfolio_id: not a canonical UUID"},
      {"price source", trade({{"price_source", "guess"}}),
       "payload.price_source: must be one of typed, market"},
      {"trade before 1970", trade({{"trade_time", "1969-07-20T20:17:00Z"}}), "trade_time is out of range"},
      {"trade two days ahead", trade({{"trade_time", "2025-06-03T12:00:01Z"}}), "trade_time is out of range"},
      {"naive trade time", trade({{"trade_time", "2025-05-30 09:00"}}),
       "payload.trade_time: not a timezone-aware ISO date-time"},
      {"required fields in model order", envelope("trade.add", kEntity, Json::object()),
       "payload.portfolio_id: field required"},
  };
  runCases(cases);
}

TEST(ValidateRecordTest, WholePayloadChecksAndKindRules) {
  const std::string taxId = deductionEntity(kPortfolio, std::nullopt, "tax");
  // The entity id is derived from the payload's own ticker and pool, so the id check passes and
  // each case reaches the rule it targets.
  const auto deduction = [&](Json payload) {
    const auto ticker =
        payload.contains("ticker") ? std::optional<std::string>(payload["ticker"]) : std::nullopt;
    return envelope(
        "deduction.set",
        deductionEntity(kPortfolio, ticker ? std::optional<std::string_view>(*ticker) : std::nullopt,
                        payload["pool"].get<std::string>()),
        payload);
  };
  const auto setting = [](const std::string& key, Json value) {
    return envelope("setting.set", settingEntity(key), {{"key", key}, {"value", std::move(value)}});
  };
  const auto alert = [](Json minutes) {
    return envelope("alert.set", kEntity,
                    {{"ticker", "AAPL"},
                     {"condition", "below"},
                     {"price", 150},
                     {"currency", "USD"},
                     {"min_interval_minutes", std::move(minutes)}});
  };
  const auto reminder = [](const std::string& due) {
    return envelope("reminder.set", kEntity, {{"text", "Check"}, {"due_time", due}});
  };
  // One message covers both breaches of the tax pool, a ticker or a nonzero fixed amount.
  const std::string taxMessage =
      "the tax pool is a percent for the whole portfolio (no ticker, no fixed amount)";
  // Amends may not change the native currency or set shares to 0, but may clear broker with null.
  // A tax pool's fixed 0 counts as absent. Settings need a known key and a value of the right
  // type. Quiet hours take two-digit hours below 24, and a number value fails the type check with
  // its own message. min_interval_minutes must be whole, from 60 to 10080 inclusive; a whole
  // double and null both pass. A due_time may be at most 3653 days after kNow.
  const std::vector<Case> cases = {
      {"empty amend", envelope("trade.amend", kEntity, Json::object()),
       "an amend must change at least one field"},
      {"amend with currency", envelope("trade.amend", kEntity, {{"native_currency", "USD"}}),
       "payload.native_currency: extra field"},
      {"amend shares 0", envelope("trade.amend", kEntity, {{"shares", 0}}), "shares must not be 0"},
      {"amend broker null", envelope("trade.amend", kEntity, {{"broker", nullptr}}), {}},
      {"tax with ticker",
       deduction({{"portfolio_id", kPortfolio}, {"pool", "tax"}, {"ticker", "AAPL"}, {"pct", 30}}),
       taxMessage},
      {"tax with fixed", deduction({{"portfolio_id", kPortfolio}, {"pool", "tax"}, {"fixed", 10}}),
       taxMessage},
      {"tax with fixed 0",
       deduction({{"portfolio_id", kPortfolio}, {"pool", "tax"}, {"fixed", 0}, {"pct", 30}}),
       {}},
      {"pct over 100", deduction({{"portfolio_id", kPortfolio}, {"pool", "after"}, {"pct", 100.5}}),
       "payload.pct: out of range"},
      {"deduction on the wrong entity",
       envelope("deduction.set", taxId, {{"portfolio_id", kPortfolio}, {"pool", "before"}}),
       "entity_id does not match the derived id for this record"},
      {"unknown setting", setting("theme", "dark"), "setting 'theme' has an invalid value or is not synced"},
      {"insights as text", setting("notify_insights", "yes"),
       "setting 'notify_insights' has an invalid value or is not synced"},
      {"insights false", setting("notify_insights", false), {}},
      {"currency as bool", setting("reference_currency", true),
       "setting 'reference_currency' has an invalid value or is not synced"},
      {"quiet hours 24:00", setting("quiet_hours_end", "24:00"),
       "setting 'quiet_hours_end' has an invalid value or is not synced"},
      {"quiet hours 7:00", setting("quiet_hours_end", "7:00"),
       "setting 'quiet_hours_end' has an invalid value or is not synced"},
      {"sensitivity", setting("notify_sensitivity", "active"), {}},
      {"setting value a number", setting("notify_sensitivity", 3),
       "payload.value: must be text or true/false"},
      {"setting on the wrong entity",
       envelope("setting.set", settingEntity("currency_mode"),
                {{"key", "deduction_mode"}, {"value", "global"}}),
       "entity_id does not match the derived id for this record"},
      {"track on the wrong entity",
       envelope("ticker.track", tickerEntity("AAPL"), {{"ticker", "MSFT"}, {"currency", "USD"}}),
       "entity_id does not match the derived id for this record"},
      {"interval 59", alert(59), "payload.min_interval_minutes: must be a whole number from 60 to 10080"},
      {"interval 90.5", alert(90.5), "payload.min_interval_minutes: must be a whole number from 60 to 10080"},
      {"interval 90.0", alert(90.0), {}},
      {"interval 10080", alert(10080), {}},
      {"interval null", alert(nullptr), {}},
      {"reminder 3653 days ahead", reminder("2035-06-02T12:00:00Z"), {}},
      {"reminder just past 3653 days", reminder("2035-06-02T12:00:00.001Z"), "due_time is out of range"},
      {"reminder a day later", reminder("2035-06-03T12:00:00Z"), "due_time is out of range"},
      {"fired in the future",
       envelope("alert.fired", kEntity, {{"fired_at", "2025-06-03T00:00:00Z"}, {"price", 1}}),
       "fired_at is out of range"},
  };
  runCases(cases);
}

TEST(RecTest, ToJsonWritesTheSevenKeysInOrderAndReadsBack) {
  // The fields are given in envelope order without v, which toJson adds itself.
  const Rec rec{"0190a1b2-0000-7000-8000-0000000000ff",
                "portfolio.rename",
                kEntity,
                "device-0001",
                "2025-06-01T11:59:00.000Z",
                Json{{"name", "Pension"}}};
  const Json j = rec.toJson();
  EXPECT_EQ(j.dump(), R"({"record_id":"0190a1b2-0000-7000-8000-0000000000ff","kind":"portfolio.rename",)"
                      R"("entity_id":"0190a1b2-0000-7000-8000-0000000000aa","device_id":"device-0001",)"
                      R"("client_time":"2025-06-01T11:59:00.000Z","v":1,"payload":{"name":"Pension"}})");
  // Reading the JSON back and writing it again gives the same JSON, while a record missing a key
  // throws invalid_argument.
  const Rec back = Rec::fromJson(j);
  EXPECT_EQ(back.toJson(), j);
  EXPECT_THROW(Rec::fromJson(without(j, "kind")), std::invalid_argument);
}

TEST(RecordRejectedTest, CarriesTheMessage) {
  // what() prefixes the class name, and message() returns the text bare.
  const RecordRejected e("shares must not be 0");
  EXPECT_EQ(e.message(), "shares must not be 0");
  EXPECT_STREQ(e.what(), "RecordRejected: shares must not be 0");
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
