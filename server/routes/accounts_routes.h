#pragma once

// Sign-up and the signed-in user's account: POST /v1/accounts, GET, PATCH and DELETE /v1/me,
// POST /v1/me/password.

#include "server/routes/route_support.h"

namespace vantory::server::routes {

void addAccountRoutes(net::Router& router, const RouteContext& context);

}  // namespace vantory::server::routes
