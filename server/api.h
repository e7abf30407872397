#pragma once

// The HTTP API under "/v1/": accounts, sessions, the signed-in user, devices, push token, support
// tickets, status and sync. Every failure is a status with a JSON body {"error", "message"} (and
// "reason" for a ban); 429 carries "retry-after" in seconds. Each resource's routes are in
// server/routes/, over the guard and body readers of route_support.

#include <cstddef>
#include <cstdint>

#include "net/http_server.h"
#include "server/server_alerts.h"
#include "server/store.h"

namespace vantory::server {

struct ApiOptions {
  // Records larger than this are refused one by one; valid records are far smaller.
  std::size_t maxRecordBytes = 16 * 1024;
  // Records returned per sync answer, and pending records accepted per request.
  std::size_t pageSize = 500;
  // Failed log-ins allowed per account and per client address in any hour.
  std::int64_t failedLoginsPerHour = 100;
  // Behind a reverse proxy every peer is the proxy: take the client address from the last entry of
  // X-Forwarded-For instead. Only safe when the proxy sets that header itself.
  bool trustForwardedFor = false;
};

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
