/*
 * Registers GET /v1/status for callers with no session; the answer is a JSON object that carries
 * min_app_version only when that setting is stored.
 */
#include "server/routes/status_routes.h"

namespace vantory::server::routes {

void addStatusRoutes(net::Router& router, const RouteContext& context) {
  router.add("GET", "/v1/status", context.guarded(Guard::none, [context](Request&, Caller&) {
    ojson out = ojson::object();
    if (auto minimum = context.store.setting("min_app_version")) out["min_app_version"] = *minimum;
    return Response::json(200, out);
  }));
}

}  // namespace vantory::server::routes
