// The journal converter on a small ledger whose share totals were worked out by hand: the text it
// writes for hledger and beancount must add up to them, per account, and read back to the holdings.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "domain/record_builders.h"
#include "journal_writer.h"

namespace vantory::journal {
namespace VANTORY_TEST_FILE_ID {

const std::string kMain = "00000000-0000-7000-8000-000000000001";
const std::string kOther = "00000000-0000-7000-8000-000000000002";
const std::string kGone = "00000000-0000-7000-8000-000000000003";
const std::string kNeverMade = "00000000-0000-7000-8000-000000000004";

std::string tradeId(int n) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "00000000-0000-7000-8000-%012d", 100 + n);
  return buf;
}

RecordDraft trade(int n, const std::string& portfolio, const std::string& ticker, double shares,
                  const std::string& time = "2025-03-04T10:00:00Z") {
  return tradeAdd(tradeId(n), {.portfolioId = portfolio,
                               .ticker = ticker,
                               .shares = shares,
                               .priceNative = 10.0,
                               .nativeCurrency = "SEK",
                               .enteredPrice = 10.0,
                               .enteredCurrency = "SEK",
                               .tradeTime = time,
                               .priceSource = "typed"});
}

Instant at(const char* text) {
  return parseIsoInstant(text).value();
}

// The "records" of an export: every draft made at one instant, record ids in order.
Json exportRecords(const std::vector<RecordDraft>& drafts) {
  Json records = Json::array();
  int n = 0;
  for (const RecordDraft& d : drafts) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-7000-9000-%012d", ++n);
    records.push_back(
        d.toRec(id, "00000000-0000-7000-a000-000000000001", at("2025-06-01T10:00:00Z")).toJson());
  }
  return records;
}

// A ledger with buys, sales, an amendment, a void, a deleted portfolio, a trade in a portfolio that
// was never made and tickers beancount does not take as commodity names; the totals below are worked
// out by hand from it.
Json smallLedger() {
  Json records = exportRecords({
      portfolioCreate(kMain, "Main"),
      portfolioCreate(kOther, "Other"),
      portfolioCreate(kGone, "Gone"),
      trade(1, kMain, "VOLV-B.ST", 100),
      trade(2, kMain, "VOLV-B.ST", -30, "2025-03-05T10:00:00+01:00"),
      trade(3, kMain, "AAPL", 12.5),
      trade(4, kMain, "AAPL", 7.25),
      tradeAmend(tradeId(4), {.shares = 2.75}),
      trade(5, kOther, "AAPL", 40),
      tradeVoid(tradeId(5)),
      trade(6, kOther, "^OMX", 3),
      trade(7, kOther, "7203.T", 0.001),
      trade(8, kGone, "SAAB-B.ST", 5),
      portfolioDelete(kGone),
      trade(9, kNeverMade, "SAAB-B.ST", 2),
  });
  // Refused by an import, so not a trade either: no portfolio id.
  Json broken = records[3];
  broken["record_id"] = "00000000-0000-7000-9000-000000000999";
  broken["payload"].erase("portfolio_id");
  records.push_back(broken);
  // The same record twice: kept once.
  records.push_back(records[5]);
  return records;
}

// Sums the amounts posted to each "Assets:" account in a written file; `amount` matches the
// posting's account and amount on one line.
Totals postedTotals(const std::string& text, const std::regex& amount) {
  Totals totals;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, amount)) continue;
    const auto holding = holdingOfAccount(m[1].str());
    if (!holding) ADD_FAILURE() << "an account that reads back to no holding: " << m[1];
    if (holding) totals[*holding] += std::stod(m[2].str());
  }
  return totals;
}

TEST(LedgerToJournal, BothFilesAddUpToTheHandWorkedTotals) {
  const AccountState state = foldExport(smallLedger(), at("2025-06-02T00:00:00Z"));
  const std::vector<LiveTrade> trades = liveTrades(state);
  std::ostringstream hledger;
  writeHledger(hledger, trades);
  std::ostringstream beancount;
  writeBeancount(beancount, trades);

  // The trades of the deleted portfolio no longer count; the one naming a portfolio that was never
  // made is kept in the recovered portfolio and does.
  const Trade* moved = state.trades().find(tradeId(9));
  ASSERT_NE(moved, nullptr);
  const std::string recovered(moved->portfolioId);
  ASSERT_NE(recovered, kNeverMade);

  const Totals expected = {
      {{kMain, "VOLV-B.ST"}, 70},  {{kMain, "AAPL"}, 15.25},      {{kOther, "^OMX"}, 3},
      {{kOther, "7203.T"}, 0.001}, {{recovered, "SAAB-B.ST"}, 2},
  };
  const std::regex hledgerPosting(R"(    (Assets:\S+)  (-?[0-9.]+) "[^"]+")");
  const std::regex beancountPosting(R"(  (Assets:\S+)  (-?[0-9.]+) [A-Z][A-Z0-9'._-]*[A-Z0-9])");
  EXPECT_EQ(compareTotals(expected, postedTotals(hledger.str(), hledgerPosting)), std::vector<std::string>{});
  EXPECT_EQ(compareTotals(expected, postedTotals(beancount.str(), beancountPosting)),
            std::vector<std::string>{});
  // One transaction per live trade: 2 + 2 + 1 + 1 + 1.
  EXPECT_EQ(trades.size(), 7U);
  const std::string hledgerText = hledger.str();
  EXPECT_EQ(std::count(hledgerText.begin(), hledgerText.end(), '\n'), 7 * 4);
}

TEST(LedgerToJournal, TransactionsCarryTheTradeDateAndABalancingPosting) {
  const auto trades =
      std::vector<LiveTrade>{{kMain, "VOLV-B.ST", "2025-03-05", -30}, {kOther, "^OMX", "2025-01-02", 3}};
  std::ostringstream hledger;
  writeHledger(hledger, trades);
  const std::string main = accountName(kMain, "VOLV-B.ST");
  const std::string other = accountName(kOther, "^OMX");
  EXPECT_EQ(hledger.str(), "2025-03-05 trade\n    " + main + "  -30 \"VOLV-B.ST\"\n    Equity:Trades\n\n" +
                               "2025-01-02 trade\n    " + other + "  3 \"TK1\"\n    Equity:Trades\n\n");

  std::ostringstream beancount;
  writeBeancount(beancount, trades);
  const std::string text = beancount.str();
  // Every account is opened before the first transaction.
  const auto firstTransaction = text.find(" * ");
  ASSERT_NE(firstTransaction, std::string::npos);
  for (const std::string& account : {main, other, std::string("Equity:Trades")}) {
    const auto open = text.find("1900-01-01 open " + account + "\n");
    ASSERT_NE(open, std::string::npos) << account;
    EXPECT_LT(open, firstTransaction) << account;
  }
  EXPECT_NE(text.find("2025-03-05 * \"trade\"\n  " + main + "  -30 VOLV-B.ST\n  Equity:Trades\n"),
            std::string::npos);
}

TEST(LedgerToJournal, AccountNamesReadBackToTheirHolding) {
  struct Case {
    const char* portfolio;
    const char* ticker;
  };
  const Case cases[] = {
      {"00000000-0000-7000-8000-000000000001", "VOLV-B.ST"},
      {"p", "^OMX"},
      {"a--b", "EURUSD=X"},
      {"with space:colon", "-.-"},
      {"\xc3\xa5ngstr\xc3\xb6m", "7203.T"},
  };
  // Both programs' account components: a capital letter or digit first, then letters, digits, dashes.
  const std::regex component("[A-Z0-9][A-Za-z0-9-]*");
  for (const Case& c : cases) {
    const std::string account = accountName(c.portfolio, c.ticker);
    ASSERT_TRUE(account.starts_with("Assets:")) << account;
    std::istringstream parts(account.substr(7));
    std::string part;
    while (std::getline(parts, part, ':')) EXPECT_TRUE(std::regex_match(part, component)) << account;
    const auto back = holdingOfAccount(account);
    ASSERT_TRUE(back.has_value()) << account;
    EXPECT_EQ(back->first, c.portfolio);
    EXPECT_EQ(back->second, c.ticker);
  }
  for (const char* notOurs : {"Equity:Trades", "Assets:Pab", "Assets:Pa-:Tb", "Assets:Pa:Tb-Z9", "account"}) {
    EXPECT_FALSE(holdingOfAccount(notOurs).has_value()) << notOurs;
  }
}

TEST(LedgerToJournal, ShareCountsAreWrittenExactlyWithoutExponents) {
  const std::pair<double, const char*> cases[] = {{100, "100"},
                                                  {-30, "-30"},
                                                  {0.001, "0.001"},
                                                  {15.25, "15.25"},
                                                  {-0.0, "0"},
                                                  {1e-7, "0.0000001"},
                                                  {123456789012, "123456789012"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(decimalText(value), text) << value;
}

TEST(LedgerToJournal, BalancesReadFromEitherProgramsCsv) {
  const std::string a = accountName(kMain, "VOLV-B.ST");
  const std::string b = accountName(kMain, "AAPL");
  // hledger quotes the commodity inside the quoted CSV field; bean-query pads its columns and writes
  // a str() of a sum as a Python Decimal.
  const std::string hledgerCsv = "\"account\",\"balance\"\n\"" + a + "\",\"70 \"\"VOLV-B.ST\"\"\"\n\"" + b +
                                 "\",\"15.25 \"\"AAPL\"\"\"\n\"Equity:Trades\",\"-70 \"\"VOLV-B.ST\"\"\"\n";
  const std::string beanCsv = "account,shares\r\n" + a + "  ,Decimal('70')\r\n" + b + ",15.25\r\n";
  const Totals expected = {{{kMain, "VOLV-B.ST"}, 70}, {{kMain, "AAPL"}, 15.25}};
  EXPECT_EQ(totalsFromCsv(hledgerCsv), expected);
  EXPECT_EQ(totalsFromCsv(beanCsv), expected);
  EXPECT_THROW((void)totalsFromCsv(a + ",seventy\n"), std::runtime_error);
  EXPECT_THROW((void)totalsFromCsv(a + ",Decimal('7x')\n"), std::runtime_error);
}

TEST(LedgerToJournal, ComparisonNamesEveryHoldingThatDiffers) {
  const Totals expected = {{{kMain, "A"}, 10}, {{kMain, "B"}, 0}, {{kMain, "C"}, 5}};
  // B is closed and missing from the other side: that agrees. C differs, D is unexpected.
  const Totals actual = {{{kMain, "A"}, 10.0000000001}, {{kMain, "C"}, 4}, {{kMain, "D"}, 1}};
  const auto differences = compareTotals(expected, actual);
  ASSERT_EQ(differences.size(), 2U);
  EXPECT_EQ(differences[0], kMain + " C: expected 5, got 4");
  EXPECT_EQ(differences[1], kMain + " D: expected 0, got 1");
  EXPECT_TRUE(compareTotals(expected, expected).empty());
}

TEST(LedgerToJournal, PositionsJsonGivesTheShareTotals) {
  Json positions = Json::parse(
      R"({"p1":{"AAA":{"shares":3.5,"avg_cost":1},"BBB":{"shares":0,"avg_cost":null}},"p2":{"AAA":{"shares":-1}}})");
  const Totals expected = {{{"p1", "AAA"}, 3.5}, {{"p1", "BBB"}, 0}, {{"p2", "AAA"}, -1}};
  EXPECT_EQ(totalsFromPositions(positions), expected);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::journal
