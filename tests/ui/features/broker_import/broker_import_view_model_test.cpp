// The broker import's view model over a real database file and the quote-standin: files made here,
// read from disk, their instruments looked up through the market data service, and the trades
// written to the record log.

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "data/repositories/record_repository.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/features/log_trade/log_trade_env.h"
#include "tests/ui/features/log_trade/trade_fixture.h"
#include "ui/features/broker_import/view_models/broker_import_view_model.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using broker::Column;
using broker::Resolution;
using testing::get;
using testing::sharedStandin;
using testing::TradeLedger;
using Step = BrokerImportStep;

// An Avanza export as the broker writes it: semicolons, decimal commas, a dividend between trades.
const char* kAvanza =
    "Datum;Konto;Typ av transaktion;Värdepapper/beskrivning;Antal;Kurs;Belopp;Courtage;Valuta;ISIN\n"
    "2024-02-01;ISK;Köp;Volvo B;10;250,50;-2 514,00;9,00;SEK;SE0000115446\n"
    "2024-02-05;ISK;Utdelning;Volvo B;10;7,00;70,00;0;SEK;SE0000115446\n"
    "2024-02-07;ISK;Sälj;Volvo B;-4;260,00;1 031,00;9,00;SEK;SE0000115446\n";

// A file no preset knows: English headers, commas, symbols instead of ISINs.
const char* kOwnHeader = "When,Action,Ticker,Qty,Price,Ccy,Commission\n";

// Each test gets a fresh ledger, but the standin is shared across tests. TearDown therefore clears
// standin faults, so the 503 on search set by one test does not reach the next.
class BrokerImportViewModelTest : public ::testing::Test {
 protected:
  void SetUp() override { ledger_ = std::make_unique<TradeLedger>(sharedStandin()); }
  void TearDown() override { sharedStandin().clearFaults(); }

  // Returns the path of a new file in the temp directory. QFile's destructor closes it, so the
  // file is complete before openFile reads it.
  QString file(const std::string& name, const QByteArray& bytes) {
    const QString path = QString::fromStdString(dir_.file(name));
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
  }

  // Each call builds a new view model over the same ledger and prefs, so column maps and
  // instrument choices kept by one model are visible to the next. The remembering tests depend on
  // this.
  std::unique_ptr<BrokerImportViewModel> model() {
    return std::make_unique<BrokerImportViewModel>(*ledger_->records, *ledger_->prefs, ledger_->market,
                                                   ledger_->clock);
  }

  // Maps the hand-made file's columns through the view model, as the chooser would.
  static void mapOwnHeader(BrokerImportViewModel& vm) {
    // Column index and role for each of kOwnHeader's seven columns, in header order.
    const std::pair<int, Column> roles[] = {{0, Column::date},     {1, Column::side},  {2, Column::symbol},
                                            {3, Column::quantity}, {4, Column::price}, {5, Column::currency},
                                            {6, Column::fee}};
    for (const auto& [column, role] : roles) vm.setRole(column, role);
  }

  // The live trades of the log: ticker → shares summed.
  std::map<std::string, double> sharesByTicker() const {
    std::map<std::string, double> out;
    for (const auto& entry : ledger_->records->state().trades()) {
      if (!entry.value.voided) out[std::string(entry.value.ticker)] += entry.value.shares;
    }
    return out;
  }

  testing::TempDir dir_;
  std::unique_ptr<TradeLedger> ledger_;
};

// The Avanza header is recognised as a preset, so the columns are complete without mapping and the
// mapping table stays hidden. Column 2, "Typ av transaktion", gets the type role.
TEST_F(BrokerImportViewModelTest, APresetFileGoesStraightToItsPreview) {
  auto vm = model();
  get(vm->openFile(file("avanza.csv", kAvanza)));
  ASSERT_EQ(vm->step(), Step::columns) << vm->failure().toStdString();
  EXPECT_TRUE(vm->recognised());
  EXPECT_EQ(vm->presetName(), QStringLiteral("Avanza"));
  EXPECT_FALSE(vm->mappingShown());
  EXPECT_TRUE(vm->columnsComplete());
  EXPECT_EQ(vm->role(2), Column::type);

  const std::vector<BrokerPreviewLine> preview = vm->preview();
  ASSERT_EQ(preview.size(), 3U);
  // Lines count from the header, which is line 1.
  EXPECT_EQ(preview[0].line, 2);
  EXPECT_EQ(preview[0].kind, broker::PreviewRow::Kind::trade);
  EXPECT_EQ(preview[0].side, QStringLiteral("Buy"));
  EXPECT_EQ(preview[0].shares, QStringLiteral("10"));
  // 250.50 with 9.00 of brokerage over ten shares.
  EXPECT_EQ(preview[0].price, QStringLiteral("251.4"));
  EXPECT_EQ(preview[1].kind, broker::PreviewRow::Kind::skipped);
  EXPECT_TRUE(preview[1].note.contains(QStringLiteral("Utdelning")));
  EXPECT_EQ(preview[2].side, QStringLiteral("Sell"));
  // The file writes the sale as -4. The preview shows 4, and the side says Sell.
  EXPECT_EQ(preview[2].shares, QStringLiteral("4"));
  // A sale's price is net of its brokerage: 260 − 9 ÷ 4.
  EXPECT_EQ(preview[2].price, QStringLiteral("257.75"));

  // Asking to change the columns shows the table with the preset's choices in it.
  vm->editColumns();
  EXPECT_TRUE(vm->mappingShown());
  EXPECT_EQ(vm->role(0), Column::date);
}

// An unknown header starts incomplete, with the missing roles named. Once mapped and confirmed,
// the map is kept for that header: a second file with the same header gets it, and a file with a
// different header does not.
TEST_F(BrokerImportViewModelTest, AnUnknownHeaderIsMappedOnceAndRememberedForTheNextFile) {
  const QByteArray rows = "2024-01-10,Buy,VOLV-B.ST,5,240.00,SEK,5.00\n";
  auto vm = model();
  get(vm->openFile(file("first.csv", QByteArray(kOwnHeader) + rows)));
  ASSERT_EQ(vm->step(), Step::columns);
  EXPECT_FALSE(vm->recognised());
  EXPECT_FALSE(vm->rememberedMapUsed());
  EXPECT_TRUE(vm->mappingShown());
  EXPECT_FALSE(vm->columnsComplete());
  EXPECT_FALSE(vm->missingText().isEmpty());
  // Before the columns are known, the preview row is a problem, not a guess.
  ASSERT_EQ(vm->preview().size(), 1U);
  EXPECT_EQ(vm->preview()[0].kind, broker::PreviewRow::Kind::problem);

  mapOwnHeader(*vm);
  EXPECT_TRUE(vm->columnsComplete()) << vm->missingText().toStdString();
  EXPECT_TRUE(vm->missingText().isEmpty());
  ASSERT_EQ(vm->preview()[0].kind, broker::PreviewRow::Kind::trade);
  EXPECT_EQ(vm->preview()[0].price, QStringLiteral("241"));  // 240 + 5 ÷ 5
  // A role moves: giving the price column the quantity's role takes it from the quantity column.
  vm->setRole(4, Column::quantity);
  // Column 3 loses the quantity role to column 4 and is left with no role, so the columns are
  // incomplete until both roles are set back.
  EXPECT_EQ(vm->role(3), std::nullopt);
  EXPECT_FALSE(vm->columnsComplete());
  vm->setRole(3, Column::quantity);
  vm->setRole(4, Column::price);
  get(vm->confirmColumns());
  EXPECT_EQ(vm->step(), Step::instruments);

  // Another export with the same columns, weeks later: the choices are there already.
  auto next = model();
  get(next->openFile(
      file("second.csv", QByteArray(kOwnHeader) + "2024-02-10,Sell,VOLV-B.ST,2,250.00,SEK,5.00\n")));
  ASSERT_EQ(next->step(), Step::columns);
  EXPECT_TRUE(next->rememberedMapUsed());
  EXPECT_TRUE(next->columnsComplete());
  // All seven roles of the second model match the ones chosen in the first model.
  for (int column = 0; column < 7; ++column) EXPECT_EQ(next->role(column), vm->role(column)) << column;
  EXPECT_EQ(next->preview()[0].side, QStringLiteral("Sell"));

  // A file with other columns is not given that map.
  auto other = model();
  get(other->openFile(file("other.csv", "Date,Side,Symbol,Shares,Price\n2024-02-10,Buy,KO,1,60\n")));
  EXPECT_FALSE(other->rememberedMapUsed());
  EXPECT_FALSE(other->columnsComplete());
}

// Four trades over three symbols, of which only ZZZQ is unknown. Only ZZZQ's two rows wait on a
// pick, and the other two trades still import.
TEST_F(BrokerImportViewModelTest, AnUnresolvedInstrumentHoldsBackOnlyItsOwnRows) {
  ledger_->makePortfolio("Main");
  auto vm = model();
  get(vm->openFile(file("mixed.csv", QByteArray(kOwnHeader) + "2024-01-10,Buy,VOLV-B.ST,5,240.00,SEK,0\n"
                                                              "2024-01-11,Buy,ZZZQ,3,10.00,SEK,0\n"
                                                              "2024-01-12,Buy,ERIC-B.ST,20,60.00,SEK,0\n"
                                                              "2024-01-15,Sell,ZZZQ,1,11.00,SEK,0\n")));
  mapOwnHeader(*vm);
  get(vm->confirmColumns());
  ASSERT_EQ(vm->step(), Step::instruments);
  EXPECT_FALSE(vm->resolving());
  // tradeCount counts all four trade lines, resolvedCount the two on known instruments, and the
  // single pick covers both ZZZQ rows.
  EXPECT_EQ(vm->tradeCount(), 4);
  EXPECT_EQ(vm->resolvedCount(), 2);
  ASSERT_EQ(vm->picks().size(), 1U);
  const InstrumentPick& pick = vm->picks().front();
  EXPECT_EQ(pick.state, Resolution::unknown);
  EXPECT_EQ(pick.rows, 2);
  EXPECT_TRUE(pick.label.contains(QStringLiteral("ZZZQ")));
  EXPECT_FALSE(vm->serviceUnreachable());
  // Not confirmed: its trades wait, and going on does not import them.
  EXPECT_EQ(vm->unconfirmedTrades(), 2);

  vm->continueToPortfolio();
  ASSERT_EQ(vm->step(), Step::portfolio);
  // The one existing portfolio, "Main", is the default and is not new.
  EXPECT_EQ(vm->portfolioName(), QStringLiteral("Main"));
  EXPECT_FALSE(vm->isNewPortfolio(QStringLiteral("Main")));
  get(vm->runImport());
  ASSERT_EQ(vm->step(), Step::summary) << vm->failure().toStdString();
  EXPECT_EQ(vm->summary().added, 2);
  ASSERT_EQ(vm->summary().unresolved.size(), 1U);
  EXPECT_EQ(vm->summary().unresolved.front().lines, (std::vector<int>{3, 5}));
  ASSERT_EQ(vm->unresolvedLines().size(), 1);
  EXPECT_TRUE(vm->unresolvedLines().front().contains(QStringLiteral("3, 5")));
  const std::map<std::string, double> expected{{"ERIC-B.ST", 20}, {"VOLV-B.ST", 5}};
  EXPECT_EQ(sharesByTicker(), expected);
}

// A pick is identified by its query's key for choose, search and leaveOut. Choosing a candidate or
// a searched result confirms an instrument; leaving one out settles its pick but does not confirm
// it, so its row is not imported.
TEST_F(BrokerImportViewModelTest, PickingOrSearchingConfirmsAnInstrumentAndLeavingOutDoesNot) {
  auto vm = model();
  // AstraZeneca's ISIN trades in Stockholm and London: two candidates. The second row's instrument
  // is unknown by its name and found by the user's search.
  get(vm->openFile(file("picks.csv",
                        "Date,Type,ISIN,Name,Quantity,Price,Currency\n"
                        "2024-01-10,Buy,GB0009895292,AstraZeneca,2,1400,SEK\n"
                        "2024-01-11,Buy,,Nokia Corporation,100,3.5,EUR\n"
                        "2024-01-12,Buy,,Mystery Holdings,1,1,SEK\n")));
  const std::pair<int, Column> roles[] = {{0, Column::date},    {1, Column::type},     {2, Column::isin},
                                          {3, Column::name},    {4, Column::quantity}, {5, Column::price},
                                          {6, Column::currency}};
  for (const auto& [column, role] : roles) vm->setRole(column, role);
  get(vm->confirmColumns());
  ASSERT_EQ(vm->picks().size(), 3U);
  const QString azn = vm->picks()[0].query.key();
  const QString nokia = vm->picks()[1].query.key();
  const QString mystery = vm->picks()[2].query.key();
  EXPECT_EQ(vm->picks()[0].state, Resolution::ambiguous);
  std::vector<std::string> candidates;
  for (const Instrument& i : vm->picks()[0].candidates) candidates.push_back(i.ticker);
  std::sort(candidates.begin(), candidates.end());
  EXPECT_EQ(candidates, (std::vector<std::string>{"AZN.L", "AZN.ST"}));

  // Dereferenced without a check, because the candidate list was just shown to contain AZN.ST.
  const Instrument stockholm =
      *std::find_if(vm->picks()[0].candidates.begin(), vm->picks()[0].candidates.end(),
                    [](const Instrument& i) { return i.ticker == "AZN.ST"; });
  vm->choose(azn, stockholm);
  get(vm->search(nokia, QStringLiteral("Nokia")));
  ASSERT_FALSE(vm->picks()[1].candidates.empty());
  EXPECT_EQ(vm->picks()[1].candidates.front().ticker, "NOKIA.HE");
  vm->choose(nokia, vm->picks()[1].candidates.front());
  vm->leaveOut(mystery);
  EXPECT_TRUE(std::all_of(vm->picks().begin(), vm->picks().end(),
                          [](const InstrumentPick& p) { return p.settled(); }));
  // All picks are settled, yet the left-out Mystery row still counts as one unconfirmed trade.
  EXPECT_EQ(vm->unconfirmedTrades(), 1);

  vm->continueToPortfolio();
  // A name that no portfolio has yet is created at import and reported in createdPortfolios.
  vm->setPortfolioName(QStringLiteral("From the bank"));
  EXPECT_TRUE(vm->isNewPortfolio(QStringLiteral("From the bank")));
  get(vm->runImport());
  ASSERT_EQ(vm->step(), Step::summary) << vm->failure().toStdString();
  EXPECT_EQ(vm->summary().added, 2);
  const std::map<std::string, double> expected{{"AZN.ST", 2}, {"NOKIA.HE", 100}};
  EXPECT_EQ(sharesByTicker(), expected);
  EXPECT_EQ(vm->summary().createdPortfolios, (std::vector<QString>{QStringLiteral("From the bank")}));

  // The choices are remembered: the same file again needs no picking for them.
  auto again = model();
  get(again->openFile(file("picks-again.csv",
                           "Date,Type,ISIN,Name,Quantity,Price,Currency\n"
                           "2024-01-10,Buy,GB0009895292,AstraZeneca,2,1400,SEK\n"
                           "2024-01-11,Buy,,Nokia Corporation,100,3.5,EUR\n")));
  ASSERT_TRUE(again->columnsComplete());
  get(again->confirmColumns());
  EXPECT_TRUE(again->picks().empty());
  EXPECT_EQ(again->resolvedCount(), 2);
}

TEST_F(BrokerImportViewModelTest, TheSummaryCountsAddedAlreadyHereSkippedAndUnreadableLines) {
  const QByteArray avanza = QByteArray(kAvanza) +
                            "2024-02-08;ISK;Insättning;;;;5 000,00;;SEK;\n"
                            "2024-02-09;ISK;Köp;Volvo B;tio;250,00;-2 500,00;0;SEK;SE0000115446\n"
                            "2024-02-10;ISK;Insättning;;;;1 000,00;;SEK;\n"
                            // After the record log's "now" (12 March): refused, not added.
                            "2024-04-02;ISK;Köp;Volvo B;1;250,00;-250,00;0;SEK;SE0000115446\n";
  auto vm = model();
  get(vm->openFile(file("avanza.csv", avanza)));
  get(vm->confirmColumns());
  ASSERT_EQ(vm->step(), Step::instruments);
  EXPECT_TRUE(vm->picks().empty());
  vm->continueToPortfolio();
  // Nobody has a portfolio yet: one is made, named for the broker.
  EXPECT_EQ(vm->portfolioName(), QStringLiteral("Avanza"));
  EXPECT_TRUE(vm->isNewPortfolio(vm->portfolioName()));
  get(vm->runImport());
  ASSERT_EQ(vm->step(), Step::summary) << vm->failure().toStdString();
  EXPECT_EQ(vm->summary().added, 2);
  EXPECT_EQ(vm->summary().alreadyHere, 0);
  EXPECT_EQ(vm->summaryHeadline(), QStringLiteral("2 added · 0 already here"));
  // Skipped lines are grouped by their type text with a count each, in order of first appearance.
  EXPECT_EQ(vm->skippedLines(),
            (QStringList{QStringLiteral("Utdelning: 1"), QStringLiteral("Insättning: 2")}));
  ASSERT_EQ(vm->problemLines().size(), 2);
  EXPECT_TRUE(vm->problemLines()[0].startsWith(QStringLiteral("Line 6: ")))
      << vm->problemLines()[0].toStdString();
  EXPECT_TRUE(vm->problemLines()[1].startsWith(QStringLiteral("Line 8: ")))
      << vm->problemLines()[1].toStdString();
  EXPECT_EQ(sharesByTicker(), (std::map<std::string, double>{{"VOLV-B.ST", 6}}));

  // The same file again, from the summary: nothing is added twice.
  vm->restart();
  EXPECT_EQ(vm->step(), Step::file);
  get(vm->openFile(file("avanza-again.csv", avanza)));
  get(vm->confirmColumns());
  vm->continueToPortfolio();
  EXPECT_EQ(vm->portfolioName(), QStringLiteral("Avanza"));
  EXPECT_FALSE(vm->isNewPortfolio(vm->portfolioName()));
  get(vm->runImport());
  EXPECT_EQ(vm->summary().added, 0);
  EXPECT_EQ(vm->summary().alreadyHere, 2);
  EXPECT_TRUE(vm->summary().createdPortfolios.empty());
  EXPECT_EQ(sharesByTicker(), (std::map<std::string, double>{{"VOLV-B.ST", 6}}));
}

// The Konto column splits the trades by account: ISK has one, KF two. With per-account import on,
// ISK goes to the existing portfolio of that name and KF gets a new one.
TEST_F(BrokerImportViewModelTest, EachAccountCanGoToAPortfolioOfItsName) {
  ledger_->makePortfolio("ISK");
  auto vm = model();
  get(vm->openFile(
      file("accounts.csv",
           "Datum;Konto;Typ av transaktion;Värdepapper/beskrivning;Antal;Kurs;Belopp;Courtage;Valuta;ISIN\n"
           "2024-02-01;ISK;Köp;Volvo B;10;250,00;-2 500,00;0;SEK;SE0000115446\n"
           "2024-02-02;KF;Köp;Ericsson B;30;60,00;-1 800,00;0;SEK;SE0000108656\n"
           "2024-02-03;KF;Köp;Volvo B;1;251,00;-251,00;0;SEK;SE0000115446\n")));
  get(vm->confirmColumns());
  vm->continueToPortfolio();
  const std::vector<AccountTrades> accounts = vm->accounts();
  ASSERT_EQ(accounts.size(), 2U);
  EXPECT_EQ(accounts[0].account, QStringLiteral("ISK"));
  EXPECT_EQ(accounts[0].trades, 1);
  EXPECT_EQ(accounts[1].account, QStringLiteral("KF"));
  EXPECT_EQ(accounts[1].trades, 2);
  vm->setPerAccount(true);
  get(vm->runImport());
  ASSERT_EQ(vm->step(), Step::summary) << vm->failure().toStdString();
  EXPECT_EQ(vm->summary().added, 3);
  EXPECT_EQ(vm->summary().createdPortfolios, (std::vector<QString>{QStringLiteral("KF")}));
  std::map<std::string, std::string> nameOf;
  // Maps each portfolio key to its name, so trades can be summed by portfolio name: ISK 10, KF 30
  // + 1 = 31.
  for (const auto& entry : ledger_->records->state().portfolios()) nameOf[entry.key()] = entry.value.name;
  std::map<std::string, double> byPortfolio;
  for (const auto& entry : ledger_->records->state().trades())
    byPortfolio[nameOf[std::string(entry.value.portfolioId)]] += entry.value.shares;
  EXPECT_EQ(byPortfolio, (std::map<std::string, double>{{"ISK", 10}, {"KF", 31}}));
}

TEST_F(BrokerImportViewModelTest, TheServiceOutOfReachIsSaidAndTriedAgain) {
  // Makes the standin's search path answer 503 until clearFaults, so lookup fails as unreachable
  // rather than unknown.
  sharedStandin().fault({{"path", "/v1/finance/search"}, {"status", 503}, {"times", -1}});
  auto vm = model();
  get(vm->openFile(file("own.csv", QByteArray(kOwnHeader) + "2024-01-10,Buy,ERIC-B.ST,5,60.00,SEK,0\n")));
  mapOwnHeader(*vm);
  get(vm->confirmColumns());
  ASSERT_EQ(vm->picks().size(), 1U);
  EXPECT_EQ(vm->picks().front().state, Resolution::unreachable);
  EXPECT_TRUE(vm->serviceUnreachable());
  EXPECT_EQ(vm->unconfirmedTrades(), 1);

  sharedStandin().clearFaults();
  get(vm->retryResolve());
  EXPECT_FALSE(vm->serviceUnreachable());
  EXPECT_TRUE(vm->picks().empty());
  EXPECT_EQ(vm->resolvedCount(), 1);
  EXPECT_EQ(vm->unconfirmedTrades(), 0);
}

// A file that was never written, an empty file, and a header with no rows each stay on the file
// step with a reason in failure().
TEST_F(BrokerImportViewModelTest, FilesThatCannotBeReadStayOnTheFileStepWithTheReason) {
  struct Case {
    const char* name;
    QByteArray bytes;
    bool exists;
  };
  const Case cases[] = {
      {"missing.csv", {}, false},
      {"empty.csv", {}, true},
      {"header-only.csv", "Datum;Konto;Antal\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto vm = model();
    // In the missing case the path comes from the temp directory, but nothing is written to it.
    const QString path = c.exists ? file(c.name, c.bytes) : QString::fromStdString(dir_.file(c.name));
    get(vm->openFile(path));
    EXPECT_EQ(vm->step(), Step::file);
    EXPECT_FALSE(vm->failure().isEmpty());
  }
}

// Back is unavailable before a file is open. From the portfolio step it returns one step at a
// time, keeping the left-out pick and the column roles. Going back to the file step clears the
// header.
TEST_F(BrokerImportViewModelTest, BackWalksTheStepsAndKeepsTheChoices) {
  auto vm = model();
  EXPECT_FALSE(vm->canGoBack());
  get(vm->openFile(file("own.csv", QByteArray(kOwnHeader) + "2024-01-10,Buy,ZZZQ,5,60.00,SEK,0\n")));
  mapOwnHeader(*vm);
  get(vm->confirmColumns());
  vm->leaveOut(vm->picks().front().query.key());
  vm->continueToPortfolio();
  // Nothing to import: every trade waits on an instrument left out.
  EXPECT_EQ(vm->unconfirmedTrades(), 1);
  ASSERT_TRUE(vm->canGoBack());
  vm->back();
  EXPECT_EQ(vm->step(), Step::instruments);
  EXPECT_TRUE(vm->picks().front().leftOut);
  vm->back();
  EXPECT_EQ(vm->step(), Step::columns);
  EXPECT_EQ(vm->role(2), Column::symbol);
  vm->back();
  EXPECT_EQ(vm->step(), Step::file);
  EXPECT_TRUE(vm->header().isEmpty());
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
