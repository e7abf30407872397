/*
 * Builds the clock used in tests and wires every resource's routes onto a router through one
 * shared context of store, alerts and options.
 */
#include "server/api.h"

#include <fstream>
#include <stdexcept>

#include "server/routes/accounts_routes.h"
#include "server/routes/devices_routes.h"
#include "server/routes/route_support.h"
#include "server/routes/sessions_routes.h"
#include "server/routes/status_routes.h"
#include "server/routes/sync_routes.h"
#include "server/routes/tickets_routes.h"

namespace vantory::server {

std::function<std::int64_t()> movableClock(std::string path) {
  return [path = std::move(path)] {
    std::int64_t seconds = 0;
    std::ifstream in(path);
    // With no file, in is false and seconds stays 0. An empty file fails at end of input, also 0.
    // Only text that is not a whole number throws. A file holding 3600 moves now by 3,600,000 ms.
    if (in && !(in >> seconds) && !in.eof()) {
      // A test that wrote something else must not run on an unmoved clock unnoticed.
      throw std::runtime_error("the test clock file holds no whole number of seconds");
    }
    return nowMillis() + seconds * 1000;
  };
}

// store and alerts are held by reference, so both must outlive the Api.
Api::Api(Store& store, ServerAlerts& alerts, ApiOptions options)
    : store_(store), alerts_(alerts), options_(std::move(options)) {}

void Api::addRoutes(net::Router& router) {
  const routes::RouteContext context{store_, alerts_, options_};
  routes::addAccountRoutes(router, context);
  routes::addSessionRoutes(router, context);
  routes::addDeviceRoutes(router, context);
  routes::addTicketRoutes(router, context);
  routes::addStatusRoutes(router, context);
  routes::addSyncRoutes(router, context);
}

}  // namespace vantory::server
