#pragma once

// The signed-in user's support tickets: GET and POST /v1/me/tickets, GET /v1/me/tickets/:id,
// POST /v1/me/tickets/:id/messages and /v1/me/tickets/:id/read.

#include "server/routes/route_support.h"

namespace vantory::server::routes {

void addTicketRoutes(net::Router& router, const RouteContext& context);

}  // namespace vantory::server::routes
