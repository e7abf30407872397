/*
 * Registers sign-up and the signed-in account's endpoints on the router. Each handler runs behind
 * RouteContext::guarded, reads its body through the route_support readers, and reports a refusal
 * by throwing through fail, invalid or sessionEnded, which the guard turns into the JSON answer.
 * Operations that ask for the password again go through confirmPassword, so those guesses draw on
 * the same hourly budget as log-ins. Sign-up ends by opening the device's first session through
 * openSession from the sessions routes.
 */
#include "server/routes/accounts_routes.h"

#include <optional>
#include <string>

#include "server/auth.h"
#include "server/routes/sessions_routes.h"
#include "server/text.h"

namespace vantory::server::routes {

namespace {

// The name is trimmed before it is checked, and a bad name ends the request with a 400.
std::string usernameOf(const json& body) {
  auto username = trim(requiredText(body, "username"));
  if (auto problem = usernameProblem(username)) invalid(*problem);
  return username;
}

// Absent, null or blank gives no e-mail and skips the check. Only non-empty text is validated.
std::optional<std::string> emailOf(const json& body) {
  auto email = optionalTrimmed(body, "email");
  if (email) {
    if (auto problem = emailProblem(*email)) invalid(*problem);
  }
  return email;
}

// A live session whose account has been deleted is answered 401, as if the session had ended.
Account accountOf(const RouteContext& context, const Caller& caller) {
  auto account = context.store.accountById(caller.session->accountId);
  if (!account) sessionEnded();
  return *account;
}

// A password given to confirm an operation counts against the same budget as log-ins.
void confirmPassword(const RouteContext& context, const Request& req, const Account& account,
                     const std::string& password) {
  // Answered 403, not 401, because the session itself is fine. A right password gives its attempt
  // back inside passwordAttempt.
  if (!context.passwordAttempt(req, account.username,
                               [&] { return verifyPassword(account.passwordHash, password); })) {
    fail(403, "wrong_password", "the password is wrong");
  }
}

}  // namespace

void addAccountRoutes(net::Router& router, const RouteContext& context) {
  // Guard::device guarantees caller.deviceId, which the session opened below dereferences.
  router.add("POST", "/v1/accounts", context.guarded(Guard::device, [context](Request& req, Caller& caller) {
    const auto body = objectBody(req);
    const auto username = usernameOf(body);
    const auto password = requiredText(body, "password");
    if (auto problem = passwordProblem(password)) invalid(*problem);
    const auto email = emailOf(body);
    const auto deviceName = deviceNameOf(body);
    // Refuse a taken name before spending a password hash on it, and count the hash against the
    // address's hourly budget before spending it.
    if (context.store.accountByUsername(username)) fail(409, "username_taken", "that user name is taken");
    (void)context.takeAttempt({"signup:" + context.clientAddress(req)}, context.options.signUpsPerHour,
                              "too many sign-ups from this address; try again later");
    // Hashing comes after the validation, the name check and the budget, since it is the costly
    // step.
    const auto hash = hashPassword(password);
    const auto now = context.now();
    // An empty id is answered with the same 409 as the check above, which covers a name taken
    // after that check.
    auto id = context.store.createAccount(username, email, hash, now);
    if (!id) fail(409, "username_taken", "that user name is taken");
    // A new account never has to change its password, so the flag is false. The 201 answer carries
    // the new session's token.
    return Response::json(201, openSession(context, *id, username, false, *caller.deviceId, deviceName, now));
  }));

  router.add("GET", "/v1/me", context.guarded(Guard::session, [context](Request&, Caller& caller) {
    const auto account = accountOf(context, caller);
    ojson out;
    out["account_id"] = account.id;
    // Appended rather than "#" + text: GCC 12 at -O3 reports a false overlap for the latter.
    std::string display = "#";
    display += std::to_string(account.id);
    out["account_id_display"] = std::move(display);
    out["username"] = account.username;
    // An account without an e-mail gets an explicit null rather than a missing field.
    out["email"] = account.email ? ojson(*account.email) : ojson(nullptr);
    out["devices"] = ojson::array();
    for (const auto& d : context.store.devices(account.id)) {
      ojson row;
      row["device_id"] = d.deviceId;
      row["device_name"] = d.deviceName;
      row["last_seen_at"] = isoFromMillis(d.lastSeenAt);
      // Marks the row of the device whose session is making this request.
      row["this_device"] = d.deviceId == caller.session->deviceId;
      out["devices"].push_back(std::move(row));
    }
    return Response::json(200, out);
  }));

  // The password is demanded even for an e-mail-only change. An absent field keeps its stored
  // value, while a present one is revalidated, and "email": null or "" clears the address, because
  // emailOf gives nothing.
  router.add("PATCH", "/v1/me", context.guarded(Guard::session, [context](Request& req, Caller& caller) {
    const auto body = objectBody(req);
    auto account = accountOf(context, caller);
    confirmPassword(context, req, account, requiredText(body, "password"));
    const auto username = body.contains("username") ? usernameOf(body) : account.username;
    const auto email = body.contains("email") ? emailOf(body) : account.email;
    // A false return is answered as a taken user name.
    if (!context.store.updateProfile(account.id, username, email)) {
      fail(409, "username_taken", "that user name is taken");
    }
    ojson out;
    out["username"] = username;
    out["email"] = email ? ojson(*email) : ojson(nullptr);
    return Response::json(200, out);
  }));

  router.add("DELETE", "/v1/me", context.guarded(Guard::session, [context](Request& req, Caller& caller) {
    const auto body = objectBody(req);
    const auto account = accountOf(context, caller);
    // The password is checked before anything is deleted; a wrong one leaves the account intact.
    confirmPassword(context, req, account, requiredText(body, "password"));
    context.store.deleteAccount(account.id);
    return Response::empty(204);
  }));

  router.add("POST", "/v1/me/password",
             context.guarded(Guard::sessionAnyState, [context](Request& req, Caller& caller) {
               const auto body = objectBody(req);
               const auto account = accountOf(context, caller);
               const auto current = requiredText(body, "current_password");
               const auto next = requiredText(body, "new_password");
               // The current password is checked before the new one is looked at, so a wrong
               // current password costs an attempt even when the new one is also unacceptable.
               confirmPassword(context, req, account, current);
               if (auto problem = passwordProblem(next)) invalid(*problem);
               if (next == current) invalid("the new password must differ from the current one");
               context.store.setPassword(account.id, hashPassword(next), false);
               // Whoever knew the old password loses access; this device stays signed in.
               context.store.deleteSessions(account.id, caller.session->tokenDigest);
               return Response::empty(204);
             }));
}

}  // namespace vantory::server::routes
