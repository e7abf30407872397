/*
 * Drives the CLI's ledger commands (add, state, positions, figures, export, import), its option
 * parsing and its help through LedgerCommandsTest. add() builds an `add` command line from a
 * RecordDraft's kind, entity id and JSON payload, then parses the envelope the program prints.
 * Each test works on SQLite files in CliTest's scratch folder and reads them back through `state
 * --json`, or opens them with sqlite3 to damage a row. The expectations check exit codes 0, 1 and
 * 2 and exact output text.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "cli_runner.h"
#include "domain/ids.h"
#include "domain/record_builders.h"
#include "vantory_version.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// db() here takes a file name with its extension and defaults to "vantory.sqlite". This differs
// from the account tests, which pass a device name.
class LedgerCommandsTest : public CliTest {
 protected:
  std::string db(const std::string& name = "vantory.sqlite") const {
    return "--db '" + (dir_ / name).string() + "'";
  }

  // Appends through the program and returns the envelope it printed.
  Json add(const RecordDraft& record, const std::string& dbName = "vantory.sqlite") {
    // The payload is dumped inside single quotes as one shell word. Json::parse throws on anything
    // that is not JSON, so tests that expect a rejection call run() directly instead of add().
    const CliRun r =
        run("add " + record.kind + " " + record.entityId + " '" + record.payload.dump() + "' " + db(dbName));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return Json::parse(r.out);
  }
};

// The portfolio id shared by every test in this file.
const std::string kPortfolio = "0190a1b2-0000-7000-8000-000000000001";

TEST_F(LedgerCommandsTest, AddStatePositionsAndFigures) {
  // The printed envelope already carries the trimmed name, so "  Pension  " becomes "Pension".
  const Json created = add(portfolioCreate(kPortfolio, "  Pension  "));
  EXPECT_EQ(created["payload"]["name"], "Pension");
  EXPECT_EQ(created["kind"], "portfolio.create");
  TradeAdd trade{.portfolioId = kPortfolio,
                 .ticker = "AAPL",
                 .shares = 10,
                 .priceNative = 100,
                 .nativeCurrency = "USD",
                 .enteredPrice = 100,
                 .enteredCurrency = "USD",
                 .tradeTime = "2025-01-02T15:00:00Z",
                 .priceSource = "typed"};
  add(tradeAdd("0190a1b2-0000-7000-8000-000000000002", trade));

  // The same trade is reused with shares set to 0 and a new entity id. It goes through run()
  // because add() expects exit 0 and parses standard output.
  trade.shares = 0;
  const std::string zeroShares = tradeAdd("0190a1b2-0000-7000-8000-000000000003", trade).payload.dump();
  const CliRun rejected =
      run("add trade.add 0190a1b2-0000-7000-8000-000000000003 '" + zeroShares + "' " + db());
  EXPECT_EQ(rejected.exitCode, 1);
  EXPECT_EQ(rejected.err, "RecordRejected: shares must not be 0\n");

  const Json state = Json::parse(run("state --json " + db()).out);
  EXPECT_EQ(state["portfolios"][kPortfolio]["name"], "Pension");
  // One trade confirms the rejected add left nothing in the ledger.
  EXPECT_EQ(state["trades"].size(), 1U);

  const Json positions = Json::parse(run("positions --json " + db()).out);
  EXPECT_EQ(positions[kPortfolio]["AAPL"]["shares"], 10.0);
  // The cost basis is in the trade's own currency: 10 shares at 100 USD gives 1000.
  EXPECT_EQ(positions[kPortfolio]["AAPL"]["cost_basis"], 1000.0);

  // 10 shares bought at 100 USD, now 120 after a close of 110, at 10 kronor per dollar.
  const auto quotes =
      write("quotes.json", R"({"quotes":{"AAPL":{"price":120,"previous_close":110}},"sek_per":{"USD":10}})");
  // The quotes file gives a price of 120, a previous close of 110 and 10 SEK per USD. value =
  // 10×120×10 = 12000, cost = 10×100×10 = 10000, open_gain = 2000, day = 10×(120−110)×10 = 1000,
  // day_pct = 1000/11000×100. A holding's value of 1200 is in USD, with fx 10 given beside it.
  const CliRun figures = run("figures " + kPortfolio + " --json --quotes '" + quotes.string() + "' " + db());
  ASSERT_EQ(figures.exitCode, 0) << figures.err;
  const Json f = Json::parse(figures.out);
  EXPECT_EQ(f["ref_currency"], "SEK");
  EXPECT_DOUBLE_EQ(f["value"].get<double>(), 12000);
  EXPECT_DOUBLE_EQ(f["cost"].get<double>(), 10000);
  EXPECT_DOUBLE_EQ(f["open_gain"].get<double>(), 2000);
  EXPECT_DOUBLE_EQ(f["day"].get<double>(), 1000);
  EXPECT_NEAR(f["day_pct"].get<double>(), 1000.0 / 11000 * 100, 1e-9);
  ASSERT_EQ(f["holdings"].size(), 1U);
  EXPECT_EQ(f["holdings"][0]["ticker"], "AAPL");
  EXPECT_DOUBLE_EQ(f["holdings"][0]["fx"].get<double>(), 10);
  EXPECT_DOUBLE_EQ(f["holdings"][0]["value"].get<double>(), 1200);
  // These keys are only checked for presence, not for their values.
  for (const char* key : {"tax", "open_gain_after_tax", "deductions", "effective_value", "closed_realized",
                          "tax_pct", "global", "realized", "gain"}) {
    EXPECT_TRUE(f.contains(key)) << key;
  }

  // Readable forms for people.
  const CliRun table = run("positions " + db());
  EXPECT_NE(table.out.find("Pension"), std::string::npos) << table.out;
  EXPECT_NE(
      run("figures " + kPortfolio + " --quotes '" + quotes.string() + "' " + db()).out.find("12000.00 SEK"),
      std::string::npos);
  // A portfolio id that no record created makes figures exit 1.
  EXPECT_EQ(run("figures 0190a1b2-0000-7000-8000-00000000ffff " + db()).exitCode, 1);
}

// The records are exported to standard output and to a file, then imported into a second database
// twice. The second import finds both records already there, and the two databases end with
// identical state.
TEST_F(LedgerCommandsTest, ExportImportRoundTripAndRefusals) {
  add(portfolioCreate(kPortfolio, "Långsiktig"));
  add(portfolioRename(kPortfolio, "Pension"));
  const CliRun exported = run("export " + db());
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const auto file = write("export.json", exported.out);
  // Into a file as well, for people who want one.
  ASSERT_EQ(run("export '" + (dir_ / "copy.json").string() + "' " + db()).exitCode, 0);
  // Only the records arrays are compared, not the whole documents.
  EXPECT_EQ(Json::parse(slurp(dir_ / "copy.json"))["records"], Json::parse(exported.out)["records"]);

  const CliRun first = run("import '" + file.string() + "' " + db("other.sqlite"));
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, "2 added \u00b7 0 already here \u00b7 0 refused\n");
  EXPECT_EQ(run("import '" + file.string() + "' " + db("other.sqlite")).out,
            "0 added \u00b7 2 already here \u00b7 0 refused\n");
  EXPECT_EQ(run("state --json " + db("other.sqlite")).out, run("state --json " + db()).out);

  Json withBad = Json::parse(exported.out);
  withBad["records"].push_back("text");
  const CliRun partly =
      run("import '" + write("bad.json", withBad.dump()).string() + "' " + db("third.sqlite"));
  // A non-record element does not stop the import. It is counted as refused, and its reason
  // follows the summary line.
  EXPECT_EQ(partly.out, "2 added \u00b7 0 already here \u00b7 1 refused\nnot a record\n");

  // A plain array is not an export, so import exits 1 and explains on standard output.
  const CliRun notExport = run("import '" + write("x.json", "[1,2]").string() + "' " + db("other.sqlite"));
  EXPECT_EQ(notExport.exitCode, 1);
  EXPECT_EQ(notExport.out, "not a Vantory export\n");
}

// An element that repeats a key is refused by name; a stored row that cannot be read is counted on
// standard error by export, not dropped without a word.
TEST_F(LedgerCommandsTest, ImportRefusesRepeatedKeysAndExportCountsUnreadableRows) {
  add(portfolioCreate(kPortfolio, "Kept"));
  const Json exported = Json::parse(run("export " + db()).out);
  const Json record = exported["records"][0];
  const std::string text = record.dump();
  // Validation would have read the last "payload", the log would have kept the first.
  const std::string twice = R"({"payload":{"name":""},)" + text.substr(1);
  const auto file =
      write("twice.json",
            R"({"format":"vantory-records","version":1,"exported_at":"x","records":[)" + twice + "]}");
  const CliRun imported = run("import '" + file.string() + "' " + db("other.sqlite"));
  EXPECT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_EQ(imported.out, "0 added \u00b7 0 already here \u00b7 1 refused\n" +
                              record["record_id"].get<std::string>() +
                              ": the key \"payload\" appears more than once\n");
  EXPECT_EQ(Json::parse(run("state --json " + db("other.sqlite")).out)["portfolios"].size(), 0U);

  // The second portfolio's row has its body replaced with truncated JSON, so one of the two stored
  // rows can no longer be read.
  add(portfolioCreate("0190a1b2-0000-7000-8000-000000000009", "Damaged"));
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "vantory.sqlite").c_str(), &handle), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(handle,
                         "UPDATE records SET body = '{\"kind\": ' WHERE entity_id = "
                         "'0190a1b2-0000-7000-8000-000000000009'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(handle);
  // An empty target exports to standard output, and the other target writes backup.json. Both must
  // exit 0 and report the unreadable row on standard error.
  for (const std::string& target : {std::string(), " '" + (dir_ / "backup.json").string() + "'"}) {
    const CliRun r = run("export" + target + " " + db());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("vantory-cli export: 1 stored record could not be read and is not in the export\n"),
              std::string::npos)
        << target << ": " << r.err;
  }
  // Only the readable record reaches the file.
  EXPECT_EQ(Json::parse(slurp(dir_ / "backup.json"))["records"].size(), 1U);
}

// The child started by std::system inherits VANTORY_DB, since no --db is given. The variable is
// removed straight after so later runs in this process do not see it.
TEST_F(LedgerCommandsTest, TheDatabaseComesFromTheEnvironmentWhenNotGiven) {
  ::setenv("VANTORY_DB", (dir_ / "env.sqlite").c_str(), 1);
  const CliRun r = run("add portfolio.create " + kPortfolio + " '{\"name\":\"Env\"}'");
  ::unsetenv("VANTORY_DB");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "env.sqlite"));
  EXPECT_NE(run("state --json " + db("env.sqlite")).out.find("Env"), std::string::npos);
}

// The shared options may stand before the command too ("vantory-cli --db X import F"), in any order.
TEST_F(LedgerCommandsTest, SharedOptionsBeforeOrAfterTheCommand) {
  add(portfolioCreate(kPortfolio, "Pension"));
  const CliRun after = run("state --json " + db("vantory.sqlite"));
  ASSERT_EQ(after.exitCode, 0) << after.err;
  ASSERT_NE(after.out.find("Pension"), std::string::npos);
  // Each ordering of the shared options must give byte-for-byte the same output as the form with
  // options after the command.
  for (const std::string& line :
       {db("vantory.sqlite") + " state --json", "--json " + db("vantory.sqlite") + " state",
        db("vantory.sqlite") + " --json state"}) {
    const CliRun r = run(line);
    EXPECT_EQ(r.exitCode, 0) << line << ": " << r.err;
    EXPECT_EQ(r.out, after.out) << line;
  }
  // An option without its value, or options and no command, is a usage error.
  for (const std::string& line : std::vector<std::string>{"--db", "--json", db("vantory.sqlite")}) {
    const CliRun r = run(line);
    EXPECT_EQ(r.exitCode, 2) << line;
    EXPECT_NE(r.err.find("usage: vantory-cli"), std::string::npos) << line;
  }
  // --version prints the program name followed by kAppVersion.
  const CliRun version = run("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("vantory-cli ") + kAppVersion + "\n");
}

// Every command answers --help (anywhere on its line) and "help COMMAND" with its own usage, and
// touches no database doing so.
TEST_F(LedgerCommandsTest, EachCommandHasItsOwnHelp) {
  // Each command is tried in three help forms. The third form names none.sqlite, and that file
  // must still be missing after the loop. rfind(..., 0) == 0 tests whether the output starts with
  // the usage line.
  for (const std::string command : {"validate", "import", "import-csv", "export", "add", "state", "positions",
                                    "figures", "quote", "account", "sync"}) {
    for (const std::string& line :
         {command + " --help", "help " + command, db("none.sqlite") + " " + command + " -h"}) {
      const CliRun r = run(line);
      EXPECT_EQ(r.exitCode, 0) << line << ": " << r.err;
      EXPECT_EQ(r.out.rfind("usage: vantory-cli " + command, 0), 0U) << line << ":\n" << r.out;
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "none.sqlite"));
  // --server URL appears in the account help but not in the state help.
  EXPECT_NE(run("account --help").out.find("--server URL"), std::string::npos);
  EXPECT_EQ(run("state --help").out.find("--server URL"), std::string::npos);
  const CliRun unknown = run("help frobnicate");
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("unknown command frobnicate"), std::string::npos);
  EXPECT_EQ(run("help").out.rfind("usage: vantory-cli [--db FILE]", 0), 0U);
}

TEST_F(LedgerCommandsTest, AnUnusableDatabaseIsNamedAndLeftAlone) {
  // 4096 'z' bytes is not a SQLite database. The error must name the path, and the file must be
  // unchanged afterwards. An unknown option exits 2.
  const auto path = write("broken.sqlite", std::string(4096, 'z'));
  const CliRun r = run("state " + db("broken.sqlite"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(path.string()), std::string::npos) << r.err;
  EXPECT_EQ(slurp(path), std::string(4096, 'z'));
  EXPECT_EQ(run("state --bogus " + db()).exitCode, 2);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
