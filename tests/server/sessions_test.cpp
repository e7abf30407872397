// How sessions end: unused too long, open too long, replaced by a new sign-in of the same device, and
// by log-out, which no ban or version check stands in the way of. The server's clock is moved; the
// store may have been written by the release before sessions expired.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "domain/chain.h"
#include "schema_v1.h"
#include "server_fixture.h"
#include "store_access.h"

namespace vantory::testing {
namespace VANTORY_TEST_FILE_ID {

using nlohmann::json;

constexpr std::chrono::seconds days(int n) {
  return std::chrono::hours(24 * n);
}

class SessionsTest : public ServerTest {};

TEST_P(SessionsTest, ASessionEndsAfterThirtyDaysUnusedOrAYearAfterItsLogIn) {
  auto a = account("sam", "dev-sam-000001");
  struct Step {
    int day;  // on the server's clock, from the sign-up
    int status;
  };
  auto walk = [&](const std::vector<Step>& steps) {
    for (const auto& step : steps) {
      server->moveClock(days(step.day));
      auto r = a->call("GET", "/v1/me");
      EXPECT_EQ(r.status, step.status) << "day " << step.day;
      // The program's "log in again": any 401 but invalid_credentials.
      if (r.status == 401) {
        EXPECT_EQ(r.json()["error"], "unauthenticated");
      }
    }
  };
  // Used every 29 days it lives on; 30 days unused end it for good.
  walk({{29, 200}, {58, 200}, {87, 200}, {117, 401}, {118, 401}});

  // Used every 20 days, a session still ends 365 days after its log-in.
  server->moveClock(days(120));
  ASSERT_EQ(a->logIn("sam", "password-sam").status, 200);
  std::vector<Step> steps;
  for (int day = 140; day <= 480; day += 20) steps.push_back({day, 200});
  steps.push_back({484, 200});
  steps.push_back({485, 401});
  walk(steps);

  // A new log-in starts over.
  ASSERT_EQ(a->logIn("sam", "password-sam").status, 200);
  EXPECT_EQ(a->call("GET", "/v1/me").status, 200);
}

TEST_P(SessionsTest, ASignInEndsTheDevicesEarlierSessionOnThatAccountOnly) {
  auto pc = account("tess", "dev-tess-00001");
  auto laptop = device("dev-tess-00002");
  ASSERT_EQ(laptop->logIn("tess", "password-tess").status, 200);
  const auto first = pc->token;
  ASSERT_EQ(pc->logIn("tess", "password-tess").status, 200);
  EXPECT_EQ(pc->call("GET", "/v1/me").status, 200);
  auto stale = device("dev-tess-00001");
  stale->token = first;
  EXPECT_EQ(stale->call("GET", "/v1/me").status, 401);
  EXPECT_EQ(laptop->call("GET", "/v1/me").status, 200);  // other devices keep theirs

  // The same device signing in to another account leaves its session here alone.
  account("uma", "dev-uma-000001");
  auto sameMachine = device("dev-tess-00001");
  ASSERT_EQ(sameMachine->logIn("uma", "password-uma").status, 200);
  EXPECT_EQ(pc->call("GET", "/v1/me").status, 200);
  EXPECT_EQ(pc->call("GET", "/v1/me").json()["devices"].size(), 2U);
}

TEST_P(SessionsTest, LogOutAndPushWithdrawalPassTheBanAndVersionChecks) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> commands;  // {USER} stands for the case's user name
    int refusedWith;                                 // what other requests of the session get
  };
  const std::vector<Case> cases{
      {"outdated app", {{"set-min-version", "9.0"}}, 426},
      {"banned account", {{"ban-account", "{USER}", "--reason", "Abuse"}}, 403},
      {"both", {{"set-min-version", "9.0"}, {"ban-account", "{USER}", "--reason", "Abuse"}}, 426},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string user = "ending" + std::to_string(++n);
    auto a = account(user, "dev-ending-000" + std::to_string(n));
    ASSERT_EQ(a->call("PUT", "/v1/me/push-token", json{{"token", "push-1"}}).status, 204);
    for (auto words : c.commands) {
      for (auto& w : words) {
        if (w == "{USER}") w = user;
      }
      ASSERT_EQ(admin(words), 0);
    }
    EXPECT_EQ(a->call("GET", "/v1/me").status, c.refusedWith);
    EXPECT_EQ(a->call("DELETE", "/v1/me/push-token").status, 204);
    EXPECT_EQ(a->call("DELETE", "/v1/sessions/current").status, 204);
    ASSERT_EQ(admin({"clear-min-version"}), 0);
    ASSERT_EQ(admin({"unban-account", user}), 0);
    EXPECT_EQ(a->call("GET", "/v1/me").status, 401);  // it really ended
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, SessionsTest, ::testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

// A store written by the release before sessions expired: its sessions get a creation and a last-use
// time on the upgrade, and only those the lifetimes have ended are ended.
class UpgradeTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::postgres && !testPostgres()) GTEST_SKIP() << "VANTORY_TEST_PG is not set";
    server = std::make_unique<ServerProcess>(VANTORY_SERVER_PATH, GetParam());
  }
  std::unique_ptr<ServerProcess> server;
};

TEST_P(UpgradeTest, ExistingSessionsKeepWorkingUnlessTheirLifetimeIsOver) {
  using namespace std::chrono;
  const std::int64_t now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  const std::int64_t day = 24LL * 3600 * 1000;
  struct Case {
    const char* name;
    int createdDaysAgo;
    std::optional<int> deviceSeenDaysAgo;  // nothing: no device row
    int status;
  };
  const std::vector<Case> cases{
      {"recent", 10, 1, 200},
      {"old but in use", 300, 2, 200},
      {"no device row, recent", 5, std::nullopt, 200},
      {"older than a year", 400, 1, 401},
      {"unused for 40 days", 60, 40, 401},
      {"no device row, unused for 31 days", 31, std::nullopt, 401},
  };
  std::string sql;
  if (GetParam() == Backend::sqlite) {
    std::filesystem::create_directories(std::filesystem::path(server->sqlitePath()).parent_path());
    sql = std::string("PRAGMA user_version=1;") + sqliteSchemaV1;
  } else {
    sql = std::string(
              "CREATE TABLE schema_meta(version INTEGER NOT NULL); INSERT INTO schema_meta VALUES(1);") +
          postgresSchemaV1;
  }
  sql +=
      "INSERT INTO accounts(id, username, username_key, password_hash, head_hash, created_at) VALUES(1, "
      "'old', 'old', 'not-a-hash', '" +
      std::string(zeroHash) + "', " + std::to_string(now - 500 * day) + ");";
  sql += "INSERT INTO login_failures(key, at) VALUES('account:old', " + std::to_string(now - 60000) + ");";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    const std::string deviceId = "'dev-old-" + std::to_string(i) + "'";
    sql += "INSERT INTO sessions(token_digest, account_id, device_id, created_at) VALUES('" +
           sha256Hex("token-" + std::to_string(i)) + "', 1, " + deviceId + ", " +
           std::to_string(now - c.createdDaysAgo * day) + ");";
    if (c.deviceSeenDaysAgo) {
      sql += "INSERT INTO devices(account_id, device_id, device_name, last_seen_at) VALUES(1, " + deviceId +
             ", 'Old PC', " + std::to_string(now - *c.deviceSeenDaysAgo * day) + ");";
    }
  }
  storeExec(*server, sql);

  server->start();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    DeviceClient d(server->port(), "dev-old-" + std::to_string(i));
    d.token = "token-" + std::to_string(i);
    EXPECT_EQ(d.call("GET", "/v1/me").status, cases[i].status);
  }
  // The failed log-in counted before the upgrade still counts.
  EXPECT_EQ(storeNumber(*server, "SELECT COUNT(*) FROM attempts WHERE key='account:old'"), 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, UpgradeTest, ::testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::testing
