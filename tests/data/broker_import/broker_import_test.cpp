// The import into a real record log: trade ids derived from the rows, so importing again or an
// overlapping export adds only what is new; portfolios per account or one by name; positions at
// the hand-computed average costs; rows the log would refuse reported one by one.

#include <gtest/gtest.h>

#include <set>

#include "data/broker_import/broker_import.h"
#include "data/storage/clock.h"
#include "domain/ledger_math.h"
#include "domain/record_builders.h"
#include "tests/data/broker_import/samples.h"
#include "tests/support/test_device.h"

namespace vantory::broker {
namespace VANTORY_TEST_FILE_ID {

const QDateTime kNow = QDateTime::fromString(u"2025-10-01T12:00:00Z"_qs, Qt::ISODate);

Instrument listed(const char* ticker, const char* currency) {
  Instrument i;
  i.ticker = ticker;
  i.symbol = ticker;
  i.name = ticker;
  i.currency = currency;
  return i;
}

// The instruments a user would have confirmed for the sample files; the unknown ISIN stays open.
std::map<QString, Instrument> confirmed() {
  return {{u"isin:SE0000115446"_qs, listed("VOLV-B.ST", "SEK")},
          {u"isin:SE0000667891"_qs, listed("SAND.ST", "SEK")},
          {u"isin:SE0012673267"_qs, listed("EVO.ST", "SEK")},
          {u"isin:US0378331005"_qs, listed("AAPL", "USD")}};
}

ImportPlan planFor(const QByteArray& file) {
  auto read = readCsv(file);
  const CsvTable table = std::get<CsvTable>(std::move(read));
  const PresetMatch match = *detectPreset(table.header);
  TradeReading r = readTrades(table, match.map, match.preset->words);
  ImportPlan plan;
  plan.broker = match.preset->displayName;
  plan.trades = std::move(r.trades);
  plan.skippedByType = std::move(r.skippedByType);
  plan.problems = std::move(r.problems);
  plan.instruments = confirmed();
  return plan;
}

QStringList avanzaLines(std::initializer_list<int> lines) {
  const QStringList all = testing::avanzaLines();
  QStringList out{all.front()};
  for (const int line : lines) out << all.at(line - 1);
  return out;
}

class BrokerImportTest : public ::testing::Test {
 protected:
  ImportSummary import(const ImportPlan& plan, bool dryRun = false) {
    return importTrades(*device_.records, plan, dryRun, clock_.instant());
  }
  const AccountState& state() { return device_.records->state(); }
  std::string portfolioNamed(const std::string& name) {
    for (const auto& p : state().portfolios()) {
      if (p.value.name == name && !p.value.deleted) return p.key();
    }
    return {};
  }
  std::size_t liveTrades() {
    std::size_t n = 0;
    for (const auto& t : state().trades()) n += t.value.voided ? 0 : 1;
    return n;
  }

  FixedClock clock_{kNow};
  testing::TestDevice device_{clock_};
};

TEST_F(BrokerImportTest, ImportsTheBuysAndSellsAtHandComputedAverageCosts) {
  const ImportSummary s = import(planFor(testing::avanzaFile()));
  EXPECT_EQ(s.added, 4);
  EXPECT_EQ(s.alreadyHere, 0);
  EXPECT_EQ(s.skippedByType,
            (std::vector<std::pair<QString, int>>{{u"Utdelning"_qs, 1}, {u"Insättning"_qs, 2}}));
  ASSERT_EQ(s.unresolved.size(), 1u);
  EXPECT_EQ(s.unresolved[0].lines, std::vector<int>{7});
  EXPECT_TRUE(s.unresolved[0].label.contains(u"SE0099999999"_qs));
  ASSERT_EQ(s.problems.size(), 1u);
  EXPECT_EQ(s.problems[0].line, 8);
  EXPECT_TRUE(s.refusedAny());
  EXPECT_EQ(s.createdPortfolios, (std::vector<QString>{u"ISK 1234"_qs, u"Depå 5678"_qs}));

  // Average cost with the brokerage in it: Volvo (100 × 250.50 + 19) / 100; the sale of 40 at
  // 270 less 19 realises 40 × (269.525 − 250.69).
  const auto all = positions(state());
  const auto* isk = all.find(portfolioNamed("ISK 1234"));
  ASSERT_NE(isk, nullptr);
  const Position* volvo = isk->find("VOLV-B.ST");
  ASSERT_NE(volvo, nullptr);
  EXPECT_NEAR(volvo->shares, 60, 1e-9);
  EXPECT_NEAR(*volvo->avgCost, 250.69, 1e-9);
  EXPECT_NEAR(volvo->realizedGain, 40 * (269.525 - 250.69), 1e-6);
  EXPECT_NEAR(isk->find("SAND.ST")->costBasis, 1000 * 200.10 + 69, 1e-6);
  const auto* depot = all.find(portfolioNamed("Depå 5678"));
  ASSERT_NE(depot, nullptr);
  EXPECT_NEAR(depot->find("EVO.ST")->costBasis, 3 * 1045.50 + 1, 1e-6);

  // What a trade record holds: the instrument, the price in its currency, the broker, the time.
  for (const auto& t : state().trades()) {
    EXPECT_EQ(t.value.broker, "Avanza");
    EXPECT_EQ(t.value.nativeCurrency, "SEK");
    EXPECT_EQ(t.value.enteredCurrency, "SEK");
    EXPECT_EQ(t.value.priceSource, "typed");
    if (t.value.ticker == "VOLV-B.ST" && t.value.shares > 0) {
      EXPECT_EQ(t.value.tradeTime, "2025-03-03T11:00:00.000Z");
    }
  }
}

TEST_F(BrokerImportTest, ImportingAgainOrAnOverlappingExportAddsOnlyWhatIsNew) {
  // An export up to April, then one from June that repeats the sale and Sandvik.
  const ImportSummary first =
      import(planFor(testing::avanzaFile(TextEncoding::utf8, avanzaLines({2, 3, 6}))));
  EXPECT_EQ(first.added, 3);
  const ImportSummary again =
      import(planFor(testing::avanzaFile(TextEncoding::utf8, avanzaLines({2, 3, 6}))));
  EXPECT_EQ(again.added, 0);
  EXPECT_EQ(again.alreadyHere, 3);
  EXPECT_TRUE(again.createdPortfolios.empty());
  // The same rows in another encoding and order are the same trades.
  const ImportSummary overlap =
      import(planFor(testing::avanzaFile(TextEncoding::utf16le, avanzaLines({9, 6, 3, 4}))));
  EXPECT_EQ(overlap.added, 1);
  EXPECT_EQ(overlap.alreadyHere, 2);
  EXPECT_EQ(liveTrades(), 4u);
  EXPECT_EQ(state().portfolios().size(), 2u);
}

// Two fills of one order at one price are two trades, also when the export gives rows no ids; a
// later export holding both adds neither, one holding a third adds the third.
TEST_F(BrokerImportTest, RowsAlikeInEverythingAreSeparateTrades) {
  const QString fill = u"2025-05-05;ISK 1234;Köp;Volvo B;10;250,00;-2 500,00;0;SEK;SE0000115446"_qs;
  const QStringList header{testing::avanzaLines().front()};
  EXPECT_EQ(import(planFor(testing::avanzaFile(TextEncoding::utf8, header + QStringList{fill, fill}))).added,
            2);
  const ImportSummary later =
      import(planFor(testing::avanzaFile(TextEncoding::utf8, header + QStringList{fill, fill, fill})));
  EXPECT_EQ(later.added, 1);
  EXPECT_EQ(later.alreadyHere, 2);
  EXPECT_NEAR(positions(state()).find(portfolioNamed("ISK 1234"))->find("VOLV-B.ST")->shares, 30, 1e-9);

  // Nordnet's rows carry their own ids.
  const ImportSummary nordnet = import(planFor(testing::nordnetFile()));
  EXPECT_EQ(nordnet.added, 4);
  EXPECT_EQ(import(planFor(testing::nordnetFile(TextEncoding::utf8))).alreadyHere, 4);
}

// Trades of one day without a time are walked in the order they happened, whichever way the file
// runs, so a buy and a sale of the same day never read as a sale of shares not yet bought. An export
// made during that day, before the sale, holds the buy under the same id.
TEST_F(BrokerImportTest, TradesOfOneDayKeepTheirOrderAndTheirIds) {
  const QString header = testing::avanzaLines().front();
  const QString before = u"2025-05-05;ISK;Köp;Volvo B;10;240,00;-2 400,00;0;SEK;SE0000115446"_qs;
  const QString buy = u"2025-05-06;ISK;Köp;Volvo B;10;250,00;-2 500,00;0;SEK;SE0000115446"_qs;
  const QString sale = u"2025-05-06;ISK;Sälj;Volvo B;-20;260,00;5 200,00;0;SEK;SE0000115446"_qs;
  const QString after = u"2025-05-07;ISK;Köp;Volvo B;5;255,00;-1 275,00;0;SEK;SE0000115446"_qs;
  struct Case {
    const char* name;
    QStringList rows;
  };
  for (const Case& c : {Case{"oldest first", {header, before, buy, sale, after}},
                        Case{"newest first, as Avanza writes it", {header, after, sale, buy, before}}}) {
    SCOPED_TRACE(c.name);
    testing::TestDevice device(clock_);
    const ImportSummary s = importTrades(
        *device.records, planFor(testing::avanzaFile(TextEncoding::utf8, c.rows)), false, clock_.instant());
    EXPECT_EQ(s.added, 4);
    const auto all = positions(device.records->state());
    const Position& volvo = *all.begin()->value.find("VOLV-B.ST");
    EXPECT_FALSE(volvo.oversold);
    EXPECT_NEAR(volvo.shares, 5, 1e-9);
    EXPECT_NEAR(volvo.realizedGain, 20 * 260.0 - (10 * 240.0 + 10 * 250.0), 1e-6);
  }

  // The same day exported twice: first with the buy alone, later with the sale too.
  EXPECT_EQ(import(planFor(testing::avanzaFile(TextEncoding::utf8, {header, buy, before}))).added, 2);
  const ImportSummary full =
      import(planFor(testing::avanzaFile(TextEncoding::utf8, {header, after, sale, buy, before})));
  EXPECT_EQ(full.added, 2);
  EXPECT_EQ(full.alreadyHere, 2);
  EXPECT_FALSE(positions(state()).begin()->value.find("VOLV-B.ST")->oversold);
}

TEST_F(BrokerImportTest, PortfoliosByAccountOrOneByNameAreFoundOrCreated) {
  const std::string existing = newId(clock_.instant());
  device_.records->append(portfolioCreate(existing, "ISK 1234"));
  const std::string gone = newId(clock_.instant());
  device_.records->append(portfolioCreate(gone, "Depå 5678"));
  device_.records->append(portfolioDelete(gone));

  const ImportSummary s = import(planFor(testing::avanzaFile()));
  EXPECT_EQ(s.createdPortfolios, std::vector<QString>{u"Depå 5678"_qs})
      << "a deleted portfolio is not reused";
  std::set<std::string> holders;
  for (const auto& t : state().trades()) holders.emplace(t.value.portfolioId);
  EXPECT_EQ(holders, (std::set<std::string>{existing, portfolioNamed("Depå 5678")}));
  EXPECT_NE(portfolioNamed("Depå 5678"), gone);

  // One named portfolio takes the trades of every account; trades already here stay where they are.
  ImportPlan nordnet = planFor(testing::nordnetFile());
  nordnet.portfolio = u"Mina aktier"_qs;
  const ImportSummary named = import(nordnet);
  EXPECT_EQ(named.createdPortfolios, std::vector<QString>{u"Mina aktier"_qs});
  const std::string mine = portfolioNamed("Mina aktier");
  std::size_t inMine = 0;
  for (const auto& t : state().trades()) inMine += t.value.portfolioId == mine ? 1 : 0;
  EXPECT_EQ(inMine, 4u);
}

TEST_F(BrokerImportTest, ADryRunSaysWhatItWouldDoAndWritesNothing) {
  const ImportPlan plan = planFor(testing::avanzaFile());
  const ImportSummary dry = import(plan, true);
  EXPECT_EQ(dry.added, 4);
  EXPECT_EQ(dry.createdPortfolios.size(), 2u);
  EXPECT_TRUE(state().trades().empty());
  EXPECT_TRUE(state().portfolios().empty());
  device_.reopen();
  EXPECT_TRUE(state().trades().empty());
  EXPECT_EQ(device_.records->pendingCount(), 0);
  const ImportSummary real = import(plan);
  EXPECT_EQ(real.added, dry.added);
  EXPECT_EQ(real.createdPortfolios, dry.createdPortfolios);
}

// The record log refuses a whole batch for one bad record; the import refuses that row alone.
TEST_F(BrokerImportTest, RowsTheLogWouldRefuseAreReportedAndTheRestImported) {
  const QStringList lines{
      testing::avanzaLines().front(),
      u"2025-05-05;ISK 1234;Köp;Volvo B;10;250,00;-2 500,00;0;SEK;SE0000115446"_qs,
      u"2099-01-02;ISK 1234;Köp;Volvo B;10;250,00;-2 500,00;0;SEK;SE0000115446"_qs,  // in the future
      u"2025-05-06;ISK 1234;Köp;Volvo B;10;25,00;-250,00;0;USD;SE0000115446"_qs,     // Volvo trades in SEK
      u"2025-05-07;ISK 1234;Köp;Sandvik;2000000000;1;-1;0;SEK;SE0000667891"_qs,      // beyond any record
  };
  const ImportSummary s = import(planFor(testing::avanzaFile(TextEncoding::utf8, lines)));
  EXPECT_EQ(s.added, 1);
  ASSERT_EQ(s.problems.size(), 3u);
  EXPECT_EQ(s.problems[0].line, 3);
  EXPECT_TRUE(s.problems[0].reason.contains(u"trade_time"_qs)) << s.problems[0].reason.toStdString();
  EXPECT_EQ(s.problems[1].line, 4);
  EXPECT_TRUE(s.problems[1].reason.contains(u"SEK"_qs)) << s.problems[1].reason.toStdString();
  EXPECT_EQ(s.problems[2].line, 5);
  EXPECT_EQ(liveTrades(), 1u);
}

// Importing again must not bring back a trade the user voided: its id is already in the state.
TEST_F(BrokerImportTest, AVoidedTradeStaysVoided) {
  const ImportPlan plan = planFor(testing::avanzaFile());
  import(plan);
  const std::string first = tradeIdFor(u"Avanza"_qs, plan.trades.front());
  ASSERT_TRUE(state().trades().contains(first));
  device_.records->append(tradeVoid(first));
  const ImportSummary again = import(plan);
  EXPECT_EQ(again.added, 0);
  EXPECT_TRUE(state().trades().find(first)->voided);
}

TEST_F(BrokerImportTest, ProgressCountsUpToTheWholePlan) {
  std::vector<std::size_t> done;
  const ImportPlan plan = planFor(testing::avanzaFile());
  importTrades(*device_.records, plan, false, clock_.instant(), [&](std::size_t n, std::size_t total) {
    EXPECT_EQ(total, plan.trades.size());
    done.push_back(n);
  });
  ASSERT_FALSE(done.empty());
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  EXPECT_EQ(done.back(), plan.trades.size());
}

TEST(TradeIds, EachPartOfTheRowsIdentityMakesAnotherId) {
  TradeRow base;
  base.account = u"ISK"_qs;
  base.time = u"2025-03-03T11:00:00.000Z"_qs;
  base.isin = u"SE0000115446"_qs;
  base.shares = 100;
  base.rawPrice = 250.5;
  base.price = 250.69;
  const std::string id = tradeIdFor(u"Avanza"_qs, base);
  EXPECT_TRUE(isUuid(id));
  EXPECT_EQ(id, tradeIdFor(u"Avanza"_qs, base));
  EXPECT_EQ(id, tradeIdFor(u"avanza"_qs, base)) << "the broker's name in any case";

  std::vector<std::pair<const char*, std::string>> others;
  others.emplace_back("broker", tradeIdFor(u"Nordnet"_qs, base));
  others.emplace_back("occurrence", tradeIdFor(u"Avanza"_qs, base, 1));
  const auto with = [&](const char* what, auto change) {
    TradeRow t = base;
    change(t);
    others.emplace_back(what, tradeIdFor(u"Avanza"_qs, t));
  };
  with("account", [](TradeRow& t) { t.account = u"KF"_qs; });
  with("time", [](TradeRow& t) { t.time = u"2025-03-04T11:00:00.000Z"_qs; });
  with("instrument", [](TradeRow& t) { t.isin = u"SE0000667891"_qs; });
  with("quantity", [](TradeRow& t) { t.shares = 101; });
  with("side", [](TradeRow& t) { t.shares = -100; });
  with("price", [](TradeRow& t) { t.rawPrice = 250.51; });
  with("row id", [](TradeRow& t) { t.rowId = u"9001"_qs; });
  std::set<std::string> seen{id};
  for (const auto& [what, other] : others) {
    EXPECT_TRUE(isUuid(other)) << what;
    EXPECT_TRUE(seen.insert(other).second) << what << " did not change the id";
  }
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::broker
