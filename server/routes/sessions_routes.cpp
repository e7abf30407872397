#include "server/routes/sessions_routes.h"

#include <optional>

#include "server/auth.h"
#include "server/text.h"

namespace vantory::server::routes {

std::string deviceNameOf(const json& body) {
  auto name = optionalTrimmed(body, "device_name").value_or("Unnamed device");
  if (auto problem = printableProblem(name, 1, 64)) invalid("device_name " + *problem);
  return name;
}

ojson openSession(Store& store, std::int64_t accountId, const std::string& username, bool mustChangePassword,
                  const std::string& deviceId, const std::string& deviceName, std::int64_t now) {
  const auto token = newToken();
  store.createSession(tokenDigest(token), accountId, deviceId, deviceName, now);
  ojson out;
  out["token"] = token;
  out["account_id"] = accountId;
  out["username"] = username;
  out["must_change_password"] = mustChangePassword;
  return out;
}

void addSessionRoutes(net::Router& router, const RouteContext& context) {
  router.add("POST", "/v1/sessions", context.guarded(Guard::device, [context](Request& req, Caller& caller) {
    const auto body = objectBody(req);
    const auto login = trim(requiredText(body, "login"));
    const auto password = requiredText(body, "password");
    const auto deviceName = deviceNameOf(body);
    const auto keys = context.failureKeys(req, login);
    context.checkFailureBudget(keys);
    auto account = login.size() <= 64 ? context.store.accountByUsername(login) : std::nullopt;
    if (!account) {
      verifyAgainstDummy(password);
      context.addFailure(keys);
      fail(401, "invalid_credentials", "wrong user name or password");
    }
    if (!verifyPassword(account->passwordHash, password)) {
      context.addFailure(keys);
      fail(401, "invalid_credentials", "wrong user name or password");
    }
    if (account->banReason) banned(*account->banReason);
    return Response::json(
        200, openSession(context.store, account->id, account->username, account->mustChangePassword,
                         *caller.deviceId, deviceName, nowMillis()));
  }));

  router.add("DELETE", "/v1/sessions/current",
             context.guarded(Guard::sessionAnyState, [context](Request&, Caller& caller) {
               context.store.deleteSession(caller.session->tokenDigest);
               return Response::empty(204);
             }));
}

}  // namespace vantory::server::routes
