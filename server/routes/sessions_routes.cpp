/*
 * Log-in and log-out, plus the two helpers that sign-up shares: deviceNameOf reads and checks the
 * device name, and openSession creates a session and builds the answer that hands its token to the
 * client. Log-in looks the account up inside the password attempt, so the budget is taken before
 * any lookup or hashing.
 */
#include "server/routes/sessions_routes.h"

#include <optional>

#include "server/auth.h"
#include "server/text.h"

namespace vantory::server::routes {

std::string deviceNameOf(const json& body) {
  // The default name is itself within the 1 to 64 printable characters checked next.
  auto name = optionalTrimmed(body, "device_name").value_or("Unnamed device");
  if (auto problem = printableProblem(name, 1, 64)) invalid("device_name " + *problem);
  return name;
}

ojson openSession(const RouteContext& context, std::int64_t accountId, const std::string& username,
                  bool mustChangePassword, const std::string& deviceId, const std::string& deviceName,
                  std::int64_t now) {
  // Only the digest is stored; the token itself exists only in this answer.
  const auto token = newToken();
  context.store.createSession(tokenDigest(token), accountId, deviceId, deviceName, now,
                              context.options.sessions);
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
    std::optional<Account> account;
    const bool right = context.passwordAttempt(req, login, [&] {
      // A login longer than 64 characters is not looked up. Like an unknown name, it burns a dummy
      // verification, so both take as long as a wrong password.
      account = login.size() <= 64 ? context.store.accountByUsername(login) : std::nullopt;
      if (!account) {
        verifyAgainstDummy(password);
        return false;
      }
      return verifyPassword(account->passwordHash, password);
    });
    // An unknown name and a wrong password get the same answer.
    if (!right) fail(401, "invalid_credentials", "wrong user name or password");
    // The ban is checked only after the password proved right, so the attempt has already been
    // given back.
    if (account->banReason) banned(*account->banReason);
    return Response::json(200,
                          openSession(context, account->id, account->username, account->mustChangePassword,
                                      *caller.deviceId, deviceName, context.now()));
  }));

  // Ending a session passes no ban or version check: a banned or outdated program can still sign out.
  router.add("DELETE", "/v1/sessions/current",
             context.guarded(Guard::sessionEnding, [context](Request&, Caller& caller) {
               // Deletes only the session behind the caller's token. Other sessions of the account
               // stay open.
               context.store.deleteSession(caller.session->tokenDigest);
               return Response::empty(204);
             }));
}

}  // namespace vantory::server::routes
