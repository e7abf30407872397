/*
 * Checks that each record builder produces the kind, entity id and exact payload text the program
 * writes, and that each draft passes validateRecord once toRec wraps it in an envelope. cases()
 * pairs every draft with its expected text, and the main test collects kinds to show that every
 * kind in recordKinds is covered. Further tests fix the envelope's key order and time format, how
 * PayloadNumber picks integer or decimal text, how tradeAddCopy restates a folded trade, and when
 * an amend counts as empty. Payloads are compared as dumped strings, so key order and number text
 * both matter.
 */
#include "domain/record_builders.h"

#include <gtest/gtest.h>

#include <set>

#include "domain/fold.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// A fixed now makes the range checks in validateRecord independent of the clock.
const Instant kNow = parseIsoInstant("2025-06-01T12:00:00Z").value();
const std::string kPortfolio = "0190a1b2-0000-7000-8000-000000000001";
const std::string kEntity = "0190a1b2-0000-7000-8000-0000000000aa";

// The expected entity id sits beside the draft, so builders that derive ids through tickerEntity,
// deductionEntity or settingEntity are checked against that derivation.
struct Case {
  std::string name;
  RecordDraft draft;
  std::string kind;
  std::string entityId;
  std::string payload;  // the exact text the program writes for this record
};

// One row per writer of each kind: the text is what the writer stored before it used the builders.
std::vector<Case> cases() {
  // The default key order puts broker before price_source and ticker before pool, while
  // KeyOrder::model puts price_source before broker and pool before ticker. A numeric literal's
  // type picks its text: the double -10.0 is written as "-10.0" and the int 25 as "25". An unset
  // broker, name, exchange or optional alert field is left out, while an empty broker is written
  // as "".
  return {
      {"portfolio.create", portfolioCreate(kEntity, "Main"), "portfolio.create", kEntity,
       R"({"name":"Main"})"},
      {"portfolio.rename", portfolioRename(kEntity, "Pension"), "portfolio.rename", kEntity,
       R"({"name":"Pension"})"},
      {"portfolio.delete", portfolioDelete(kEntity), "portfolio.delete", kEntity, "{}"},
      {"portfolio.set_deduction_mode", portfolioSetDeductionMode(kEntity, "global"),
       "portfolio.set_deduction_mode", kEntity, R"({"mode":"global"})"},
      {"trade.add from the trade sheet: decimals, broker before price_source",
       tradeAdd(kEntity, {.portfolioId = kPortfolio,
                          .ticker = "VOLV-B.ST",
                          .shares = -10.0,
                          .priceNative = 251.5,
                          .nativeCurrency = "SEK",
                          .enteredPrice = 251.5,
                          .enteredCurrency = "SEK",
                          .tradeTime = "2025-05-30T09:12:45.000Z",
                          .priceSource = "typed",
                          .broker = "Avanza"}),
       "trade.add", kEntity,
       R"({"portfolio_id":")" + kPortfolio +
           R"(","ticker":"VOLV-B.ST","shares":-10.0,"price_native":251.5,"native_currency":"SEK",)"
           R"("entered_price":251.5,"entered_currency":"SEK","trade_time":"2025-05-30T09:12:45.000Z",)"
           R"("broker":"Avanza","price_source":"typed"})"},
      {"trade.add typed by hand without a broker",
       tradeAdd(kEntity, {.portfolioId = kPortfolio,
                          .ticker = "AAPL",
                          .shares = 2.5,
                          .priceNative = 190.0,
                          .nativeCurrency = "USD",
                          .enteredPrice = 190.0,
                          .enteredCurrency = "USD",
                          .tradeTime = "2025-01-02T10:00:00Z",
                          .priceSource = "typed"}),
       "trade.add", kEntity,
       R"({"portfolio_id":")" + kPortfolio +
           R"(","ticker":"AAPL","shares":2.5,"price_native":190.0,"native_currency":"USD",)"
           R"("entered_price":190.0,"entered_currency":"USD","trade_time":"2025-01-02T10:00:00Z",)"
           R"("price_source":"typed"})"},
      {"trade.add from the ledger generator: whole numbers, model order",
       tradeAdd(kEntity, {.portfolioId = kPortfolio,
                          .ticker = "NOVO-B.CO",
                          .shares = 25,
                          .priceNative = 412.5,
                          .nativeCurrency = "DKK",
                          .enteredPrice = 619,
                          .enteredCurrency = "SEK",
                          .tradeTime = "2025-05-30T09:12:45.123456Z",
                          .priceSource = "market",
                          .broker = "",
                          .order = KeyOrder::model}),
       "trade.add", kEntity,
       R"({"portfolio_id":")" + kPortfolio +
           R"(","ticker":"NOVO-B.CO","shares":25,"price_native":412.5,"native_currency":"DKK",)"
           R"("entered_price":619,"entered_currency":"SEK","trade_time":"2025-05-30T09:12:45.123456Z",)"
           R"("price_source":"market","broker":""})"},
      {"trade.amend from the trade sheet",
       tradeAmend(kEntity, {.shares = -5.0, .priceNative = 12.5, .enteredPrice = 12.5, .broker = ""}),
       "trade.amend", kEntity, R"({"shares":-5.0,"price_native":12.5,"entered_price":12.5,"broker":""})"},
      {"trade.amend of the entered price",
       tradeAmend(kEntity, {.enteredPrice = 30, .enteredCurrency = "SEK"}), "trade.amend", kEntity,
       R"({"entered_price":30,"entered_currency":"SEK"})"},
      {"trade.void", tradeVoid(kEntity), "trade.void", kEntity, "{}"},
      {"ticker.track, every field",
       tickerTrack({.ticker = "SAND.ST",
                    .currency = "SEK",
                    .name = "Sandvik",
                    .exchange = "Stockholm",
                    .alertOnMoves = false}),
       "ticker.track", tickerEntity("SAND.ST"),
       R"({"ticker":"SAND.ST","currency":"SEK","name":"Sandvik","exchange":"Stockholm","alert_on_moves":false})"},
      {"ticker.track, the required fields",
       tickerTrack({.ticker = "^OMX", .currency = "SEK", .alertOnMoves = true}), "ticker.track",
       tickerEntity("^OMX"), R"({"ticker":"^OMX","currency":"SEK","alert_on_moves":true})"},
      {"ticker.untrack", tickerUntrack("SAND.ST"), "ticker.untrack", tickerEntity("SAND.ST"),
       R"({"ticker":"SAND.ST"})"},
      {"ticker.pin", tickerPin("SAND.ST", true), "ticker.pin", tickerEntity("SAND.ST"),
       R"({"ticker":"SAND.ST","pinned":true})"},
      {"deduction.set of a stock's pool from the portfolio view: ticker before pool",
       deductionSet(
           {.portfolioId = kPortfolio, .pool = "before", .ticker = "AAPL", .pct = 1.5, .fixed = 0.0}),
       "deduction.set", deductionEntity(kPortfolio, "AAPL", "before"),
       R"({"portfolio_id":")" + kPortfolio + R"(","ticker":"AAPL","pool":"before","pct":1.5,"fixed":0.0})"},
      {"deduction.set of the tax", deductionSet({.portfolioId = kPortfolio, .pool = "tax", .pct = 30.0}),
       "deduction.set", deductionEntity(kPortfolio, std::nullopt, "tax"),
       R"({"portfolio_id":")" + kPortfolio + R"(","pool":"tax","pct":30.0})"},
      {"deduction.set from the ledger generator: ticker after pool",
       deductionSet({.portfolioId = kPortfolio,
                     .pool = "after",
                     .ticker = "AAPL",
                     .fixed = 40,
                     .order = KeyOrder::model}),
       "deduction.set", deductionEntity(kPortfolio, "AAPL", "after"),
       R"({"portfolio_id":")" + kPortfolio + R"(","pool":"after","ticker":"AAPL","fixed":40})"},
      {"setting.set of text", settingSet("reference_currency", "SEK"), "setting.set",
       settingEntity("reference_currency"), R"({"key":"reference_currency","value":"SEK"})"},
      {"setting.set of a switch", settingSet("notify_insights", false), "setting.set",
       settingEntity("notify_insights"), R"({"key":"notify_insights","value":false})"},
      {"alert.set, every field",
       alertSet(kEntity, {.ticker = "AAPL",
                          .condition = "above",
                          .price = 200,
                          .currency = "USD",
                          .armed = true,
                          .repeat = "every",
                          .minIntervalMinutes = 60}),
       "alert.set", kEntity,
       R"({"ticker":"AAPL","condition":"above","price":200,"currency":"USD","armed":true,"repeat":"every",)"
       R"("min_interval_minutes":60})"},
      {"alert.set, the required fields",
       alertSet(kEntity, {.ticker = "AAPL", .condition = "below", .price = 150.25, .currency = "USD"}),
       "alert.set", kEntity, R"({"ticker":"AAPL","condition":"below","price":150.25,"currency":"USD"})"},
      {"alert.fired from the alert checker", alertFired(kEntity, "2025-06-01T09:00:00.000Z", 201.0),
       "alert.fired", kEntity, R"({"fired_at":"2025-06-01T09:00:00.000Z","price":201.0})"},
      {"alert.clear", alertClear(kEntity), "alert.clear", kEntity, "{}"},
      {"reminder.set, repeating",
       reminderSet(kEntity,
                   {.text = "Rebalance", .dueTime = "2025-07-01T08:00:00.000Z", .repeat = "monthly"}),
       "reminder.set", kEntity,
       R"({"text":"Rebalance","due_time":"2025-07-01T08:00:00.000Z","repeat":"monthly"})"},
      {"reminder.set, once", reminderSet(kEntity, {.text = "Check", .dueTime = "2025-07-01T08:00:00Z"}),
       "reminder.set", kEntity, R"({"text":"Check","due_time":"2025-07-01T08:00:00Z"})"},
      {"reminder.clear", reminderClear(kEntity), "reminder.clear", kEntity, "{}"},
  };
}

TEST(RecordBuildersTest, WriteTheProgramsTextAndEveryRecordValidates) {
  std::set<std::string> kinds;
  for (const Case& c : cases()) {
    // Kind and entity id are compared apart from the payload, so a wrongly derived id is reported
    // on its own.
    EXPECT_EQ(c.draft.kind, c.kind) << c.name;
    EXPECT_EQ(c.draft.entityId, c.entityId) << c.name;
    // dump() output is compared as text, so both key order and number format must match exactly.
    EXPECT_EQ(c.draft.payload.dump(), c.payload) << c.name;
    // The record id and device id are well-formed, and kNow as client time lies within range, so
    // any rejection comes from the draft itself.
    const Json record = c.draft.toRec("0190a1b2-0000-7000-8000-0000000000ff", "device-0001", kNow).toJson();
    const auto message = validateRecord(record, kNow);
    EXPECT_FALSE(message) << c.name << ": " << message.value_or("") << "\n" << record.dump();
    kinds.insert(c.draft.kind);
  }
  // Every kind known to recordKinds must appear among the cases, so a new kind with no builder
  // case fails here.
  EXPECT_EQ(kinds, std::set<std::string>(recordKinds().begin(), recordKinds().end()));
}

TEST(RecordBuildersTest, EnvelopeIsTheRecordsOwn) {
  // Half a second past the minute is written back with exactly three fraction digits, ".500". The
  // envelope's keys come in a fixed order, with v written as 1.
  const Rec r = portfolioCreate(kEntity, "Main")
                    .toRec("0190a1b2-0000-7000-8000-0000000000ff", "device-0001",
                           parseIsoInstant("2025-06-01T10:00:00.5Z").value());
  EXPECT_EQ(r.toJson().dump(),
            R"({"record_id":"0190a1b2-0000-7000-8000-0000000000ff","kind":"portfolio.create","entity_id":")" +
                kEntity +
                R"(","device_id":"device-0001","client_time":"2025-06-01T10:00:00.500Z","v":1,)"
                R"("payload":{"name":"Main"}})");
}

TEST(RecordBuildersTest, NumbersAreWrittenAsTheirTypeSays) {
  struct Row {
    const char* name;
    PayloadNumber number;
    const char* text;
  };
  // Ints, including 64-bit ones, are written without a fraction, and doubles keep at least one
  // fraction digit. The two-argument PayloadNumber states wholeness explicitly, and a value of
  // 1e16 is written in exponent form.
  const Row rows[] = {
      {"an int", 10, "10"},
      {"a negative int", -3, "-3"},
      {"a 64-bit int", std::int64_t{10080}, "10080"},
      {"a whole double", 10.0, "10.0"},
      {"a fraction", 0.375, "0.375"},
      {"stated whole", PayloadNumber(7.0, true), "7"},
      {"stated decimal", PayloadNumber(7.0, false), "7.0"},
      // Only a whole value can be written as an integer; anything else keeps its fraction.
      {"stated whole but not", PayloadNumber(7.25, true), "7.25"},
      {"beyond the exact range", PayloadNumber(1e16, true), "1e+16"},
  };
  // Each number's JSON text must equal the expected text exactly.
  for (const Row& r : rows) EXPECT_EQ(r.number.toJson().dump(), r.text) << r.name;
}

// Moving a trade restates it under a new id in another portfolio: the fields the fold holds, in the
// program's order, each number as it was written.
TEST(RecordBuildersTest, TradeAddCopyRestatesTheFoldedTrade) {
  const std::string other = "0190a1b2-0000-7000-8000-000000000002";
  const std::string copyId = "0190a1b2-0000-7000-8000-0000000000bb";
  struct Row {
    const char* name;
    std::string payload;   // the stored "trade.add"
    std::string expected;  // the copy in `other`
  };
  // Fields shared by every stored payload below, each of which starts with them.
  const std::string base = R"("portfolio_id":")" + kPortfolio + R"(","ticker":"AAPL",)";
  // Whatever order the stored record used, each copy writes broker before price_source. A missing
  // or null broker is written as "", and each number keeps its stored text, so 10 stays "10" and
  // -3.0 stays "-3.0".
  const Row rows[] = {
      {"whole and decimal numbers, model order, broker",
       "{" + base +
           R"("shares":10,"price_native":190.5,"native_currency":"USD","entered_price":2000,)"
           R"("entered_currency":"SEK","trade_time":"2025-01-02T10:00:00Z","price_source":"typed","broker":"SEB"})",
       R"({"portfolio_id":")" + other +
           R"(","ticker":"AAPL","shares":10,"price_native":190.5,"native_currency":"USD","entered_price":2000,)"
           R"("entered_currency":"SEK","trade_time":"2025-01-02T10:00:00Z","broker":"SEB","price_source":"typed"})"},
      {"decimal written whole numbers; a trade without a broker has an empty one",
       "{" + base +
           R"("shares":-3.0,"price_native":200.0,"native_currency":"USD","entered_price":200.0,)"
           R"("entered_currency":"USD","trade_time":"2025-01-03T10:00:00.000Z","price_source":"market"})",
       R"({"portfolio_id":")" + other +
           R"(","ticker":"AAPL","shares":-3.0,"price_native":200.0,"native_currency":"USD","entered_price":200.0,)"
           R"("entered_currency":"USD","trade_time":"2025-01-03T10:00:00.000Z","broker":"","price_source":"market"})"},
      {"a broker given as null reads as none",
       "{" + base +
           R"("shares":1,"price_native":1,"native_currency":"USD","entered_price":1,)"
           R"("entered_currency":"USD","trade_time":"2025-01-03T10:00:00Z","price_source":"typed","broker":null})",
       R"({"portfolio_id":")" + other +
           R"(","ticker":"AAPL","shares":1,"price_native":1,"native_currency":"USD","entered_price":1,)"
           R"("entered_currency":"USD","trade_time":"2025-01-03T10:00:00Z","broker":"","price_source":"typed"})"},
  };
  for (const Row& r : rows) {
    AccountState state;
    // The raw payload is applied directly under kEntity, without an envelope, so the copy can draw
    // only on what the fold kept.
    state.apply("trade.add", kEntity, Json::parse(r.payload));
    // The copy takes the folded trade's fields but gets the new id and the other portfolio.
    const RecordDraft copy = tradeAddCopy(copyId, *state.trades().find(kEntity), other);
    EXPECT_EQ(copy.kind, "trade.add") << r.name;
    EXPECT_EQ(copy.entityId, copyId) << r.name;
    EXPECT_EQ(copy.payload.dump(), r.expected) << r.name;
  }
}

TEST(RecordBuildersTest, TradeAmendKnowsWhenItChangesNothing) {
  // An amend is empty only when no field is set at all. Setting broker to "" or only the entered
  // currency counts as a change.
  EXPECT_TRUE(TradeAmend{}.empty());
  EXPECT_FALSE(TradeAmend{.broker = ""}.empty());
  EXPECT_FALSE(TradeAmend{.enteredCurrency = "SEK"}.empty());
  // The builder still writes an empty amend, as "{}". validateRecord rejects that payload with "an
  // amend must change at least one field".
  EXPECT_EQ(tradeAmend(kEntity, {}).payload.dump(), "{}");
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
