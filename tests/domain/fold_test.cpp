/*
 * Checks how ledger records fold into an AccountState: one record at a time with apply, whole logs
 * through fold from JSON envelopes or parsed Rec values, and records applied inside an
 * AccountState::Batch. Small builders wrap the ledger record constructors with rec. The tests then
 * read portfolios, trades, tracked tickers, alerts and reminders, the insertion-ordered map that
 * holds them, and the JSON form. A seeded random log churns portfolios and trades so that
 * whole-log folding and batching can be compared with record-by-record application, trade groups
 * included. The last checks cover the trade payload key matcher against a byte-wise lookup and the
 * per-trade texts.
 */
#include "domain/fold.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>

#include "domain/ordered_map.h"
#include "ledger_records.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::kMain;
using testing::kOther;
using testing::rec;
using testing::uuid;

// Wraps a portfolio creation into a record envelope so it can sit in a list of other records.
Json create(const std::string& id, const std::string& name) {
  return rec(portfolioCreate(id, name));
}

// Only id, portfolio, ticker and shares vary. Price is 100 SEK both native and entered, with a
// fixed time and the "typed" source. Negative shares give a sale, which the untrack test relies
// on.
Json buy(const std::string& id, const std::string& portfolio, const std::string& ticker, double shares) {
  return rec(tradeAdd(id, {.portfolioId = portfolio,
                           .ticker = ticker,
                           .shares = shares,
                           .priceNative = 100,
                           .nativeCurrency = "SEK",
                           .enteredPrice = 100,
                           .enteredCurrency = "SEK",
                           .tradeTime = "2025-05-02T09:00:00Z",
                           .priceSource = "typed"}));
}

// Goes through the span overload of fold, which is the whole-log path, not apply per record.
AccountState foldAll(const std::vector<Json>& records) {
  return fold(std::span<const Json>(records));
}

// ---- the insertion-ordered map ----

TEST(OrderedMapTest, KeepsFirstInsertionOrderAndMovesReinsertedKeysToTheEnd) {
  OrderedMap<int> m;
  m.insertOrAssign("b", 1);
  m.insertOrAssign("a", 2);
  m.insertOrAssign("c", 3);
  m.insertOrAssign("b", 4);  // keeps its place
  // erase reports true only when the key was present, so the second erase of "a" reports false.
  EXPECT_TRUE(m.erase("a"));
  EXPECT_FALSE(m.erase("a"));
  m["a"] = 5;  // comes back at the end
  std::vector<std::pair<std::string, int>> seen;
  for (const auto& e : m) seen.emplace_back(e.key(), e.value);
  // Reassigning "b" kept it first with its new value 4. "a" was erased and then inserted again, so
  // it comes last.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"b", 4}, {"c", 3}, {"a", 5}}));
  EXPECT_EQ(m.size(), 3u);
}

TEST(OrderedMapTest, AgreesWithAReferenceUnderRandomInsertsAndErases) {
  // Many erasures exercise the backward-shift deletion and the squeezing out of holes.
  std::mt19937 rng(7);
  OrderedMap<int> m;
  // A plain vector with linear search serves as the reference order. It is slow but needs no
  // hashing.
  std::vector<std::pair<std::string, int>> reference;  // insertion order
  for (int step = 0; step < 20000; ++step) {
    // 300 keys over 20000 steps make every key go through many inserts, erases and re-inserts.
    const std::string key = "k" + std::to_string(rng() % 300);
    auto it = std::find_if(reference.begin(), reference.end(), [&](const auto& p) { return p.first == key; });
    // About one step in three erases. The others insert a new key or assign to an existing one.
    if (rng() % 3 == 0) {
      EXPECT_EQ(m.erase(key), it != reference.end());
      if (it != reference.end()) reference.erase(it);
    } else {
      // Assigning to an existing key keeps its position, so the reference is updated in place and
      // only a new key is appended.
      m.insertOrAssign(key, step);
      if (it != reference.end()) {
        it->second = step;
      } else {
        reference.emplace_back(key, step);
      }
    }
  }
  // The map must match the reference in size, iteration order and values.
  ASSERT_EQ(m.size(), reference.size());
  std::size_t i = 0;
  for (const auto& e : m) {
    EXPECT_EQ(e.key(), reference[i].first);
    EXPECT_EQ(e.value, reference[i].second);
    ++i;
  }
  // Membership is checked for all 300 keys, so erased keys must also be reported absent.
  for (int k = 0; k < 300; ++k) {
    const std::string key = "k" + std::to_string(k);
    const bool present =
        std::any_of(reference.begin(), reference.end(), [&](const auto& p) { return p.first == key; });
    EXPECT_EQ(m.contains(key), present) << key;
  }
}

// ---- portfolios and the recovered portfolio ----

TEST(FoldTest, RenameAfterDeleteIsIgnored) {
  // Once the portfolio is deleted, the later rename and deduction-mode records leave it as it was.
  const auto s =
      foldAll({create(kMain, "First"), rec(portfolioDelete(kMain)), rec(portfolioRename(kMain, "Second")),
               rec(portfolioSetDeductionMode(kMain, "global"))});
  const Portfolio* p = s.portfolios().find(kMain);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->name, "First");
  EXPECT_TRUE(p->deleted);
  // "per_stock" is the mode from creation. The "global" set after the delete is not applied.
  EXPECT_EQ(p->deductionMode, "per_stock");
}

TEST(FoldTest, TradesIntoMissingOrDeletedPortfoliosGoToTheRecoveredPortfolio) {
  AccountState s;
  s.apply(create(kMain, "Main"));
  s.apply(rec(portfolioDelete(kMain)));
  // Three strays: one into the deleted kMain, one into kOther, which was never created, and one
  // addressed to the recovered id itself.
  s.apply(buy(uuid(10), kMain, "AAA", 5));
  s.apply(buy(uuid(11), kOther, "BBB", 5));  // never created
  s.apply(buy(uuid(12), recoveredPortfolioId(), "CCC", 5));

  // Only kMain, still listed as deleted, and the recovered portfolio, created on demand, are
  // present.
  EXPECT_EQ(s.portfolios().size(), 2u);
  const Portfolio* recovered = s.portfolios().find(recoveredPortfolioId());
  ASSERT_NE(recovered, nullptr);
  EXPECT_EQ(recovered->name, "Recovered trades");
  EXPECT_FALSE(recovered->deleted);
  for (int id : {10, 11, 12}) EXPECT_EQ(s.trades().find(uuid(id))->portfolioId, recoveredPortfolioId());

  // Deleting the recovered portfolio hides its trades; the next stray trade re-creates it in place.
  s.apply(rec(portfolioRename(recoveredPortfolioId(), "Strays")));
  // The mode is set to "global" so that the reset on re-creation can be seen below.
  s.apply(rec(portfolioSetDeductionMode(recoveredPortfolioId(), "global")));
  s.apply(rec(portfolioDelete(recoveredPortfolioId())));
  // A trade into the deleted kMain needs the recovered portfolio again, which was just deleted.
  s.apply(buy(uuid(13), kMain, "DDD", 1));
  recovered = s.portfolios().find(recoveredPortfolioId());
  // The re-created portfolio has the default name and mode, so the earlier rename and mode change
  // are gone.
  EXPECT_EQ(recovered->name, "Recovered trades");
  EXPECT_EQ(recovered->deductionMode, "per_stock");
  EXPECT_FALSE(recovered->deleted);
  // kMain stays first in portfolio order after the recovered portfolio is deleted and created
  // again.
  EXPECT_EQ(s.portfolios().begin()->key(), kMain);
  // Trades 10 to 12 stay hidden even though their portfolio is live again. Only trade 13, added
  // after the re-creation, is visible.
  for (int id : {10, 11, 12}) EXPECT_TRUE(s.trades().find(uuid(id))->hidden);
  EXPECT_FALSE(s.trades().find(uuid(13))->hidden);
}

// The portfolio a trade goes to is decided anew after every creation and deletion, also for a
// portfolio whose trades have gone to it before.
TEST(FoldTest, TheHoldingPortfolioFollowsCreationsAndDeletions) {
  // One record to apply, plus the number of the trade it adds and the portfolio that must then
  // hold that trade.
  struct Step {
    Json record;
    int trade = 0;                        // the number of the trade the record adds, if any
    const std::string* holder = nullptr;  // where that trade must be
  };
  // Bound by reference so that steps can point at it like the other ids.
  const std::string& recovered = recoveredPortfolioId();
  // kMain goes to the recovered portfolio only while it is deleted. Trade 15 re-creates the
  // recovered portfolio. Trade 17 goes there by name after it was deleted. Deleting kOther sends
  // trade 18 there too.
  const std::vector<Step> steps = {
      {create(kMain, "Main")},
      {buy(uuid(10), kMain, "AAA", 5), 10, &kMain},
      {buy(uuid(11), kMain, "AAA", 5), 11, &kMain},
      {rec(portfolioDelete(kMain))},
      {buy(uuid(12), kMain, "AAA", 5), 12, &recovered},
      {buy(uuid(13), kOther, "AAA", 5), 13, &recovered},
      {create(kMain, "Main again")},
      {buy(uuid(14), kMain, "AAA", 5), 14, &kMain},
      {buy(uuid(15), kOther, "BBB", 5), 15, &recovered},
      {rec(portfolioDelete(recovered))},
      {create(kOther, "Other")},
      {buy(uuid(16), kOther, "BBB", 5), 16, &kOther},
      {buy(uuid(17), recovered, "BBB", 5), 17, &recovered},
      {rec(portfolioDelete(kOther))},
      {buy(uuid(18), kOther, "BBB", 5), 18, &recovered},
  };
  AccountState s;
  for (const Step& step : steps) {
    s.apply(step.record);
    // Records that add no trade have nothing to check.
    if (step.trade == 0) continue;
    SCOPED_TRACE(step.trade);
    const Trade* t = s.trades().find(uuid(step.trade));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->portfolioId, *step.holder);
    // The interned portfolio and ticker keys must map back to the same texts the trade holds, and
    // the holder must be live.
    EXPECT_EQ(s.portfolioOfKey(t->portfolioKey), *step.holder);
    EXPECT_EQ(s.tickerOfKey(t->tickerKey), t->ticker);
    EXPECT_TRUE(s.isLive(*step.holder));
  }
  // Each trade sits in the group of its own portfolio and ticker.
  for (const TradeGroup& g : s.tradeGroups()) {
    for (const std::uint32_t place : g.trades) {
      // Group entries are places in the trades map, and at(place).value reaches the trade by
      // position.
      const Trade& t = s.trades().at(place).value;
      EXPECT_EQ(t.portfolioKey, g.portfolioKey);
      EXPECT_EQ(t.tickerKey, g.tickerKey);
    }
  }
}

TEST(FoldTest, DeletingAPortfolioHidesOnlyItsOwnTrades) {
  const auto s = foldAll({create(kMain, "Main"), create(kOther, "Other"), buy(uuid(10), kMain, "AAA", 5),
                          buy(uuid(11), kOther, "AAA", 5), rec(portfolioDelete(kMain)),
                          rec(tradeAmend(uuid(10), {.broker = "Nordnet"}))});
  // Deleting kMain hides trade 10.
  EXPECT_TRUE(s.trades().find(uuid(10))->hidden);
  EXPECT_EQ(s.trades().find(uuid(10))->broker, "Nordnet");  // a hidden trade can still be amended
  // The trade of the same ticker in kOther stays visible.
  EXPECT_FALSE(s.trades().find(uuid(11))->hidden);
}

// ---- trades ----

TEST(FoldTest, AmendAndVoidFollowTheTradesState) {
  AccountState s;
  s.apply(create(kMain, "Main"));
  s.apply(buy(uuid(10), kMain, "AAA", 5));
  // The amend sets only the fields it names and leaves the rest of the trade as added.
  s.apply(rec(tradeAmend(uuid(10), {.shares = 7, .priceNative = 101.5, .broker = "SEB"})));
  const Trade* t = s.trades().find(uuid(10));
  EXPECT_EQ(t->shares, 7);
  EXPECT_EQ(t->priceNative, 101.5);
  EXPECT_EQ(t->broker, "SEB");

  // After the void, a further amend is ignored, so shares stay 7.
  s.apply(rec(tradeVoid(uuid(10))));
  s.apply(rec(tradeAmend(uuid(10), {.shares = 9})));
  // A void and an amend of ids never added create no entries, so one trade remains.
  s.apply(rec(tradeVoid(uuid(99))));
  s.apply(rec(tradeAmend(uuid(98), {.shares = 9})));
  EXPECT_TRUE(t->voided);
  EXPECT_EQ(t->shares, 7);
  EXPECT_EQ(s.trades().size(), 1u);
}

TEST(FoldTest, ATradeAddedAgainIsReplacedInItsPlace) {
  AccountState s;
  s.apply(create(kMain, "Main"));
  s.apply(create(kOther, "Other"));
  Json first = buy(uuid(10), kMain, "AAA", 5);
  // The first add carries a broker, so the re-add can be shown to drop it.
  first["payload"]["broker"] = "Avanza";
  s.apply(first);
  s.apply(buy(uuid(11), kMain, "BBB", 1));
  s.apply(rec(tradeVoid(uuid(10))));
  // Re-adding id 10 into another portfolio and ticker replaces the whole trade. It keeps its first
  // place in the map, loses the broker the new payload lacks, and is no longer voided.
  s.apply(buy(uuid(10), kOther, "CCC", 2));
  EXPECT_EQ(s.trades().begin()->key(), uuid(10));
  const Trade* t = s.trades().find(uuid(10));
  EXPECT_EQ(t->portfolioId, kOther);
  EXPECT_EQ(t->ticker, "CCC");
  EXPECT_EQ(t->broker, "");
  EXPECT_FALSE(t->voided);
  // Hiding now follows the trade's new portfolio. Trade 11 in kMain is untouched.
  s.apply(rec(portfolioDelete(kOther)));
  EXPECT_TRUE(t->hidden);
  EXPECT_FALSE(s.trades().find(uuid(11))->hidden);
}

TEST(FoldTest, AnAmendWithNullKeepsNumbersAndClearsTheBroker) {
  AccountState s;
  s.apply(create(kMain, "Main"));
  Json add = buy(uuid(10), kMain, "AAA", 5);
  add["payload"]["broker"] = "Avanza";
  s.apply(add);
  // Null on a number or currency keeps the stored value, while null on the broker clears it to
  // empty.
  s.apply(rec("trade.amend", uuid(10),
              {{"shares", nullptr}, {"entered_currency", nullptr}, {"broker", nullptr}}));
  const Trade* t = s.trades().find(uuid(10));
  EXPECT_EQ(t->shares, 5);
  EXPECT_EQ(t->enteredCurrency, "SEK");
  EXPECT_EQ(t->broker, "");
}

TEST(FoldTest, BuysUntrackAndSalesDoNot) {
  AccountState s;
  s.apply(create(kMain, "Main"));
  // All three tickers start as untracked.
  for (const char* t : {"AAA", "BBB", "CCC"}) s.apply(rec(tickerUntrack(t)));
  // A buy of AAA removes it from untracked. The sale of BBB (negative shares) does not. Tracking
  // CCC removes CCC.
  s.apply(buy(uuid(10), kMain, "AAA", 5));
  s.apply(buy(uuid(11), kMain, "BBB", -5));
  s.apply(rec(tickerTrack({.ticker = "CCC", .currency = "USD"})));
  EXPECT_EQ(s.untracked().keys(), std::vector<std::string>{"BBB"});
}

// ---- tracked tickers, alerts ----

TEST(FoldTest, PinNeedsATrackedTickerAndTrackingAgainUnpins) {
  AccountState s;
  // Pinning a ticker that is not tracked is ignored and creates no tracked entry.
  s.apply(rec(tickerPin("AAA", true)));
  EXPECT_TRUE(s.tracked().empty());
  s.apply(rec(tickerTrack({.ticker = "AAA", .currency = "USD", .name = "Acme", .alertOnMoves = true})));
  s.apply(rec(tickerPin("AAA", true)));
  EXPECT_TRUE(s.tracked().find("AAA")->pinned);
  // Tracking again replaces the entry with the new payload. The pin, name and move alerts set
  // before are all reset.
  s.apply(rec(tickerTrack({.ticker = "AAA", .currency = "USD"})));
  const TrackedTicker* t = s.tracked().find("AAA");
  EXPECT_FALSE(t->pinned);
  EXPECT_EQ(t->name, "");
  EXPECT_FALSE(t->alertOnMoves);
}

TEST(FoldTest, FiringDisarmsOnceAlertsAndANewSetClearsTheFiring) {
  struct Case {
    const char* repeat;
    bool armedAfter;
  };
  // "once" alerts are disarmed by firing, while "every" alerts stay armed.
  for (const Case c : {Case{"once", false}, Case{"every", true}}) {
    SCOPED_TRACE(c.repeat);
    const std::string id = uuid(50);
    const Json set = rec(alertSet(
        id, {.ticker = "AAA", .condition = "above", .price = 10, .currency = "USD", .repeat = c.repeat}));
    AccountState s;
    s.apply(set);
    s.apply(rec(alertFired(id, "2025-06-01T09:00:00.000Z", 11)));
    const Alert* a = s.alerts().find(id);
    EXPECT_EQ(a->armed, c.armedAfter);
    EXPECT_EQ(a->firedAt, "2025-06-01T09:00:00.000Z");
    // Applying the same set record again clears the firing time and re-arms the alert.
    s.apply(set);
    EXPECT_EQ(s.alerts().find(id)->firedAt, std::nullopt);
    EXPECT_TRUE(s.alerts().find(id)->armed);
  }
  AccountState s;
  // A firing for an alert that was never set creates nothing.
  s.apply(rec(alertFired(uuid(51), "2025-06-01T09:00:00.000Z", 11)));
  EXPECT_TRUE(s.alerts().empty());
}

// ---- the JSON form ----

TEST(FoldTest, JsonFormRepeatsPayloadsWithTheirKeyOrderAndNumberForms) {
  AccountState s;
  s.apply(create(kMain, "Main"));
  // Keys deliberately out of model order; whole and fractional numbers; no broker.
  s.apply(rec("trade.add", uuid(10),
              {{"ticker", "AAA"},
               {"shares", 10},
               {"portfolio_id", kMain},
               {"price_native", 12.5},
               {"native_currency", "USD"},
               {"entered_price", 125.0},
               {"entered_currency", "SEK"},
               {"trade_time", "2025-05-02T09:00:00+02:00"},
               {"price_source", "market"}}));
  s.apply(rec("deduction.set", deductionEntity(kMain, std::nullopt, "tax"),
              {{"pool", "tax"}, {"portfolio_id", kMain}, {"pct", 30}, {"ticker", nullptr}, {"fixed", 0.0}}));
  s.apply(
      rec("setting.set", settingEntity("notify_insights"), {{"key", "notify_insights"}, {"value", false}}));
  s.apply(rec("setting.set", settingEntity("reference_currency"),
              {{"key", "reference_currency"}, {"value", "USD"}}));
  // The alert gives only some fields. The JSON form appends armed true, fired_at null and repeat
  // "once" after the payload keys.
  s.apply(rec("alert.set", uuid(50),
              {{"min_interval_minutes", 90.0},
               {"ticker", "AAA"},
               {"condition", "below"},
               {"price", 9.5},
               {"currency", "USD"}}));
  // Without min_interval_minutes this alert gets 1440 appended as the last key. Its own armed
  // false is kept.
  s.apply(
      rec("alert.set", uuid(51),
          {{"ticker", "BBB"}, {"condition", "above"}, {"price", 20}, {"currency", "USD"}, {"armed", false}}));
  s.apply(rec("reminder.set", uuid(60), {{"due_time", "2025-07-01T08:00:00.000Z"}, {"text", "Rebalance"}}));
  s.apply(rec("ticker.track", tickerEntity("AAA"),
              {{"ticker", "AAA"}, {"currency", "USD"}, {"exchange", "NMS"}}));

  // Trades repeat their payload order and then gain broker, voided and hidden. Numbers keep their
  // form: 10 stays 10, 125.0 and 0.0 keep the fraction. Settings are flattened to key and value.
  const std::string expected =
      R"({"portfolios":{")" + kMain +
      R"(":{"name":"Main","deleted":false,"deduction_mode":"per_stock"}},)"
      R"("trades":{")" +
      uuid(10) + R"(":{"ticker":"AAA","shares":10,"portfolio_id":")" + kMain +
      R"(","price_native":12.5,"native_currency":"USD","entered_price":125.0,"entered_currency":"SEK",)"
      R"("trade_time":"2025-05-02T09:00:00+02:00","price_source":"market","broker":"","voided":false,"hidden":false}},)"
      R"("tracked":{"AAA":{"name":"","currency":"USD","exchange":"NMS","alert_on_moves":false,"pinned":false}},)"
      R"("deductions":{")" +
      deductionEntity(kMain, std::nullopt, "tax") + R"(":{"pool":"tax","portfolio_id":")" + kMain +
      R"(","pct":30,"ticker":null,"fixed":0.0}},)"
      R"("settings":{"notify_insights":false,"reference_currency":"USD"},)"
      R"("alerts":{")" +
      uuid(50) +
      R"(":{"min_interval_minutes":90.0,"ticker":"AAA","condition":"below","price":9.5,"currency":"USD",)"
      R"("armed":true,"fired_at":null,"repeat":"once"},")" +
      uuid(51) +
      R"(":{"ticker":"BBB","condition":"above","price":20,"currency":"USD","armed":false,"fired_at":null,)"
      R"("repeat":"once","min_interval_minutes":1440}},)"
      R"("reminders":{")" +
      uuid(60) + R"(":{"due_time":"2025-07-01T08:00:00.000Z","text":"Rebalance"}}})";
  // The dump is compared as text, so key order and number spelling both count.
  EXPECT_EQ(s.toJson().dump(), expected);
}

TEST(FoldTest, ClearedEntriesComeBackAtTheEndAndResetKeepsThePlace) {
  AccountState s;
  // Three reminders, 60, 61 and 62, inserted in that order.
  for (int i : {60, 61, 62})
    s.apply(rec(reminderSet(uuid(i), {.text = "r" + std::to_string(i), .dueTime = "2025-07-01T08:00:00Z"})));
  // Clearing reminder 60 removes it, so the set that follows appends it at the end.
  s.apply(rec(reminderClear(uuid(60))));
  s.apply(rec(reminderSet(uuid(60), {.text = "again", .dueTime = "2025-07-01T08:00:00Z"})));
  // Setting 61 again replaces its text and repeat and keeps its place.
  s.apply(
      rec(reminderSet(uuid(61), {.text = "changed", .dueTime = "2025-07-01T08:00:00Z", .repeat = "daily"})));
  std::vector<std::string> order;
  for (const auto& e : s.reminders()) order.push_back(e.value.text);
  EXPECT_EQ(order, (std::vector<std::string>{"changed", "r62", "again"}));
  EXPECT_EQ(s.reminders().find(uuid(61))->repeat, "daily");
}

TEST(FoldTest, RecordsAndEnvelopesFoldAlike) {
  const std::vector<Json> log = {create(kMain, "Main"),
                                 buy(uuid(10), kMain, "AAA", 5),
                                 buy(uuid(11), kMain, "AAA", -2),
                                 rec(tradeVoid(uuid(11))),
                                 rec(portfolioRename(kMain, "Renamed")),
                                 rec("unknown.kind", kMain, {{"x", 1}})};
  std::vector<Rec> recs;
  // Each envelope is parsed into a Rec, so the Rec span overload of fold gets the same log.
  for (const Json& j : log) recs.push_back(Rec::fromJson(j));
  EXPECT_EQ(fold(std::span<const Rec>(recs)).toJson().dump(), foldAll(log).toJson().dump());
}

// Trade payload keys are matched by their size and words; every key must be told as a byte-wise
// comparison tells it: each name, each name with one byte changed, cut short or made longer, also
// when tried first as the expected next field.
TEST(FoldTest, TradeKeysMatchAsByteWiseComparisonDoes) {
  // Keys that match no name: empty, very short, a name with a suffix, and one longer than 16
  // bytes.
  std::vector<std::string> keys = {"", "x", "ab", "abc", "sharesx", "a_key_longer_than_sixteen_bytes"};
  for (const std::string_view name : Trade::kFieldNames) {
    const std::string n(name);
    keys.push_back(n);
    // Each name is also tried one byte longer and one byte shorter.
    keys.push_back(n + "_");
    keys.push_back(n.substr(0, n.size() - 1));
    for (std::size_t i = 0; i < n.size(); ++i) {
      std::string changed = n;
      // XOR with 0x20 flips the case of an ASCII letter, so each variant differs from the name in
      // exactly one byte.
      changed[i] = static_cast<char>(changed[i] ^ 0x20);
      keys.push_back(changed);
    }
  }
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    // fieldIndex is the byte-wise reference lookup over the same names.
    const int expected = fieldIndex(Trade::kFieldNames, key);
    EXPECT_EQ(kTradeFieldKeys.index(key), expected);
    // Every field is given as the first guess, and so is one index past the end.
    for (int next = 0; next <= static_cast<int>(Trade::kFieldNames.size()); ++next) {
      int tried = next;
      ASSERT_EQ(kTradeFieldKeys.index(key, tried), expected) << "tried " << next << " first";
      // After each lookup the hint must sit one past the returned index, whatever was tried first.
      ASSERT_EQ(tried, expected + 1);
    }
  }
}

// ---- a whole log at once ----

// A log of the changes trade groups must follow: portfolios deleted and created again, trades added
// again under their id into another portfolio or ticker, voids, amends and trades that stray into
// the recovered portfolio. Few ids and texts, so that replacements and repeats are common.
std::vector<Json> churningLog(unsigned seed, std::size_t records) {
  std::mt19937 rng(seed);
  // next returns a value below the given bound, and pick returns a random element of a list.
  const auto next = [&rng](unsigned below) { return static_cast<unsigned>(rng() % below); };
  const auto pick = [&rng](const auto& options) { return options[rng() % options.size()]; };
  // uuid(3) exists only once a random "Again" creation names it. The recovered id can be created
  // and deleted like the rest.
  const std::vector<std::string> portfolios = {kMain, kOther, uuid(3), recoveredPortfolioId()};
  // One ticker is longer than 16 bytes.
  const std::vector<std::string> tickers = {"AAA", "BBB", "VOLV-B.ST", "ERIC-B.ST",
                                            "A-TICKER-LONGER-THAN-16"};
  const std::vector<std::string> currencies = {"SEK", "USD", "EUR", "NOK"};
  // nullopt leaves the broker key out, while the empty string gives it as empty.
  const std::vector<std::optional<std::string>> brokers = {std::nullopt, "Avanza", "Nordnet",
                                                           "Interactive Brokers", ""};
  std::vector<Json> log = {create(kMain, "Main"), create(kOther, "Other")};
  while (log.size() < records) {
    // Splits the records into 60% adds, 10% amends, 8% voids, 10% creations and 12% deletions.
    const unsigned r = rng() % 100;
    // Only 40 trade ids, so adds often replace a trade already listed.
    const std::string trade = uuid(100 + static_cast<int>(rng() % 40));
    if (r < 60) {
      char time[32];
      // Times are whole seconds or carry ".250", so a trade time can differ from the one before in
      // form alone.
      std::snprintf(time, sizeof time, "2025-%02u-%02uT%02u:%02u:00%sZ", 1 + next(12), 1 + next(28), next(24),
                    next(60), next(2) ? ".250" : "");
      const std::string native = pick(currencies);
      log.push_back(rec(tradeAdd(trade, {.portfolioId = pick(portfolios),
                                         .ticker = pick(tickers),
                                         .shares = static_cast<int>(rng() % 50) - 10,
                                         .priceNative = 10.5 + rng() % 90,
                                         .nativeCurrency = native,
                                         .enteredPrice = 11.25 + rng() % 90,
                                         .enteredCurrency = rng() % 3 ? native : "SEK",
                                         .tradeTime = time,
                                         .priceSource = rng() % 2 ? "market" : "typed",
                                         .broker = pick(brokers)})));
    } else if (r < 70) {
      log.push_back(
          rec(tradeAmend(trade, {.shares = static_cast<int>(rng() % 9) + 1, .broker = pick(brokers)})));
    } else if (r < 78) {
      log.push_back(rec(tradeVoid(trade)));
    } else if (r < 88) {
      log.push_back(create(pick(portfolios), "Again"));
    } else {
      log.push_back(rec(portfolioDelete(pick(portfolios))));
    }
  }
  return log;
}

// The groups as one list per group and one per portfolio, for comparing two states.
std::string groupsText(const AccountState& s) {
  std::string out;
  for (const TradeGroup& g : s.tradeGroups()) {
    // One line per group in group order: portfolio/ticker, then the places of its trades.
    out += s.portfolioOfKey(g.portfolioKey) + "/" + s.tickerOfKey(g.tickerKey) + ":";
    for (const std::uint32_t place : g.trades) out += " " + std::to_string(place);
    out += "\n";
  }
  // Then one line per portfolio key, listing its group indices, so both views of the grouping are
  // compared.
  for (std::uint32_t p = 0; p < s.portfolioKeyCount(); ++p) {
    out += s.portfolioOfKey(p) + " has";
    for (const std::uint32_t g : s.groupsOfPortfolio(p)) out += " " + std::to_string(g);
    out += "\n";
  }
  return out;
}

// Folding a whole log fills the groups in one pass at the end; the result must be what applying the
// records one at a time gives: the same state, the same groups in the same order with the same
// trades, each group at a version no other group has.
TEST(FoldTest, AWholeLogFoldsAsRecordsAppliedOneAtATime) {
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    const std::vector<Json> log = churningLog(seed, 400);
    AccountState single;
    for (const Json& r : log) single.apply(r);
    std::vector<Rec> recs;
    for (const Json& j : log) recs.push_back(Rec::fromJson(j));

    // Also a batch opened on a state that already holds listed trades, some of which the batch
    // replaces, voids and hides.
    AccountState halves;
    // The first half is applied singly, so the batch opens on trades that are already grouped.
    for (std::size_t i = 0; i < log.size() / 2; ++i) halves.apply(log[i]);
    {
      // The batch lives only for this block, and the second half is applied while it is open.
      AccountState::Batch batch(halves);
      for (std::size_t i = log.size() / 2; i < log.size(); ++i) halves.apply(log[i]);
    }

    const std::string expected = single.toJson().dump();
    const std::string expectedGroups = groupsText(single);
    // Makes sure the random log produced enough groups for the comparison to mean something.
    ASSERT_GT(single.tradeGroups().size(), 10u);
    const AccountState envelopes = foldAll(log);
    const AccountState records = fold(std::span<const Rec>(recs));
    for (const AccountState* s : std::initializer_list<const AccountState*>{&halves, &envelopes, &records}) {
      EXPECT_EQ(s->toJson().dump(), expected);
      EXPECT_EQ(groupsText(*s), expectedGroups);
      // Versions must be distinct per group and never 0.
      std::set<std::uint64_t> versions;
      for (const TradeGroup& g : s->tradeGroups()) versions.insert(g.version);
      EXPECT_EQ(versions.size(), s->tradeGroups().size());
      EXPECT_FALSE(versions.contains(0));
    }
  }
}

// A trade's texts are kept once per state however often trades repeat them; each trade must still
// hold its own record's texts, also where consecutive trades differ in one of them only.
TEST(FoldTest, RepeatedTradeTextsStayEachTradesOwn) {
  const std::vector<Json> log = churningLog(5, 600);
  const AccountState s = foldAll(log);
  // Maps each trade id to the payload of its latest add.
  std::map<std::string, const Json*> lastAdd;
  for (const Json& r : log) {
    if (r["kind"] == "trade.add") lastAdd[r["entity_id"]] = &r["payload"];
    if (r["kind"] == "trade.amend")
      lastAdd.erase(r["entity_id"].get<std::string>());  // may change the broker
  }
  // Enough trades must survive without an amend for the check to mean something.
  ASSERT_GT(lastAdd.size(), 5u);
  for (const auto& [id, payload] : lastAdd) {
    SCOPED_TRACE(id);
    const Trade* t = s.trades().find(id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ticker, (*payload)["ticker"]);
    EXPECT_EQ(t->nativeCurrency, (*payload)["native_currency"]);
    EXPECT_EQ(t->enteredCurrency, (*payload)["entered_currency"]);
    EXPECT_EQ(t->priceSource, (*payload)["price_source"]);
    EXPECT_EQ(t->tradeTime, (*payload)["trade_time"]);
    // A missing broker key reads as empty, the same as the trade's own empty broker.
    EXPECT_EQ(t->broker, payload->value("broker", ""));
  }
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
