/*
 * A googletest fixture, parameterized by storage backend, that starts a fresh server process
 * before each test and gives tests helpers to open device clients, sign up accounts, run admin
 * commands and build a valid portfolio record. SetUp skips the PostgreSQL run when no test server
 * is configured. Otherwise it builds the ServerProcess with the arguments from the overridable
 * serverArgs() and starts it. Every helper then talks to that process through its port.
 */
#pragma once

// The suite runs once over SQLite and once over PostgreSQL (skipped when no test PostgreSQL is given).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "device_client.h"
#include "domain/ids.h"
#include "domain/record_builders.h"
#include "server_process.h"

namespace vantory::testing {

// Gives each instantiation a readable suffix, so a test shows up as ".../Sqlite" or
// ".../Postgres".
inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::sqlite ? "Sqlite" : "Postgres";
}

class ServerTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::postgres && !testPostgres()) {
      GTEST_SKIP()
          << "VANTORY_TEST_PG is not set: no PostgreSQL server to test against (scripts/test starts one)";
    }
    // serverArgs() is read here, before start, so a subclass override takes effect for the whole
    // test.
    server = std::make_unique<ServerProcess>(VANTORY_SERVER_PATH, GetParam(), serverArgs());
    server->start();
  }

  // Subclasses override this to pass extra command-line flags to the server.
  virtual std::vector<std::string> serverArgs() { return {}; }

  std::unique_ptr<DeviceClient> device(const std::string& id, const std::string& version = "0.9.11") {
    return std::make_unique<DeviceClient>(server->port(), id, version);
  }

  // A device signed up as a new account.
  std::unique_ptr<DeviceClient> account(const std::string& username, const std::string& deviceId) {
    auto d = device(deviceId);
    auto r = d->signUp(username, "password-" + username);
    // EXPECT rather than ASSERT, so a failed sign-up is reported but the client is still returned
    // to the caller.
    EXPECT_EQ(r.status, 201) << r.body;
    return d;
  }

  int admin(const std::vector<std::string>& words) { return server->admin(words); }

  std::unique_ptr<ServerProcess> server;
};

inline Instant nowInstant() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

// A valid "portfolio.create" record made by `deviceId`.
inline Json portfolioRecord(const std::string& deviceId, const std::string& name) {
  const auto now = nowInstant();
  // newId is called once for the create payload and once for toRec, and both use the same instant
  // as the record's client time.
  return portfolioCreate(newId(now), name).toRec(newId(now), deviceId, now).toJson();
}

}  // namespace vantory::testing
