// vantory-cli's live market data: `quote` and `figures` without --quotes, against quote-standin
// through VANTORY_QUOTE_BASE.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "data/storage/database.h"
#include "domain/record_builders.h"
#include "tests/data/market/standin.h"
#include "tests/support/temp_dir.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// Outcome of one CLI run: the exit code, or -1 when run sees an abnormal exit such as a crash or
// kill, plus everything the process wrote to stdout and stderr.
struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// One quote-standin serves every test in the suite and is started once in SetUpTestSuite, while
// each test gets its own TempDir and so its own database file.
class CliQuoteTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { standin_ = new testing::Standin(); }
  static void TearDownTestSuite() {
    delete standin_;
    standin_ = nullptr;
  }

  // Runs the CLI with the system environment plus VANTORY_QUOTE_BASE set to `base` and VANTORY_DB
  // set to this test's database. It waits up to 60 s and reads both streams only after the wait.
  CliRun run(const QStringList& args, const QString& base) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VANTORY_QUOTE_BASE"), base);
    env.insert(QStringLiteral("VANTORY_DB"), QString::fromStdString(dir_.file("vantory.sqlite")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VANTORY_CLI_PATH), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
  }
  // Aims the CLI at the shared standin; the two-argument form lets a test pass another base, such
  // as an address off loopback.
  CliRun run(const QStringList& args) { return run(args, standin_->base().toString()); }

  static testing::Standin* standin_;
  testing::TempDir dir_;
};

testing::Standin* CliQuoteTest::standin_ = nullptr;

TEST_F(CliQuoteTest, QuoteShowsPriceChangeCurrencyAndFreshness) {
  const CliRun r = run({QStringLiteral("quote"), QStringLiteral("VOLV-B.ST"), QStringLiteral("AAPL"),
                        QStringLiteral("ZZZNONE")});
  // Of the three symbols, only ZZZNONE has no quote, yet the exit code is 1 while the other rows
  // still print.
  EXPECT_EQ(r.exitCode, 1) << "one symbol has no quote\n" << r.err;
  EXPECT_NE(r.out.find("SYMBOL"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("VOLV-B.ST"), std::string::npos);
  EXPECT_NE(r.out.find("SEK"), std::string::npos);
  EXPECT_NE(r.out.find("USD"), std::string::npos);
  EXPECT_NE(r.out.find("fresh"), std::string::npos);
  EXPECT_NE(r.out.find("ZZZNONE"), std::string::npos);
  EXPECT_NE(r.out.find("no quote"), std::string::npos);

  const CliRun json = run({QStringLiteral("quote"), QStringLiteral("--json"), QStringLiteral("EURSEK=X")});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // With --json the output is an array holding one row per requested symbol.
  const Json rows = Json::parse(json.out);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["currency"], "SEK");
  EXPECT_EQ(rows[0]["stale"], false);
  EXPECT_GT(rows[0]["price"].get<double>(), 5);
}

TEST_F(CliQuoteTest, CachedQuotesShowAsStaleWhenTheServiceFails) {
  // This first run fills quote_cache in the same database file that the block below opens.
  ASSERT_EQ(run({QStringLiteral("quote"), QStringLiteral("SAND.ST")}).exitCode, 0);
  // The cached row is made old, and the service refuses every batch.
  {
    // The database is closed at the end of the block, before the CLI runs again. Moving fetched_at
    // back by 600 makes the cached row old enough not to count as fresh.
    auto db = AppDatabase::open(dir_.file("vantory.sqlite"));
    db->db().exec("UPDATE quote_cache SET fetched_at = fetched_at - 600");
  }
  // "times" -1 keeps the rule in force until clearFaults, so every spark batch gets a 503.
  standin_->fault({{"path", "/v7/finance/spark"}, {"status", 503}, {"times", -1}});
  const CliRun r = run({QStringLiteral("quote"), QStringLiteral("--json"), QStringLiteral("SAND.ST")});
  // Faults are cleared before any assertion, because a failed ASSERT returns early and would leave
  // the shared standin refusing requests in later tests.
  standin_->clearFaults();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out)[0]["stale"], true);
}

TEST_F(CliQuoteTest, PlainHttpOffLoopbackIsRefused) {
  const CliRun r =
      run({QStringLiteral("quote"), QStringLiteral("AAPL")}, QStringLiteral("http://192.0.2.10:8080"));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("VANTORY_QUOTE_BASE"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("loopback"), std::string::npos) << r.err;
}

TEST_F(CliQuoteTest, FiguresWithoutAQuotesFileUseLiveQuotesAndRates) {
  const std::string portfolio = "0190a1b2-0000-7000-8000-000000000001";
  // Each record goes through the CLI's add command as kind, entity id and JSON payload. A failed
  // ASSERT here only leaves the lambda, so the test reports it but carries on.
  const auto add = [&](const RecordDraft& record) {
    const CliRun r =
        run({QStringLiteral("add"), QString::fromStdString(record.kind),
             QString::fromStdString(record.entityId), QString::fromStdString(record.payload.dump())});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  };
  add(portfolioCreate(portfolio, "Live"));
  add(tradeAdd("0190a1b2-0000-7000-8000-000000000002", {.portfolioId = portfolio,
                                                        .ticker = "AAPL",
                                                        .shares = 10,
                                                        .priceNative = 100,
                                                        .nativeCurrency = "USD",
                                                        .enteredPrice = 100,
                                                        .enteredCurrency = "USD",
                                                        .tradeTime = "2025-01-02T15:00:00Z",
                                                        .priceSource = "typed"}));
  // The log is cleared so that the counts below cover only the figures run.
  standin_->clearLog();
  const CliRun r =
      run({QStringLiteral("figures"), QString::fromStdString(portfolio), QStringLiteral("--json")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Json f = Json::parse(r.out);
  ASSERT_EQ(f["holdings"].size(), 1u);
  const Json& h = f["holdings"][0];
  EXPECT_GT(h["value"].get<double>(), 0);
  EXPECT_GT(h["fx"].get<double>(), 5) << "USD in kronor from the live rate";
  // The reference value is the native value times the rate; for example, 1800 USD at fx 10 gives
  // 18000.
  EXPECT_NEAR(h["value_ref"].get<double>(), h["value"].get<double>() * h["fx"].get<double>(), 1e-6);
  // Figures needs exactly one spark batch for the holding's quote and one chart request for the
  // USD rate.
  EXPECT_EQ(standin_->count("/v7/finance/spark"), 1u);
  EXPECT_EQ(standin_->count("/v8/finance/chart/USDSEK=X"), 1u);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
