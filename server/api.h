#pragma once

// The HTTP API under "/v1/": accounts, sessions, the signed-in user, devices, push token, support
// tickets, status and sync. Every failure is a status with a JSON body {"error", "message"} (and
// "reason" for a ban); 429 and 503 carry "retry-after" in seconds. Each resource's routes are in
// server/routes/, over the guard and body readers of route_support.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "net/http_server.h"
#include "server/server_alerts.h"
#include "server/store.h"
#include "server/text.h"

namespace vantory::server {

struct ApiOptions {
  // Records larger than this are refused one by one; valid records are far smaller.
  std::size_t maxRecordBytes = 16 * 1024;
  // Records returned per sync answer, and pending records accepted per request.
  std::size_t pageSize = 500;
  // Failed password attempts allowed per account and per client address in any hour.
  std::int64_t failedLoginsPerHour = 100;
  // Sign-ups allowed per client address in any hour: each costs a 19 MiB password hash, and an
  // account is what the other limits are counted by.
  std::int64_t signUpsPerHour = 10;
  SessionLifetime sessions;
  // Behind a reverse proxy every peer is the proxy: take the client address from the last entry of
  // X-Forwarded-For instead. Only safe when the proxy sets that header itself.
  bool trustForwardedFor = false;
  // Unix milliseconds of now.
  std::function<std::int64_t()> clock = nowMillis;
};

// A clock for tests: now moved by the whole number of seconds written in the file at `path` (no file
// or an empty one: not moved), read again at every call so that a test can move it while the server
// runs. The server uses it only when started with VANTORY_SERVER_TEST_CLOCK set.
std::function<std::int64_t()> movableClock(std::string path);

class Api {
 public:
  Api(Store& store, ServerAlerts& alerts, ApiOptions options);

  void addRoutes(net::Router& router);

 private:
  Store& store_;
  ServerAlerts& alerts_;
  ApiOptions options_;
};

}  // namespace vantory::server
