// The server's limits, each with its clear answer: password attempts counted atomically, sign-ups per
// address, records and tickets per account, a bounded wait for the database, and open connections.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "server_fixture.h"
#include "store_access.h"

namespace vantory::testing {
namespace VANTORY_TEST_FILE_ID {

using nlohmann::json;
using namespace std::chrono_literals;

std::string zeros() {
  return std::string(64, '0');
}

// Wrong passwords: at most 5 an hour per account and address. The server takes client addresses from
// X-Forwarded-For here so that one test can speak from several.
class PasswordLimitTest : public ServerTest {
  std::vector<std::string> serverArgs() override {
    return {"--failed-logins-per-hour", "5", "--trust-forwarded-for"};
  }

 protected:
  net::ClientResponse attempt(const std::string& login, const std::string& password,
                              const std::string& address) {
    DeviceClient d(server->port(), "dev-guesser-01");
    return d.raw("POST", "/v1/sessions", json{{"login", login}, {"password", password}}.dump(),
                 {{"X-Forwarded-For", address}});
  }
};

TEST_P(PasswordLimitTest, ConcurrentWrongPasswordsCannotAllPassOneCount) {
  account("vera", "dev-vera-00001");
  // Right passwords never use up the budget.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(attempt("vera", "password-vera", "10.0.0.1").status, 200) << i;

  // 24 guesses at once from many addresses, as many as the server has threads in flight together:
  // checked and counted in separate steps, several would pass a count of 4 before any was added.
  std::atomic<int> wrong{0};
  std::atomic<int> limited{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 4; ++i) {
        const auto status =
            attempt("vera", "guess-" + std::to_string(i), "10.0." + std::to_string(t) + ".9").status;
        if (status == 401) ++wrong;
        if (status == 429) ++limited;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 5);
  EXPECT_EQ(limited.load(), 19);
  EXPECT_EQ(attempt("vera", "password-vera", "10.0.0.1").status, 429);
}

TEST_P(PasswordLimitTest, AttemptsOfEveryNameAreForgottenAfterAnHour) {
  for (const auto* name : {"ghost-a", "ghost-b", "ghost-c"}) {
    ASSERT_EQ(attempt(name, "whatever-1", "10.7.7.7").status, 401);
  }
  ASSERT_EQ(storeNumber(*server, "SELECT COUNT(*) FROM attempts"), 6);  // name and address each
  server->moveClock(61min);
  ASSERT_EQ(attempt("ghost-d", "whatever-1", "10.7.7.8").status, 401);
  // Only the last attempt's two rows are left: names tried once are not kept for ever.
  EXPECT_EQ(storeNumber(*server, "SELECT COUNT(*) FROM attempts"), 2);
}

INSTANTIATE_TEST_SUITE_P(Stores, PasswordLimitTest, ::testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

class SignUpLimitTest : public ServerTest {
  std::vector<std::string> serverArgs() override {
    return {"--signups-per-hour", "3", "--trust-forwarded-for"};
  }

 protected:
  net::ClientResponse signUp(const std::string& username, const std::string& address) {
    DeviceClient d(server->port(), "dev-" + username);
    return d.raw("POST", "/v1/accounts", json{{"username", username}, {"password", "long enough"}}.dump(),
                 {{"X-Forwarded-For", address}});
  }
};

TEST_P(SignUpLimitTest, SignUpsPerAddressAreLimitedForAnHour) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(signUp("newbie" + std::to_string(i), "10.1.1.1").status, 201) << i;
  auto r = signUp("newbie3", "10.1.1.1");
  ASSERT_EQ(r.status, 429);
  EXPECT_EQ(r.json()["error"], "rate_limited");
  EXPECT_NE(r.json()["message"].get<std::string>().find("sign-ups"), std::string::npos);
  const auto retryAfter = std::stoi(r.header("retry-after").value_or("0"));
  EXPECT_GT(retryAfter, 3000);
  EXPECT_LE(retryAfter, 3600);
  EXPECT_EQ(signUp("newbie0", "10.1.1.1").status, 409);  // a taken name is answered as such
  EXPECT_EQ(signUp("newbie3", "10.1.1.2").status, 201);  // other addresses are not held up
  server->moveClock(61min);
  EXPECT_EQ(signUp("newbie4", "10.1.1.1").status, 201);
}

INSTANTIATE_TEST_SUITE_P(Stores, SignUpLimitTest, ::testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

class AccountCapTest : public ServerTest {
  std::vector<std::string> serverArgs() override { return {"--max-records", "3", "--max-tickets", "2"}; }
};

TEST_P(AccountCapTest, RecordsAndTicketsStopAtTheCapWithAMessage) {
  auto a = account("wes", "dev-wes-000001");
  auto other = account("xia", "dev-xia-000001");
  std::vector<Json> made;
  auto push = [&](DeviceClient& d, const std::vector<Json>& pending) {
    json body{{"last_seq", 0}, {"last_hash", zeros()}, {"pending", json::array()}};
    for (const auto& p : pending) body["pending"].push_back(json::parse(p.dump()));
    return d.call("POST", "/v1/sync", body);
  };
  auto fresh = [&](int n) {
    std::vector<Json> out;
    for (int i = 0; i < n; ++i) {
      out.push_back(portfolioRecord("dev-wes-000001", "P" + std::to_string(made.size())));
      made.push_back(out.back());
    }
    return out;
  };
  struct Step {
    const char* name;
    std::vector<Json> pending;
    int status;
    int head;  // the log's size afterwards
  };
  const std::vector<Step> steps{
      {"two fit", fresh(2), 200, 2},
      {"two more do not, and neither is kept", fresh(2), 403, 2},
      {"a record already in the log costs nothing", {made[0], made[2]}, 200, 3},
      {"the log is full", fresh(1), 403, 3},
      {"pulling still works", {}, 200, 3},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    auto r = push(*a, step.pending);
    EXPECT_EQ(r.status, step.status) << r.body;
    if (r.status == 403) {
      EXPECT_EQ(r.json()["error"], "limit_reached");
      EXPECT_NE(r.json()["message"].get<std::string>().find("records"), std::string::npos);
    }
    EXPECT_EQ(push(*a, {}).json()["head_seq"], step.head);
  }
  EXPECT_EQ(push(*other, {portfolioRecord("dev-xia-000001", "Mine")}).status, 200);

  ASSERT_EQ(a->call("POST", "/v1/me/tickets", json{{"body", "One"}}).status, 201);
  auto r = a->call("POST", "/v1/me/tickets", json{{"body", "Two"}});
  ASSERT_EQ(r.status, 201);
  const auto path = "/v1/me/tickets/" + std::to_string(r.json()["id"].get<std::int64_t>());
  r = a->call("POST", "/v1/me/tickets", json{{"body", "Three"}});
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.json()["error"], "limit_reached");
  EXPECT_NE(r.json()["message"].get<std::string>().find("tickets"), std::string::npos);
  EXPECT_EQ(a->call("GET", "/v1/me/tickets").json()["tickets"].size(), 2U);
  EXPECT_EQ(a->call("POST", path + "/messages", json{{"body", "More on two"}}).status, 201);
  EXPECT_EQ(other->call("POST", "/v1/me/tickets", json{{"body", "Mine"}}).status, 201);
}

INSTANTIATE_TEST_SUITE_P(Stores, AccountCapTest, ::testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

// A request whose store work waits on a lock someone else holds answers 503 at its deadline, instead
// of a 500 or no answer at all.
class DeadlineTest : public ServerTest {
  std::vector<std::string> serverArgs() override { return {"--request-deadline", "1"}; }
};

TEST_P(DeadlineTest, AStoreHeldByAnotherClientAnswers503AtTheDeadline) {
  auto a = account("yan", "dev-yan-000001");
  const auto body = json{{"last_seq", 0},
                         {"last_hash", zeros()},
                         {"pending", json::array({portfolioRecord("dev-yan-000001", "Held")})}};
  auto lock = std::make_unique<StoreLock>(*server);
  auto answer = std::async(std::launch::async, [&] { return a->call("POST", "/v1/sync", body); });
  // The deadline is a second; without one the answer would wait for the lock (or never come).
  const bool answered = answer.wait_for(20s) == std::future_status::ready;
  lock.reset();
  ASSERT_TRUE(answered) << "no answer while the store was held";
  auto r = answer.get();
  EXPECT_EQ(r.status, 503) << r.body;
  EXPECT_EQ(r.json()["error"], "busy");
  EXPECT_TRUE(r.header("retry-after").has_value());

  r = a->call("POST", "/v1/sync", body);
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json()["head_seq"], 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, DeadlineTest, ::testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

// One PostgreSQL connection, held by a request that waits on a lock: the next request waits for it a
// bounded time and answers 503, and the first one completes once the lock is gone.
class PoolWaitTest : public ServerTest {
  std::vector<std::string> serverArgs() override {
    return {"--pg-connections", "1", "--pg-wait-seconds", "1", "--request-deadline", "60"};
  }
};

TEST_P(PoolWaitTest, NoFreeConnectionAnswers503) {
  auto a = account("zoe", "dev-zoe-000001");
  auto lock = std::make_unique<StoreLock>(*server);
  auto held = std::async(std::launch::async, [&] { return a->call("GET", "/v1/me").status; });
  // Wait until the request is inside PostgreSQL, waiting on the lock with the pool's one connection.
  for (int i = 0; i < 500; ++i) {
    if (storeNumber(*server,
                    "SELECT COUNT(*) FROM pg_locks l JOIN pg_database d ON d.oid = l.database "
                    "WHERE NOT l.granted AND d.datname = current_database()") > 0) {
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  auto other = device("dev-zoe-000002");
  auto waiting = std::async(std::launch::async, [&] { return other->call("GET", "/v1/status"); });
  const bool answered = waiting.wait_for(20s) == std::future_status::ready;
  lock.reset();
  ASSERT_TRUE(answered) << "no answer while the only connection was taken";
  auto r = waiting.get();
  EXPECT_EQ(r.status, 503) << r.body;
  EXPECT_EQ(r.json()["error"], "busy");
  EXPECT_EQ(held.get(), 200);
  EXPECT_EQ(device("dev-zoe-000002")->call("GET", "/v1/status").status, 200);
}

INSTANTIATE_TEST_SUITE_P(Stores, PoolWaitTest, ::testing::Values(Backend::postgres), backendName);

class ConnectionCapTest : public ServerTest {
  std::vector<std::string> serverArgs() override { return {"--max-connections", "3"}; }
};

TEST_P(ConnectionCapTest, AConnectionBeyondTheCapIsRefusedUntilOneCloses) {
  std::vector<std::unique_ptr<DeviceClient>> open;
  for (int i = 0; i < 3; ++i) {
    open.push_back(device("dev-open-00000" + std::to_string(i)));
    ASSERT_EQ(open.back()->call("GET", "/v1/status").status, 200);  // and stays connected
  }
  // The fourth is answered 503 and closed; the answer may be lost to the close, never served.
  try {
    auto r = device("dev-open-000009")->call("GET", "/v1/status");
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.json()["error"], "busy");
  } catch (const std::exception&) {
  }
  EXPECT_EQ(open.front()->call("GET", "/v1/status").status, 200);

  open.pop_back();  // one closes; the server sees it go and lets a new one in
  int status = 0;
  for (int i = 0; i < 200 && status != 200; ++i) {
    try {
      status = device("dev-open-000009")->call("GET", "/v1/status").status;
    } catch (const std::exception&) {
      status = 0;
    }
    if (status != 200) std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(status, 200);
}

INSTANTIATE_TEST_SUITE_P(Stores, ConnectionCapTest, ::testing::Values(Backend::sqlite), backendName);

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::testing
