#pragma once

// The account's devices and the calling device's push token: DELETE /v1/me/devices/:device,
// PUT and DELETE /v1/me/push-token.

#include "server/routes/route_support.h"

namespace vantory::server::routes {

void addDeviceRoutes(net::Router& router, const RouteContext& context);

}  // namespace vantory::server::routes
