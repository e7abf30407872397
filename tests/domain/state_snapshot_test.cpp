#include "domain/state_snapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "domain/portfolio.h"
#include "ledger_generator.h"
#include "ledger_records.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::kMain;
using testing::rec;
using testing::uuid;

AccountState foldAll(const std::vector<Json>& records) {
  return fold(std::span<const Json>(records));
}

// Payloads no program writes but a log may hold: keys out of order, nulls, whole and fractional
// numbers, a setting of each type, a pinned and an untracked ticker, a fired alert, a recovered
// portfolio and a deleted one.
std::vector<Json> oddLog() {
  return {
      rec(portfolioCreate(kMain, "Main")),
      rec("trade.add", uuid(10),
          {{"ticker", "AAA"},
           {"portfolio_id", kMain},
           {"shares", 10},
           {"price_native", 12.5},
           {"native_currency", "USD"},
           {"entered_price", 125},
           {"entered_currency", "SEK"},
           {"trade_time", "2025-05-02T09:00:00+02:00"},
           {"price_source", "typed"},
           {"broker", nullptr}}),
      rec("trade.add", uuid(11),
          {{"portfolio_id", uuid(99)},
           {"ticker", "BBB"},
           {"shares", -2.5},
           {"price_native", 3},
           {"native_currency", "SEK"},
           {"trade_time", "2025-05-01T09:00:00.123456Z"}}),
      rec("trade.amend", uuid(10), {{"broker", "Nordnet"}, {"shares", 12.0}}),
      rec(tradeVoid(uuid(11))),
      rec("deduction.set", uuid(20),
          {{"pool", "tax"}, {"portfolio_id", kMain}, {"pct", 30}, {"ticker", nullptr}}),
      rec("setting.set", uuid(21), {{"key", "reference_currency"}, {"value", "USD"}}),
      rec("setting.set", uuid(22), {{"key", "hide_small"}, {"value", true}}),
      rec("ticker.track", uuid(23), {{"ticker", "CCC"}, {"currency", "EUR"}, {"alert_on_moves", true}}),
      rec("ticker.pin", uuid(24), {{"ticker", "CCC"}, {"pinned", true}}),
      rec("ticker.untrack", uuid(25), {{"ticker", "DDD"}}),
      rec("alert.set", uuid(26),
          {{"ticker", "AAA"},
           {"condition", "above"},
           {"price", 20.5},
           {"currency", "USD"},
           {"repeat", "every"}}),
      rec("alert.fired", uuid(26), {{"fired_at", "2025-05-03T10:00:00.000Z"}, {"price", 21}}),
      rec("reminder.set", uuid(27),
          {{"due_time", "2025-07-01T08:00:00Z"}, {"text", "Rebalance"}, {"repeat", nullptr}}),
      rec(portfolioCreate(uuid(3), "Gone")),
      rec(portfolioDelete(uuid(3))),
  };
}

std::vector<std::vector<Json>> logs() {
  std::vector<std::vector<Json>> out{oddLog(), {}};
  for (const std::uint64_t seed : {1u, 2u, 3u}) {
    out.push_back(generateLedger({.records = 1500, .seed = seed, .tickers = 40}).records);
  }
  return out;
}

TEST(StateSnapshotTest, ReadsBackTheSameStateForGeneratedAndOddLogs) {
  for (const auto& log : logs()) {
    const AccountState state = foldAll(log);
    const std::string bytes = StateSnapshot::encode(state, "key-1");
    const auto back = StateSnapshot::decode(bytes, "key-1");
    ASSERT_TRUE(back) << log.size() << " records";
    EXPECT_EQ(back->toJson().dump(), state.toJson().dump());
    // What is not in the JSON form survives too: the keys of portfolios and tickers, the untracked set.
    EXPECT_EQ(back->untracked().keys(), state.untracked().keys());
    ASSERT_EQ(back->portfolioKeyCount(), state.portfolioKeyCount());
    ASSERT_EQ(back->tickerKeyCount(), state.tickerKeyCount());
    for (std::uint32_t k = 0; k < state.tickerKeyCount(); ++k)
      EXPECT_EQ(back->tickerOfKey(k), state.tickerOfKey(k));
    for (std::uint32_t k = 0; k < state.portfolioKeyCount(); ++k)
      EXPECT_EQ(back->portfolioOfKey(k), state.portfolioOfKey(k));
  }
}

TEST(StateSnapshotTest, ARestoredStateGoesOnLikeTheFoldedOne) {
  // Records applied after restoring (including a replacement of a restored trade and the deletion
  // of a portfolio with restored trades) give the same state and figures as folding everything.
  const auto log = generateLedger({.records = 2000, .seed = 5, .tickers = 30}).records;
  const std::size_t half = log.size() / 2;
  const AccountState first = fold(std::span<const Json>(log.data(), half));
  AccountState restored = *StateSnapshot::decode(StateSnapshot::encode(first, "k"), "k");
  AccountState folded = first;
  for (std::size_t i = half; i < log.size(); ++i) {
    restored.apply(log[i]);
    folded.apply(log[i]);
  }
  EXPECT_EQ(restored.toJson().dump(), folded.toJson().dump());
  const FxRate fx = [](std::string_view from, std::string_view to) { return from == to ? 1.0 : 10.0; };
  for (const auto& p : folded.portfolios()) {
    const PortfolioFigures a = computePortfolio(restored, p.key(), fx, {}, "SEK");
    const PortfolioFigures b = computePortfolio(folded, p.key(), fx, {}, "SEK");
    ASSERT_EQ(a.holdings.size(), b.holdings.size());
    EXPECT_EQ(a.value(), b.value());
    EXPECT_EQ(a.realized(), b.realized());
    for (std::size_t h = 0; h < a.holdings.size(); ++h) EXPECT_EQ(a.holdings[h].ticker, b.holdings[h].ticker);
  }
}

TEST(StateSnapshotTest, RefusesAnotherKeyAndEveryDamagedOrOtherVersionCopy) {
  const AccountState state = foldAll(oddLog());
  const std::string good = StateSnapshot::encode(state, "device=a;pos=9");
  ASSERT_TRUE(StateSnapshot::decode(good, "device=a;pos=9"));

  struct Case {
    const char* name;
    std::string bytes;
    std::string key = "device=a;pos=9";
  };
  std::vector<Case> cases{
      {"another log's key", good, "device=a;pos=10"},
      {"empty", ""},
      {"header only", good.substr(0, 32)},
      {"last byte missing", good.substr(0, good.size() - 1)},
      {"half", good.substr(0, good.size() / 2)},
      {"a byte too many", good + "x"},
      {"not a snapshot", std::string(good.size(), 'x')},
  };
  std::string older = good;
  const std::uint32_t version = StateSnapshot::kFormatVersion - 1;
  std::memcpy(older.data() + 8, &version, sizeof version);
  cases.push_back({"older format version", older});
  // A flipped bit anywhere: in the header, in the key, early and late in the payload.
  for (const std::size_t at : {std::size_t{0}, std::size_t{13}, std::size_t{20}, std::size_t{33},
                               std::size_t{45}, good.size() / 2, good.size() - 1}) {
    std::string flipped = good;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
    cases.push_back({"flipped byte", flipped});
  }
  for (const Case& c : cases) {
    EXPECT_FALSE(StateSnapshot::decode(c.bytes, c.key)) << c.name;
  }
}

TEST(StateSnapshotTest, APayloadThatIsNotAStateReadsAsNothing) {
  // Past the checksum (a forged or unlucky file), the reader still never reads outside the bytes,
  // never takes a count at its word and never returns a half state.
  const std::string good = StateSnapshot::encode(foldAll(oddLog()), "k");
  const std::string payload(StateSnapshot::open(good).value().payload);
  ASSERT_TRUE(StateSnapshot::read(payload));
  for (std::size_t n = 0; n < payload.size(); n += 7)
    EXPECT_FALSE(StateSnapshot::read(payload.substr(0, n))) << n;
  // Random bytes changed: either refused or read as some whole state; never a crash or a read past
  // the end (the sanitizer build checks the latter).
  std::mt19937 rng(3);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes = payload;
    bytes[rng() % bytes.size()] = static_cast<char>(rng());
    if (const auto s = StateSnapshot::read(bytes)) static_cast<void>(s->toJson());
  }
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
