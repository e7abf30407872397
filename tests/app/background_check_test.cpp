// `vantory --background-check` as a cron job runs it: the program itself, a real database and a
// quote-standin, and no session bus, so no notification service answers.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QProcess>
#include <QProcessEnvironment>
#include <nlohmann/json.hpp>

#include "data/services/alert_checker.h"
#include "data/services/notifier.h"
#include "data/stack/local_store.h"
#include "data/storage/clock.h"
#include "domain/ids.h"
#include "tests/data/alerts/recording_platform.h"
#include "tests/data/market/standin.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_device.h"
#include "ui/core/notification_texts.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::Standin;

// The stand-in answers AAPL at `price` dollars, its market open around the real now.
void answerAapl(Standin& standin, double price) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const nlohmann::json meta = {
      {"symbol", "AAPL"},
      {"currency", "USD"},
      {"exchangeName", "NMS"},
      {"fullExchangeName", "NasdaqGS"},
      {"instrumentType", "EQUITY"},
      {"regularMarketPrice", price},
      {"previousClose", price - 1},
      {"currentTradingPeriod", {{"regular", {{"start", now - 3600}, {"end", now + 3600}}}}}};
  const nlohmann::json results =
      nlohmann::json::array({{{"symbol", "AAPL"}, {"response", nlohmann::json::array({{{"meta", meta}}})}}});
  standin.fault({{"path", "/v7/finance/spark"},
                 {"status", 200},
                 {"times", -1},
                 {"content_type", "application/json"},
                 {"body", nlohmann::json{{"spark", {{"result", results}, {"error", nullptr}}}}.dump()}});
}

int count(AppDatabase& db, const std::string& sql) {
  return db.db().execAndGet(sql).getInt();
}

// With nobody to show it to, a "once" alert that would fire now is not spent, and no note of the
// day is used up: the check says why and fails. The same check with a notification service then
// fires it, so it was there to be spent.
TEST(BackgroundCheck, WithoutANotificationServiceNothingIsCheckedOrSpent) {
  Standin standin;
  answerAapl(standin, 150);
  testing::TempDir dir;
  const std::string path = dir.file("vantory.sqlite");
  SystemClock clock;
  const std::string alertId = newId(clock.instant());
  {
    LocalStore store(path, clock);
    store.records().append(
        alertSet(alertId, {.ticker = "AAPL", .condition = "above", .price = 100, .currency = "USD"}));
    // Last seen below the line: above it now is a crossing.
    SQLite::Statement side(store.database().db(), "INSERT INTO alert_sides VALUES (?, 'outside', ?)");
    side.bind(1, alertId);
    side.bind(2, static_cast<std::int64_t>(QDateTime::currentSecsSinceEpoch() - 600));
    side.exec();
  }

  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("VANTORY_DB"), QString::fromStdString(path));
  environment.insert(QStringLiteral("VANTORY_QUOTE_BASE"), standin.base().toString());
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QStringLiteral("unix:path=/nonexistent/vantory-no-bus"));
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(VANTORY_EXE_PATH), {QStringLiteral("--background-check")});
  ASSERT_TRUE(program.waitForFinished(60000));
  const QString err = QString::fromUtf8(program.readAllStandardError());
  EXPECT_EQ(program.exitCode(), 1) << err.toStdString();
  EXPECT_TRUE(err.contains(QStringLiteral("no notification service"))) << err.toStdString();

  {
    LocalStore store(path, clock);
    EXPECT_EQ(count(store.database(), "SELECT COUNT(*) FROM records WHERE kind = 'alert.fired'"), 0);
    EXPECT_EQ(count(store.database(), "SELECT COUNT(*) FROM notification_log"), 0);
    EXPECT_EQ(count(store.database(), "SELECT COUNT(*) FROM alert_sides WHERE side = 'outside'"), 1);
    EXPECT_TRUE(store.records().state().alerts().find(alertId)->armed);
  }

  testing::TestDevice device(path, clock, {.market = testing::marketAt(standin.base())});
  std::vector<PlatformNotification> shown;
  LocalNotifier notifier(true, std::make_unique<testing::RecordingPlatform>(&shown));
  notifier.init(notificationTexts(QStringLiteral("en")));
  AlertChecker checker(*device.db, *device.records, *device.market, notifier, clock,
                       [] { return notificationTexts(QStringLiteral("en")); });
  const auto result = testing::run(checker.check(true)).get();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->fired.size(), 1U);
  EXPECT_EQ(shown.size(), 1U);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
