// Accounts, sessions, the signed-in user, devices, push token, status, bans and the operator's
// commands, against a real server process.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "server_fixture.h"

namespace vantory::testing {
namespace VANTORY_TEST_FILE_ID {

using nlohmann::json;

class AccountsTest : public ServerTest {};

// The first device signs up and the second logs in to the same account, which gives the account
// the two sessions and two devices checked below.
TEST_P(AccountsTest, SignUpAndLogInAnswerTheSessionFields) {
  auto pc = device("dev-pc-00000001");
  auto r = pc->signUp("Alice", "correct horse");
  ASSERT_EQ(r.status, 201) << r.body;
  const auto signedUp = r.json();
  EXPECT_TRUE(signedUp["token"].is_string());
  // Unpadded base64 of 256 bits takes 43 characters (256 / 6 rounded up), so a shorter token would
  // carry fewer random bits.
  EXPECT_GE(signedUp["token"].get<std::string>().size(), 43U);  // 256 bits in base64
  EXPECT_TRUE(signedUp["account_id"].is_number_integer());
  EXPECT_EQ(signedUp["username"], "Alice");
  EXPECT_EQ(signedUp["must_change_password"], false);

  auto laptop = device("dev-laptop-0002");
  // The log-in name is trimmed and matched without regard to case. The answer still gives the name
  // in the case it was stored with at sign-up.
  r = laptop->logIn("  alice ", "correct horse");  // trimmed, any case
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json()["account_id"], signedUp["account_id"]);
  EXPECT_EQ(r.json()["username"], "Alice");
  // Each log-in opens its own session, so its token differs from the one given at sign-up.
  EXPECT_NE(r.json()["token"], signedUp["token"]);

  r = laptop->call("GET", "/v1/me");
  ASSERT_EQ(r.status, 200) << r.body;
  const auto me = r.json();
  EXPECT_EQ(me["account_id"], signedUp["account_id"]);
  EXPECT_TRUE(me["account_id_display"].is_string());
  EXPECT_TRUE(me["email"].is_null());
  ASSERT_EQ(me["devices"].size(), 2U);
  int thisDevice = 0;
  for (const auto& d : me["devices"]) {
    EXPECT_TRUE(parseIsoInstant(d["last_seen_at"].get<std::string>()).has_value());
    // Exactly one listed device must be flagged as the caller's, and it must be the one whose
    // token made this request.
    if (d["this_device"] == true) {
      ++thisDevice;
      EXPECT_EQ(d["device_id"], "dev-laptop-0002");
      EXPECT_EQ(d["device_name"], "dev-laptop-0002 pc");
    }
  }
  EXPECT_EQ(thisDevice, 1);
}

// Every refusal answers with a JSON body that carries both an error code and a message, whichever
// check failed.
TEST_P(AccountsTest, RefusedSignUpsAndLogIns) {
  account("bob", "dev-bob-000001");
  struct Case {
    const char* name;
    std::string path;
    std::string body;
    bool withDeviceId;
    int status;
    std::string error;
  };
  const std::vector<Case> cases{
      {"name taken in another case", "/v1/accounts", R"({"username":"BOB","password":"long enough"})", true,
       409, "username_taken"},
      {"short password", "/v1/accounts", R"({"username":"carol","password":"short"})", true, 400, "invalid"},
      {"name with a space", "/v1/accounts", R"({"username":"car ol","password":"long enough"})", true, 400,
       "invalid"},
      {"bad e-mail", "/v1/accounts", R"({"username":"carol","password":"long enough","email":"nope"})", true,
       400, "invalid"},
      {"not JSON", "/v1/accounts", "{username", true, 400, "invalid"},
      {"no device id", "/v1/accounts", R"({"username":"carol","password":"long enough"})", false, 400,
       "invalid"},
      {"wrong password", "/v1/sessions", R"({"login":"bob","password":"password-bobx"})", true, 401,
       "invalid_credentials"},
      {"unknown user", "/v1/sessions", R"({"login":"nobody","password":"password-bob"})", true, 401,
       "invalid_credentials"},
      {"no password", "/v1/sessions", R"({"login":"bob"})", true, 400, "invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A plain HttpClient is used instead of a device client, so the body, the token and the device
    // id header are fully under the test's control.
    net::HttpClient http("127.0.0.1", server->port());
    net::Headers headers{{"X-App-Version", "0.9.11"}};
    if (c.withDeviceId) headers.emplace_back("X-Device-Id", "dev-carol-0001");
    auto r = http.request("POST", c.path, headers, c.body);
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_EQ(r.json()["error"], c.error);
    EXPECT_TRUE(r.json()["message"].is_string());
  }
}

TEST_P(AccountsTest, TokensAreRequiredAndChecked) {
  auto pc = account("dana", "dev-dana-00001");
  auto anonymous = device("dev-anon-00001");
  // The three cases are no token at all, a malformed token, and a well-formed 43-character token
  // that no session has. Each must give 401 on all four endpoints.
  for (const std::string& token : std::vector<std::string>{"", "not-a-token", std::string(43, 'A')}) {
    if (token.empty()) {
      anonymous->token.reset();
    } else {
      anonymous->token = token;
    }
    for (const auto& [method, path] :
         std::vector<std::pair<std::string, std::string>>{{"GET", "/v1/me"},
                                                          {"POST", "/v1/sync"},
                                                          {"GET", "/v1/me/tickets"},
                                                          {"DELETE", "/v1/sessions/current"}}) {
      auto r = anonymous->call(method, path, json::object());
      EXPECT_EQ(r.status, 401) << method << " " << path;
      EXPECT_EQ(r.json()["error"], "unauthenticated");
    }
  }
  // The real session still works after the rejected attempts.
  EXPECT_EQ(pc->call("GET", "/v1/me").status, 200);
}

TEST_P(AccountsTest, EverySessionEndingActionEndsTheTokensItConcerns) {
  // Log-out ends only the current session.
  auto a = account("erin", "dev-erin-00001");
  auto b = device("dev-erin-00002");
  ASSERT_EQ(b->logIn("erin", "password-erin").status, 200);
  EXPECT_EQ(a->call("DELETE", "/v1/sessions/current").status, 204);
  EXPECT_EQ(a->call("GET", "/v1/me").status, 401);
  EXPECT_EQ(b->call("GET", "/v1/me").status, 200);

  // Revoking a device ends that device's sessions and drops it from the list.
  ASSERT_EQ(a->logIn("erin", "password-erin").status, 200);
  EXPECT_EQ(a->call("DELETE", "/v1/me/devices/dev-erin-00002").status, 204);
  EXPECT_EQ(b->call("GET", "/v1/me").status, 401);
  auto me = a->call("GET", "/v1/me").json();
  ASSERT_EQ(me["devices"].size(), 1U);
  EXPECT_EQ(me["devices"][0]["device_id"], "dev-erin-00001");
  // The device was already revoked, so revoking it again finds nothing and answers 404.
  EXPECT_EQ(a->call("DELETE", "/v1/me/devices/dev-erin-00002").status, 404);

  // A password change ends the other sessions and keeps this one.
  ASSERT_EQ(b->logIn("erin", "password-erin").status, 200);
  // A wrong current password answers 403 and leaves the other sessions alone. The check on b right
  // after confirms it.
  auto r = a->call("POST", "/v1/me/password",
                   json{{"current_password", "wrong one"}, {"new_password", "n3w-password"}});
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.json()["error"], "wrong_password");
  EXPECT_EQ(b->call("GET", "/v1/me").status, 200);
  r = a->call("POST", "/v1/me/password",
              json{{"current_password", "password-erin"}, {"new_password", "short"}});
  EXPECT_EQ(r.status, 400);
  r = a->call("POST", "/v1/me/password",
              json{{"current_password", "password-erin"}, {"new_password", "n3w-password"}});
  EXPECT_EQ(r.status, 204) << r.body;
  EXPECT_EQ(b->call("GET", "/v1/me").status, 401);
  EXPECT_EQ(a->call("GET", "/v1/me").status, 200);
  // From here on only the new password opens a session.
  EXPECT_EQ(b->logIn("erin", "password-erin").status, 401);
  ASSERT_EQ(b->logIn("erin", "n3w-password").status, 200);

  // Deleting the account needs the password, then ends every session and frees the name.
  r = a->call("DELETE", "/v1/me", json{{"password", "password-erin"}});
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.json()["error"], "wrong_password");
  EXPECT_EQ(a->call("DELETE", "/v1/me", json{{"password", "n3w-password"}}).status, 204);
  EXPECT_EQ(a->call("GET", "/v1/me").status, 401);
  EXPECT_EQ(b->call("GET", "/v1/me").status, 401);
  EXPECT_EQ(b->logIn("erin", "n3w-password").status, 401);
  // After deletion, the name can be signed up again by a new device.
  EXPECT_EQ(device("dev-erin-00003")->signUp("erin", "another-password").status, 201);
}

TEST_P(AccountsTest, BansLockOutTheDeviceOrAccount) {
  auto a = account("fay", "dev-fay-000001");
  auto other = account("gus", "dev-gus-000001");

  // admin() returns the exit code of the operator command, and 0 means it succeeded. A device ban
  // blocks even /v1/status and sends back the given reason.
  ASSERT_EQ(admin({"ban-device", "dev-fay-000001", "--reason", "Abuse of the service"}), 0);
  for (const auto& path : {"/v1/status", "/v1/me"}) {
    auto r = a->call("GET", path);
    EXPECT_EQ(r.status, 403) << path;
    EXPECT_EQ(r.json()["error"], "banned");
    EXPECT_EQ(r.json()["reason"], "Abuse of the service");
  }
  EXPECT_EQ(a->logIn("fay", "password-fay").status, 403);
  EXPECT_EQ(other->call("GET", "/v1/status").status, 200);
  ASSERT_EQ(admin({"unban-device", "dev-fay-000001"}), 0);
  EXPECT_EQ(a->call("GET", "/v1/status").status, 200);
  // The ban ended the session; it does not come back with the unban.
  EXPECT_EQ(a->call("GET", "/v1/me").status, 401);

  ASSERT_EQ(a->logIn("fay", "password-fay").status, 200);
  // The operator command finds the account whatever the case of the name.
  ASSERT_EQ(admin({"ban-account", "FAY", "--reason", "Chargeback"}), 0);
  // The open session is answered with the ban at once, so the program locks instead of asking for a
  // log-in that would only be refused.
  for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
           {"GET", "/v1/me"}, {"POST", "/v1/sync"}, {"GET", "/v1/me/tickets"}}) {
    // The same body goes to every call, including the GETs, which do not use it.
    auto r = a->call(method, path, json{{"last_seq", 0}});
    EXPECT_EQ(r.status, 403) << method << " " << path;
    EXPECT_EQ(r.json()["error"], "banned");
    EXPECT_EQ(r.json()["reason"], "Chargeback");
  }
  // The token from before the account ban is kept because the log-in below replaces it. It is
  // restored afterwards to show that an account ban, unlike a device ban, does not end sessions.
  const auto bannedToken = a->token;
  auto r = a->logIn("fay", "password-fay");
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.json()["reason"], "Chargeback");
  EXPECT_EQ(device("dev-fay-000002")->logIn("fay", "password-fay").status, 403);
  EXPECT_EQ(other->call("GET", "/v1/me").status, 200);
  ASSERT_EQ(admin({"unban-account", "fay"}), 0);
  a->token = bannedToken;
  EXPECT_EQ(a->call("GET", "/v1/me").status, 200);  // the session outlived the ban
  EXPECT_EQ(a->logIn("fay", "password-fay").status, 200);

  // A ban without "--reason" and a ban on an unknown account both fail with a non-zero exit code.
  EXPECT_NE(admin({"ban-account", "fay"}), 0);  // a ban needs a reason
  EXPECT_NE(admin({"ban-account", "nobody-here", "--reason", "x"}), 0);
}

TEST_P(AccountsTest, MinimumVersionAndForcedPasswordChange) {
  auto a = account("hal", "dev-hal-000001");
  // The minimum is raised above the version that device() uses by default. The status call still
  // answers, but sync is refused with 426.
  ASSERT_EQ(admin({"set-min-version", "0.9.12"}), 0);
  auto r = a->call("GET", "/v1/status");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.json()["min_app_version"], "0.9.12");
  r = a->call("POST", "/v1/sync",
              json{{"last_seq", 0}, {"last_hash", std::string(64, '0')}, {"pending", json::array()}});
  EXPECT_EQ(r.status, 426);
  EXPECT_EQ(r.json()["error"], "upgrade_required");
  // A device at exactly the minimum version may log in, so the check allows an equal version.
  auto newer = device("dev-hal-000002", "0.9.12");
  EXPECT_EQ(newer->logIn("hal", "password-hal").status, 200);
  ASSERT_EQ(admin({"clear-min-version"}), 0);
  r = a->call("GET", "/v1/status");
  EXPECT_FALSE(r.json().contains("min_app_version"));
  EXPECT_EQ(a->call("GET", "/v1/me").status, 200);

  // A forced change ends the open session. The next log-in reports the flag, and other endpoints
  // answer 403 until the password is changed.
  ASSERT_EQ(admin({"force-password-change", "hal"}), 0);
  EXPECT_EQ(a->call("GET", "/v1/me").status, 401);
  r = a->logIn("hal", "password-hal");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.json()["must_change_password"], true);
  r = a->call("GET", "/v1/me");
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.json()["error"], "must_change_password");
  r = a->call("POST", "/v1/me/password",
              json{{"current_password", "password-hal"}, {"new_password", "password-hal"}});
  // Reusing the current password is refused even though it is correct.
  EXPECT_EQ(r.status, 400);  // the same password again is no change
  r = a->call("POST", "/v1/me/password",
              json{{"current_password", "password-hal"}, {"new_password", "fresh-pass"}});
  EXPECT_EQ(r.status, 204);
  EXPECT_EQ(a->call("GET", "/v1/me").status, 200);
  EXPECT_EQ(device("dev-hal-000003")->logIn("hal", "fresh-pass").json()["must_change_password"], false);
}

TEST_P(AccountsTest, ProfileUpdate) {
  auto a = account("ivy", "dev-ivy-000001");
  account("jon", "dev-jon-000001");
  // Every profile update carries the password, and a wrong one is refused before the other fields
  // are looked at.
  auto r =
      a->call("PATCH", "/v1/me", json{{"password", "nope-nope"}, {"username", "ivy2"}, {"email", nullptr}});
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.json()["error"], "wrong_password");
  // "JON" collides with "jon" because names are compared without regard to case.
  r = a->call("PATCH", "/v1/me", json{{"password", "password-ivy"}, {"username", "JON"}, {"email", nullptr}});
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.json()["error"], "username_taken");
  // The username and e-mail are trimmed before they are stored. A null e-mail in the next call
  // clears the stored address.
  r = a->call("PATCH", "/v1/me",
              json{{"password", "password-ivy"}, {"username", " ivy.b "}, {"email", " ivy@example.org "}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json()["username"], "ivy.b");
  auto me = a->call("GET", "/v1/me").json();
  EXPECT_EQ(me["username"], "ivy.b");
  EXPECT_EQ(me["email"], "ivy@example.org");
  r = a->call("PATCH", "/v1/me",
              json{{"password", "password-ivy"}, {"username", "ivy.b"}, {"email", nullptr}});
  ASSERT_EQ(r.status, 200);
  EXPECT_TRUE(a->call("GET", "/v1/me").json()["email"].is_null());
  // The renamed account logs in under its new name with the unchanged password.
  EXPECT_EQ(device("dev-ivy-000002")->logIn("ivy.b", "password-ivy").status, 200);
}

TEST_P(AccountsTest, PushTokenIsKeptPerDevice) {
  auto a = account("kim", "dev-kim-000001");
  EXPECT_EQ(a->call("PUT", "/v1/me/push-token", json{{"token", "push-abc"}}).status, 204);
  // A token that is not a string, or an empty one, gets 400.
  EXPECT_EQ(a->call("PUT", "/v1/me/push-token", json{{"token", 5}}).status, 400);
  EXPECT_EQ(a->call("PUT", "/v1/me/push-token", json{{"token", ""}}).status, 400);
  EXPECT_EQ(a->call("DELETE", "/v1/me/push-token").status, 204);
  EXPECT_EQ(a->call("DELETE", "/v1/me/push-token").status, 204);  // withdrawing twice is fine
}

TEST_P(AccountsTest, UnknownPathsAndMethods) {
  auto a = account("lee", "dev-lee-000001");
  auto r = a->call("GET", "/v1/nothing");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.json()["error"], "not_found");
  // The path exists but only for POST, so the server answers 405 here rather than the 404 given to
  // an unknown path.
  r = a->call("GET", "/v1/sync");
  EXPECT_EQ(r.status, 405);
}

TEST_P(AccountsTest, RequestBodiesAreLimited) {
  auto a = account("max", "dev-max-000001");
  // Default limit 4 MiB: a 5 MiB body is refused before it is read.
  auto r = a->raw("POST", "/v1/me/tickets", std::string(5 * 1024 * 1024, ' '));
  EXPECT_EQ(r.status, 413);
  EXPECT_EQ(r.json()["error"], "too_large");
  // The server is still there for the next request.
  EXPECT_EQ(device("dev-max-000002")->logIn("max", "password-max").status, 200);
}

TEST_P(AccountsTest, DataSurvivesARestart) {
  auto a = account("ned", "dev-ned-000001");
  const auto record = portfolioRecord("dev-ned-000001", "Pension");
  auto r =
      a->call("POST", "/v1/sync",
              json{{"last_seq", 0}, {"last_hash", std::string(64, '0')}, {"pending", json::array({record})}});
  ASSERT_EQ(r.status, 200);
  const auto head = r.json()["head_hash"];
  // kill() ends the process without a clean stop. The data must already be stored when sync
  // answers.
  server->kill();
  server->start();
  auto b = device("dev-ned-000002");
  ASSERT_EQ(b->logIn("ned", "password-ned").status, 200);
  r = b->call("POST", "/v1/sync", json{{"last_seq", 0}, {"last_hash", std::string(64, '0')}});
  ASSERT_EQ(r.status, 200);
  // A second device syncing from the start sees the same head sequence and hash that the first
  // device's sync produced before the restart.
  EXPECT_EQ(r.json()["head_seq"], 1);
  EXPECT_EQ(r.json()["head_hash"], head);
}

// Each test runs once per backend, and backendName names the instances.
INSTANTIATE_TEST_SUITE_P(Stores, AccountsTest, ::testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

// Failed log-ins are limited per account and per client address; the server trusts X-Forwarded-For
// here so that one test can speak from several addresses.
class LoginLimitTest : public ServerTest {
  // The server is started with this extra argument for every test of this suite.
  std::vector<std::string> serverArgs() override { return {"--trust-forwarded-for"}; }
};

TEST_P(LoginLimitTest, TheHundredAndFirstFailedLogInIsRefused) {
  account("olga", "dev-olga-00001");
  account("pete", "dev-pete-00001");
  // The first forwarded address never changes, while the address limit still tells apart the last
  // entries. This implies the server keys on the last address in the header. A fresh DeviceClient
  // is used for each attempt.
  auto attempt = [&](const std::string& login, const std::string& password, const std::string& address) {
    DeviceClient d(server->port(), "dev-attacker-1");
    return d.raw("POST", "/v1/sessions",
                 json{{"login", login}, {"password", password}, {"device_name", "x"}}.dump(),
                 {{"X-Forwarded-For", "198.51.100.1, " + address}});
  };
  // Many failures at once, as an attacker would send them (and so the hashing runs on every core).
  auto failMany = [&](const std::function<net::ClientResponse(int)>& one) {
    // Four threads take every fourth index, starting at 0, 1, 2 and 3, which covers 0 to 99 once
    // each. The result counts answers other than 401, so 0 means all 100 failures were plain
    // rejections.
    std::atomic<int> unexpected{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        for (int i = t; i < 100; i += 4) {
          if (one(i).status != 401) ++unexpected;
        }
      });
    }
    for (auto& t : threads) t.join();
    return unexpected.load();
  };
  // Per account: 100 failures from changing addresses, then even the right password waits.
  ASSERT_EQ(failMany([&](int i) { return attempt("olga", "wrong-password", "10.0.0." + std::to_string(i)); }),
            0);
  // This 101st attempt carries the right password from a fresh address and is still refused. The
  // limit is kept per account, whatever the address.
  auto r = attempt("olga", "password-olga", "10.0.1.1");
  ASSERT_EQ(r.status, 429);
  EXPECT_EQ(r.json()["error"], "rate_limited");
  const auto retryAfter = std::stoi(r.header("retry-after").value_or("0"));
  // Retry-After is checked in seconds, and the wait is expected to be between 3000 and 3600.
  EXPECT_GT(retryAfter, 3000);
  EXPECT_LE(retryAfter, 3600);
  // Another account at the same fresh address is unaffected.
  EXPECT_EQ(attempt("pete", "password-pete", "10.0.1.1").status, 200);

  // Per address: 100 failures on many names, then that address waits and others do not.
  ASSERT_EQ(failMany([&](int i) { return attempt("guess" + std::to_string(i), "whatever1", "10.9.9.9"); }),
            0);
  r = attempt("pete", "password-pete", "10.9.9.9");
  EXPECT_EQ(r.status, 429);
  EXPECT_TRUE(r.header("retry-after").has_value());
  // A neighbouring address is not limited, so the limit applies to each exact address.
  EXPECT_EQ(attempt("pete", "password-pete", "10.9.9.8").status, 200);
}

INSTANTIATE_TEST_SUITE_P(Stores, LoginLimitTest, ::testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::testing
