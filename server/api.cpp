#include "server/api.h"

#include "server/routes/accounts_routes.h"
#include "server/routes/devices_routes.h"
#include "server/routes/route_support.h"
#include "server/routes/sessions_routes.h"
#include "server/routes/status_routes.h"
#include "server/routes/sync_routes.h"
#include "server/routes/tickets_routes.h"

namespace vantory::server {

Api::Api(Store& store, ServerAlerts& alerts, ApiOptions options)
    : store_(store), alerts_(alerts), options_(options) {}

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
