#pragma once

// The record log's exchange: POST /v1/sync takes the device's pending records and answers with the
// records after the device's position.

#include "server/routes/route_support.h"

namespace vantory::server::routes {

void addSyncRoutes(net::Router& router, const RouteContext& context);

}  // namespace vantory::server::routes
