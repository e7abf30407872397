/*
 * Checks the ledger generator in several ways: every record passes validateRecord at the ledger's
 * own now, output depends only on the seed, and the mix of kinds, sales, tickers and currencies is
 * realistic. Every way of folding the records gives one state with no oversold position, and the
 * export file round-trips. The 6000-record ledger is built once, on first use, and shared through
 * a function-local static.
 */
#include "ledger_generator.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "domain/fold.h"
#include "domain/ledger_math.h"
#include "domain/portfolio.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// One generated ledger shared by the tests below; generating and validating is the slow part.
const GeneratedLedger& ledger() {
  static const GeneratedLedger l = generateLedger({.records = 6000, .seed = 11, .tickers = 120});
  return l;
}

TEST(LedgerGeneratorTest, EveryRecordValidates) {
  for (const std::uint64_t seed : {1, 2, 3}) {
    const auto small = generateLedger({.records = 1500, .seed = seed});
    for (const Json& r : small.records) {
      // validateRecord returns a message only for an invalid record, and the generated now is
      // passed as the current time.
      const auto message = validateRecord(r, small.now);
      ASSERT_FALSE(message) << *message << "\n" << r.dump();
    }
  }
  for (const Json& r : ledger().records) {
    const auto message = validateRecord(r, ledger().now);
    ASSERT_FALSE(message) << *message << "\n" << r.dump();
  }
}

TEST(LedgerGeneratorTest, IsDeterministicPerSeed) {
  const auto a = generateLedger({.records = 800, .seed = 5});
  const auto b = generateLedger({.records = 800, .seed = 5});
  const auto c = generateLedger({.records = 800, .seed = 6});
  ASSERT_EQ(a.records.size(), 800u);
  EXPECT_EQ(a.records, b.records);
  EXPECT_NE(a.records, c.records);
  // A count of 0 yields no records, and small counts are met exactly with the default seed.
  EXPECT_EQ(generateLedger({.records = 0}).records.size(), 0u);
  EXPECT_EQ(generateLedger({.records = 3}).records.size(), 3u);
}

TEST(LedgerGeneratorTest, LooksLikeARealLedger) {
  std::map<std::string, int> kinds;
  int sales = 0;
  std::set<std::string> tickers;
  std::set<std::string> currencies;
  for (const Json& r : ledger().records) {
    const std::string kind = r["kind"];
    ++kinds[kind];
    if (kind == "trade.add") {
      if (r["payload"]["shares"].get<double>() < 0) ++sales;
      tickers.insert(r["payload"]["ticker"].get<std::string>());
      currencies.insert(r["payload"]["native_currency"].get<std::string>());
    }
  }
  // The ledger must use as many distinct kinds as recordKinds() lists.
  EXPECT_EQ(kinds.size(), recordKinds().size());
  const int trades = kinds["trade.add"];
  // About 80% of records are trade.add, i.e. 4800 of 6000 give or take 180, and about a quarter of
  // those are sales.
  EXPECT_NEAR(trades / 6000.0, 0.8, 0.03);
  EXPECT_NEAR(static_cast<double>(sales) / trades, 0.25, 0.04);
  EXPECT_EQ(tickers.size(), 120u);
  EXPECT_GE(currencies.size(), 5u);
}

TEST(LedgerGeneratorTest, FoldsTheSameWayEveryTimeAndNeverOversells) {
  const auto& records = ledger().records;
  const AccountState once = fold(std::span<const Json>(records));
  const AccountState twice = fold(std::span<const Json>(records));
  const std::string text = once.toJson().dump();
  EXPECT_EQ(text, twice.toJson().dump());

  // Applying records one by one, and folding Rec values parsed from the same Json, must both give
  // the same dump as the Json fold.
  AccountState stepwise;
  for (const Json& r : records) stepwise.apply(r);
  EXPECT_EQ(text, stepwise.toJson().dump());

  std::vector<Rec> recs;
  for (const Json& r : records) recs.push_back(Rec::fromJson(r));
  EXPECT_EQ(text, fold(std::span<const Rec>(recs)).toJson().dump());

  // The late trade into the deleted side portfolio lands in the recovered one.
  EXPECT_TRUE(once.isLive(recoveredPortfolioId()));
  std::size_t hidden = 0;
  for (const auto& t : once.trades()) hidden += t.value.hidden ? 1 : 0;
  EXPECT_GT(hidden, 0u);

  for (const auto& p : positions(once)) {
    for (const auto& t : p.value) {
      EXPECT_FALSE(t.value.oversold) << p.key() << " " << t.key();
      // Shares may dip below zero only by rounding, at most a billionth.
      EXPECT_GE(t.value.shares, -1e-9);
    }
  }
}

TEST(LedgerGeneratorTest, WritesAnExportFile) {
  const auto small = generateLedger({.records = 50, .seed = 9});
  std::ostringstream out;
  writeExportFile(out, small);
  // The whole export is a single line, with no newline even at the end.
  EXPECT_EQ(out.str().find('\n'), std::string::npos);
  const Json back = Json::parse(out.str());
  EXPECT_EQ(back["format"], "vantory-records");
  EXPECT_EQ(back["version"], 1);
  EXPECT_EQ(back["exported_at"], isoUtc(small.now));
  EXPECT_EQ(std::vector<Json>(back["records"].begin(), back["records"].end()), small.records);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
