#pragma once

// What every routes file shares: failures answered as {"error", "message"} (and "reason" for a ban,
// "retry-after" for 429 and 503), the JSON body readers, the guard each endpoint runs behind, and the
// hourly budgets of password attempts and sign-ups.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_server.h"
#include "server/api.h"
#include "server/server_alerts.h"
#include "server/store.h"

namespace vantory::server::routes {

using net::Request;
using net::Response;
using nlohmann::json;
using ojson = nlohmann::ordered_json;

// A failure answered to the client; thrown inside handlers and turned into a response by the guard.
struct ApiFailure {
  int status;
  std::string code;
  std::string message;
  std::optional<std::string> reason;
  std::optional<std::int64_t> retryAfter;
};

[[noreturn]] void fail(int status, std::string code, std::string message);
// 400 "invalid" with that message.
[[noreturn]] void invalid(std::string message);
// 403 "banned" with the ban's reason.
[[noreturn]] void banned(const std::string& reason);
// 401: the token named no live session, or its account is gone.
[[noreturn]] void sessionEnded(const char* message = "the session has ended; log in again");

// The request body, which must be a JSON object nested no deeper than the shared limit: a 400 that
// says which when not.
json objectBody(const Request& req);
// A text field that must be present.
std::string requiredText(const json& body, const char* key);
// An optional text field: absent, null or empty after trimming give nothing.
std::optional<std::string> optionalTrimmed(const json& body, const char* key);

// What a guarded handler knows about its caller.
struct Caller {
  std::optional<std::string> deviceId;    // the X-Device-Id header; always set behind Guard::device
  std::optional<SessionContext> session;  // set behind the session guards
};

enum class Guard {
  none,             // status: only the device ban applies
  device,           // sign-up, log-in: device ban, minimum version and an X-Device-Id
  session,          // everything else
  sessionAnyState,  // also allowed while the account must change its password
  sessionEnding,    // log-out, push-token withdrawal: a live session only, no ban, version or password
                    // check, so that a session can always be ended
};

using GuardedHandler = std::function<Response(Request&, Caller&)>;

// What the handlers work with. It holds references and a copy of the options, so handlers capture
// it by value.
struct RouteContext {
  Store& store;
  ServerAlerts& alerts;
  ApiOptions options;

  // The handler behind the checks `guard` asks for, with the request's deadline set for the store. An
  // ApiFailure thrown by either becomes its answer; a reached cap answers 403 "limit_reached" and a
  // store that ran out of time 503 "busy".
  [[nodiscard]] net::Handler guarded(Guard guard, GuardedHandler handler) const;

  [[nodiscard]] std::int64_t now() const { return options.clock(); }

  // The client's address: the peer, or the last X-Forwarded-For entry when the proxy is trusted.
  [[nodiscard]] std::string clientAddress(const Request& req) const;
  // The keys a password attempt for that user name is counted under: the account and the address.
  [[nodiscard]] std::vector<std::string> passwordKeys(const Request& req, std::string_view username) const;
  // Takes one attempt under every key from the hour's budget of `limit`, in one atomic step, before
  // the work it pays for; refuses with 429 (that message and "retry-after") when a key has none left.
  // The time of the attempt, to give it back with.
  std::int64_t takeAttempt(const std::vector<std::string>& keys, std::int64_t limit,
                           const char* message) const;
  // Takes a password attempt, runs `verify`, and gives the attempt back when it proves right: only
  // wrong passwords use up the budget, and concurrent guesses cannot pass one count together.
  [[nodiscard]] bool passwordAttempt(const Request& req, std::string_view username,
                                     const std::function<bool()>& verify) const;
};

}  // namespace vantory::server::routes
