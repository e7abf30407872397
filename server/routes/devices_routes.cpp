/*
 * Endpoints for revoking one of the account's devices and for setting or withdrawing the calling
 * device's push token. Every handler runs behind the session guards and acts only on the caller's
 * own account and device, as taken from caller.session.
 */
#include "server/routes/devices_routes.h"

#include <optional>
#include <string>

namespace vantory::server::routes {

void addDeviceRoutes(net::Router& router, const RouteContext& context) {
  router.add("DELETE", "/v1/me/devices/:device",
             context.guarded(Guard::session, [context](Request& req, Caller& caller) {
               // The lookup is scoped to the caller's account, so a device id belonging to another
               // account gets the same 404 as an unknown one.
               if (!context.store.revokeDevice(caller.session->accountId, req.params.at("device"))) {
                 fail(404, "not_found", "no such device on this account");
               }
               return Response::empty(204);
             }));

  router.add("PUT", "/v1/me/push-token",
             context.guarded(Guard::session, [context](Request& req, Caller& caller) {
               const auto body = objectBody(req);
               const auto token = requiredText(body, "token");
               // requiredText accepts an empty string, so the length is checked here.
               if (token.empty() || token.size() > 4096) invalid("token must be 1-4096 characters");
               context.store.setPushToken(caller.session->accountId, caller.session->deviceId, token);
               return Response::empty(204);
             }));

  // Part of signing out, so, like log-out, it passes no ban or version check.
  router.add("DELETE", "/v1/me/push-token",
             context.guarded(Guard::sessionEnding, [context](Request&, Caller& caller) {
               // Clearing with nullopt removes the token for this session's device only.
               context.store.setPushToken(caller.session->accountId, caller.session->deviceId, std::nullopt);
               return Response::empty(204);
             }));
}

}  // namespace vantory::server::routes
