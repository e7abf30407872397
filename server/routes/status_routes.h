#pragma once

// The server's status for any caller: GET /v1/status.

#include "server/routes/route_support.h"

namespace vantory::server::routes {

void addStatusRoutes(net::Router& router, const RouteContext& context);

}  // namespace vantory::server::routes
