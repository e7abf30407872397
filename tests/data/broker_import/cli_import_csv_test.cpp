// vantory-cli import-csv end to end: a real database file, quote-standin on loopback for the
// instruments, the summary, the exit codes, --dry-run, --map and --portfolio.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "data/storage/database.h"
#include "domain/records.h"
#include "tests/data/broker_import/samples.h"
#include "tests/data/market/standin.h"
#include "tests/support/temp_dir.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// The outcome of one CLI process; exitCode stays -1 when the process did not exit normally.
struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class CliImportCsvTest : public ::testing::Test {
 protected:
  // One standin serves the whole suite. Each test clears only its injected faults in SetUp, so the
  // 503 fault that one test sets does not reach the next.
  static void SetUpTestSuite() { standin_ = new testing::Standin(); }
  static void TearDownTestSuite() {
    delete standin_;
    standin_ = nullptr;
  }
  void SetUp() override { standin_->clearFaults(); }

  // Each test starts the built CLI binary with its quote base pointed at the standin and its
  // database at this test's temp directory, so no two tests share a database file. An abnormal
  // exit is reported as -1.
  CliRun run(QStringList args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VANTORY_QUOTE_BASE"), standin_->base().toString());
    env.insert(QStringLiteral("VANTORY_DB"), QString::fromStdString(dir_.file("vantory.sqlite")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VANTORY_CLI_PATH), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
  }

  // If the file cannot be opened, a test failure is recorded, but the path is still returned.
  QString write(const char* name, const QByteArray& bytes) {
    const QString path = QString::fromStdString(dir_.file(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

  // Rows of the tables an import may write.
  std::vector<long long> counts() {
    // This opens the same database file the CLI writes. Comparing these counts before and after
    // shows that a run wrote nothing to any of the three tables.
    auto db = AppDatabase::open(dir_.file("vantory.sqlite"));
    std::vector<long long> n;
    for (const char* table : {"records", "prefs", "instruments"}) {
      n.push_back(db->db().execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt64());
    }
    return n;
  }

  // The tests read trades and portfolios from the JSON state that the CLI itself reports, not from
  // the tables.
  Json state() {
    const CliRun r = run({QStringLiteral("state"), QStringLiteral("--json")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return Json::parse(r.out);
  }

  static testing::Standin* standin_;
  testing::TempDir dir_;
};

testing::Standin* CliImportCsvTest::standin_ = nullptr;

TEST_F(CliImportCsvTest, DryRunChangesNothingThenTheImportAddsOnceAndSaysWhatItLeftOut) {
  const QString file = write("avanza.csv", testing::avanzaFile());
  // The first state run creates the database, so counts() has tables to read before any import.
  ASSERT_EQ(run({QStringLiteral("state")}).exitCode, 0);  // the database exists
  const auto before = counts();

  const CliRun dry = run({QStringLiteral("import-csv"), file, QStringLiteral("--dry-run")});
  // Even a dry run exits 1 when some rows would be refused; it still prints what would be added.
  EXPECT_EQ(dry.exitCode, 1) << "an unknown instrument and a damaged row were refused\n" << dry.err;
  EXPECT_TRUE(has(dry.out, "Avanza export")) << dry.out;
  EXPECT_TRUE(has(dry.out, "would add:    4")) << dry.out;
  // Identical counts show that the dry run wrote no records, preferences or instruments.
  EXPECT_EQ(counts(), before);

  const CliRun real = run({QStringLiteral("import-csv"), file});
  EXPECT_EQ(real.exitCode, 1) << real.err;
  // Skipped rows are tallied per transaction type. The unknown instrument is listed with its ISIN,
  // its name and the file line it came from, and the damaged row is reported with its line.
  for (const char* part : {"added:        4", "already here: 0", "created portfolios: ISK 1234, Depå 5678",
                           "Utdelning: 1", "Insättning: 2", "SE0099999999 (Okänt bolag), line 7",
                           "knows no such instrument", "line 8: the quantity \"tio\" is not a number"}) {
    EXPECT_TRUE(has(real.out, part)) << part << "\n" << real.out;
  }
  EXPECT_EQ(state()["trades"].size(), 4u);

  // Importing the same file again adds nothing: all four trades are recognised as already here.
  // The exit code stays 1 because the unresolved and damaged rows are still there.
  const CliRun again = run({QStringLiteral("import-csv"), file, QStringLiteral("--json")});
  EXPECT_EQ(again.exitCode, 1);
  const Json summary = Json::parse(again.out);
  EXPECT_EQ(summary["added"], 0);
  EXPECT_EQ(summary["already_here"], 4);
  EXPECT_EQ(summary["skipped_by_type"]["Insättning"], 2);
  EXPECT_EQ(summary["unresolved"][0]["state"], "unknown");
  // "lines" is an array because one unresolved instrument can appear on several rows.
  EXPECT_EQ(summary["unresolved"][0]["lines"], Json::array({7}));
  EXPECT_EQ(summary["problems"][0]["line"], 8);
  EXPECT_EQ(state()["trades"].size(), 4u);
}

// Every buy and sell of a clean file lands: exit 0; the ambiguous listing of one ISIN is listed
// with its candidates and not imported.
TEST_F(CliImportCsvTest, ExitCodesSayWhetherEverythingLanded) {
  QStringList clean = testing::nordnetLines().mid(0, 4);
  // With --portfolio, every trade goes into the one named portfolio, so state shows exactly that
  // portfolio and no account-based ones.
  const CliRun ok = run({QStringLiteral("import-csv"),
                         write("nordnet.csv", testing::nordnetFile(broker::TextEncoding::utf16le, clean)),
                         QStringLiteral("--portfolio"), QStringLiteral("Mina aktier")});
  EXPECT_EQ(ok.exitCode, 0) << ok.out << ok.err;
  EXPECT_TRUE(has(ok.out, "added:        2")) << ok.out;
  EXPECT_TRUE(has(ok.out, "UTDELNING: 1")) << ok.out;
  const Json s = state();
  ASSERT_EQ(s["portfolios"].size(), 1u);
  EXPECT_EQ(s["portfolios"].begin().value()["name"], "Mina aktier");

  // This is a header from the other sample plus one buy whose ISIN has two listings. The answer is
  // ambiguous, so both candidate tickers are printed, nothing is imported, and the trade count
  // stays 2.
  const QStringList astra{testing::avanzaLines().front(),
                          u"2025-05-05;ISK;Köp;AstraZeneca;10;1 500,00;-15 000,00;0;SEK;GB0009895292"_qs};
  const CliRun ambiguous = run({QStringLiteral("import-csv"),
                                write("astra.csv", testing::avanzaFile(broker::TextEncoding::utf8, astra))});
  EXPECT_EQ(ambiguous.exitCode, 1);
  EXPECT_TRUE(has(ambiguous.out, "ambiguous, candidates:")) << ambiguous.out;
  EXPECT_TRUE(has(ambiguous.out, "AZN.ST")) << ambiguous.out;
  EXPECT_TRUE(has(ambiguous.out, "AZN.L")) << ambiguous.out;
  EXPECT_EQ(state()["trades"].size(), 2u);

  // The user settles it: the pick is imported and remembered for the next import.
  const QString astraFile = write("astra.csv", testing::avanzaFile(broker::TextEncoding::utf8, astra));
  // Each malformed pick exits 2 and imports nothing. The first names a ticker that is not a
  // candidate, the second names an ISIN that is not in the file, and the third has no "=ticker"
  // part.
  for (const char* pick : {"GB0009895292=ZZZNONE", "SE0000115446=AZN.ST", "GB0009895292"}) {
    const CliRun bad = run(
        {QStringLiteral("import-csv"), astraFile, QStringLiteral("--instrument"), QString::fromLatin1(pick)});
    EXPECT_EQ(bad.exitCode, 2) << pick << "\n" << bad.out;
  }
  EXPECT_EQ(state()["trades"].size(), 2u);
  // The pick is accepted in lowercase, so the ISIN and the ticker are matched regardless of case.
  const CliRun picked = run({QStringLiteral("import-csv"), astraFile, QStringLiteral("--instrument"),
                             QStringLiteral("gb0009895292=azn.st")});
  EXPECT_EQ(picked.exitCode, 0) << picked.out << picked.err;
  EXPECT_TRUE(has(picked.out, "added:        1")) << picked.out;
  // Without --instrument, the next run uses the remembered pick and finds the row already
  // imported, so it exits 0.
  const CliRun later = run({QStringLiteral("import-csv"), astraFile});
  EXPECT_EQ(later.exitCode, 0) << later.out;
  EXPECT_TRUE(has(later.out, "already here: 1")) << later.out;
  bool azn = false;
  const Json after = state();
  for (const auto& [id, trade] : after["trades"].items()) azn = azn || trade["ticker"] == "AZN.ST";
  EXPECT_TRUE(azn);

  // Out of reach: said so, nothing guessed, nothing imported for those rows.
  standin_->fault({{"path", "/v1/finance/search"}, {"status", 503}, {"times", -1}});
  const QStringList saab{testing::avanzaLines().front(),
                         u"2025-05-05;ISK;Köp;Saab B;10;500,00;-5 000,00;0;SEK;SE0021921269"_qs};
  const CliRun away = run({QStringLiteral("import-csv"),
                           write("saab.csv", testing::avanzaFile(broker::TextEncoding::utf8, saab))});
  EXPECT_EQ(away.exitCode, 1);
  EXPECT_TRUE(has(away.out, "could not be reached")) << away.out;
  // The count stays 3, the two clean trades plus the picked one, so nothing was guessed for the
  // unreachable row.
  EXPECT_EQ(state()["trades"].size(), 3u);

  // Usage errors exit 2. The cases are: no file argument, a file that does not exist, a preset
  // name the CLI does not know, and --portfolio with no value after it.
  for (const QStringList& args :
       {QStringList{QStringLiteral("import-csv")},
        QStringList{QStringLiteral("import-csv"), QStringLiteral("/no/such/file.csv")},
        QStringList{QStringLiteral("import-csv"), write("x.csv", "a;b\n1;2\n"), QStringLiteral("--preset"),
                    QStringLiteral("degiro")},
        QStringList{QStringLiteral("import-csv"), write("y.csv", "a;b\n1;2\n"),
                    QStringLiteral("--portfolio")}}) {
    EXPECT_EQ(run(args).exitCode, 2) << args.join(u' ').toStdString();
  }
}

// A header the presets do not fully know is not guessed at: the command names the missing column
// and asks for --map; the map given once is remembered for files with the same header.
TEST_F(CliImportCsvTest, AnUnknownHeaderNeedsAMapThatIsThenRemembered) {
  QStringList lines = testing::avanzaLines().mid(0, 3);
  // Renaming the price column means no preset matches the whole header, and the CLI refuses to
  // guess.
  lines[0].replace(u";Kurs;"_qs, u";Pris;"_qs);
  const QString file = write("renamed.csv", testing::avanzaFile(broker::TextEncoding::utf8, lines));
  const CliRun refused = run({QStringLiteral("import-csv"), file});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_TRUE(has(refused.err, "\"Kurs\"")) << refused.err;
  EXPECT_TRUE(has(refused.err, "--map")) << refused.err;

  // Each key=column pair names the header column for one field. "Typ av transaktion" keeps its
  // spaces as part of the value.
  const QString mapText = QStringLiteral(
      "date=Datum,account=Konto,side=Typ av "
      "transaktion,quantity=Antal,price=Pris,fee=Courtage,currency=Valuta,isin=ISIN");
  // A map that names a column absent from the header is refused before anything is read into the
  // database.
  const CliRun badMap = run({QStringLiteral("import-csv"), file, QStringLiteral("--map"), u"date=Dag"_qs});
  EXPECT_EQ(badMap.exitCode, 2);
  EXPECT_TRUE(has(badMap.err, "no column \"Dag\"")) << badMap.err;

  const CliRun mapped = run({QStringLiteral("import-csv"), file, QStringLiteral("--map"), mapText});
  EXPECT_EQ(mapped.exitCode, 0) << mapped.out << mapped.err;
  EXPECT_TRUE(has(mapped.out, "added:        2")) << mapped.out;

  // Without --map, the map stored for this header is found again, and the two rows imported by the
  // previous run are recognised as already here.
  const CliRun remembered = run({QStringLiteral("import-csv"), file});
  EXPECT_EQ(remembered.exitCode, 0) << remembered.err;
  EXPECT_TRUE(has(remembered.out, "already here: 2")) << remembered.out;
}

TEST_F(CliImportCsvTest, HelpNamesTheOptions) {
  const CliRun help = run({QStringLiteral("help"), QStringLiteral("import-csv")});
  EXPECT_EQ(help.exitCode, 0);
  // Besides every option, the help text must also contain "noon".
  for (const char* option : {"--preset", "--map", "--portfolio", "--instrument", "--dry-run", "noon"}) {
    EXPECT_TRUE(has(help.out, option)) << option;
  }
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
