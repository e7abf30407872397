/*
 * Shared machinery for every endpoint. guarded wraps a handler with the device, version and
 * session checks and turns thrown failures into JSON answers. The body readers and fail helpers
 * throw ApiFailure for the guard to catch. takeAttempt and passwordAttempt keep hourly budgets in
 * the store: an attempt is recorded before the work it pays for, and passwordAttempt gives it back
 * when the password proves right.
 */
#include "server/routes/route_support.h"

#include <algorithm>
#include <utility>

#include "domain/json_depth.h"
#include "server/auth.h"
#include "server/text.h"

namespace vantory::server::routes {

namespace {

// The width of the sliding window that every budget is counted over.
constexpr std::int64_t hourMillis = 3600 * 1000;
// A session's "last used" (and its device's "last seen") is written at most this often, so reads
// stay reads.
constexpr std::int64_t touchEveryMillis = 60 * 1000;
// What a client is asked to wait after a 503.
constexpr std::int64_t busyRetrySeconds = 5;

// retry-after is set only when a retry delay is given, that is, for the 429 and 503 answers built
// in this file.
Response toResponse(const ApiFailure& f) {
  ojson body;
  body["error"] = f.code;
  body["message"] = f.message;
  if (f.reason) body["reason"] = *f.reason;
  auto r = Response::json(f.status, body);
  if (f.retryAfter) r.headers.emplace_back("retry-after", std::to_string(*f.retryAfter));
  return r;
}

// Allows 1 to 128 visible ASCII characters: "abc def" fails on the space. Bytes of 128 and above
// read as negative where char is signed, so they fail the first test.
bool deviceIdWellFormed(const std::string& id) {
  if (id.empty() || id.size() > 128) return false;
  for (char c : id) {
    if (c <= 32 || c >= 127) return false;
  }
  return true;
}

// The first seven characters, passed through usernameKey, must equal "bearer ". The rest is
// trimmed and must be 1 to 512 characters. Anything else gives no token, which the guard answers
// with 401.
std::optional<std::string> bearerToken(const Request& req) {
  auto auth = req.header("Authorization");
  if (!auth || auth->size() < 7) return std::nullopt;
  auto scheme = usernameKey(auth->substr(0, 7));
  if (scheme != "bearer ") return std::nullopt;
  auto token = trim(auth->substr(7));
  if (token.empty() || token.size() > 512) return std::nullopt;
  return token;
}

}  // namespace

// Always throws: every caller is declared [[noreturn]], and the throw carries no reason and no
// retry delay.
void fail(int status, std::string code, std::string message) {
  throw ApiFailure{status, std::move(code), std::move(message), std::nullopt, std::nullopt};
}

void invalid(std::string message) {
  fail(400, "invalid", std::move(message));
}

// The message is always the word "banned"; the ban's own text travels in "reason".
void banned(const std::string& reason) {
  throw ApiFailure{403, "banned", "banned", reason, std::nullopt};
}

void sessionEnded(const char* message) {
  fail(401, "unauthenticated", message);
}

json objectBody(const Request& req) {
  // Named apart from other unreadable bodies, so a client that nests too deep learns why.
  if (jsonTooDeepAt(req.body)) invalid(jsonTooDeepMessage());
  auto value = net::parseJson(req.body);
  // The parser also refuses numbers beyond what a double holds (1e400).
  if (!value) invalid("the request body is not valid JSON, or holds a number out of range");
  if (!value->is_object()) invalid("the request body must be a JSON object");
  return std::move(*value);
}

std::string requiredText(const json& body, const char* key) {
  auto it = body.find(key);
  // A non-string value such as 5 is reported as missing. An empty string is accepted.
  if (it == body.end() || !it->is_string()) invalid(std::string(key) + " is required");
  return it->get<std::string>();
}

std::optional<std::string> optionalTrimmed(const json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  // A value that is present but not text, such as a number, is a 400 rather than nothing.
  if (!it->is_string()) invalid(std::string(key) + " must be text");
  auto text = trim(it->get<std::string>());
  // "   " trims to empty and counts as absent.
  if (text.empty()) return std::nullopt;
  return text;
}

// The checks run in the order that makes the most specific answer win: a banned device or account
// first, then an outdated app, then the session. A banned account's sessions are answered with the
// ban even once they have expired, so that the program stays locked rather than asking for a log-in.
net::Handler RouteContext::guarded(Guard guard, GuardedHandler handler) const {
  // The lambda holds its own copy of the context, whose store and alerts stay references to the
  // shared objects, and takes ownership of the handler.
  return [context = *this, guard, handler = std::move(handler)](Request& req) -> Response {
    auto& store = context.store;
    // Lives for the whole call, so the header checks, the session lookup and the handler's own
    // store calls all run under the request's deadline.
    const RequestDeadline deadline(req.deadline);
    const bool ending = guard == Guard::sessionEnding;
    try {
      Caller caller;
      if (auto device = req.header("X-Device-Id")) {
        // A malformed device id is refused even when ending a session. Only the device-ban lookup
        // is skipped then.
        if (!deviceIdWellFormed(*device)) invalid("X-Device-Id is malformed");
        if (!ending) {
          if (auto reason = store.deviceBan(*device)) banned(*reason);
        }
        caller.deviceId = *device;
      }
      // When a minimum app version is set, a request with no X-App-Version header counts as too
      // old. Guard::none and sessionEnding skip this check.
      if (guard != Guard::none && !ending) {
        if (auto minimum = store.setting("min_app_version")) {
          auto version = req.header("X-App-Version");
          if (!version || versionOlderThan(*version, *minimum)) {
            fail(426, "upgrade_required", "this app version is no longer supported; please update");
          }
        }
      }
      if (guard == Guard::device && !caller.deviceId) invalid("X-Device-Id is required");
      if (guard == Guard::session || guard == Guard::sessionAnyState || ending) {
        auto token = bearerToken(req);
        if (!token) fail(401, "unauthenticated", "a session token is required");
        const auto digest = tokenDigest(*token);
        auto session = store.session(digest);
        // The stored digest is compared again in constant time; no match, or no session, gives
        // 401.
        if (!session || !digestsEqual(session->tokenDigest, digest)) sessionEnded();
        if (!ending) {
          if (session->accountBan) banned(*session->accountBan);
          if (session->deviceBan) banned(*session->deviceBan);
        }
        const auto now = context.now();
        // An expired session is deleted as it is found, so the next request with it finds nothing.
        if (context.options.sessions.expired(session->createdAt, session->lastUsedAt, now)) {
          store.deleteSession(digest);
          sessionEnded("the session has expired; log in again");
        }
        // Only Guard::session stops here; sessionAnyState and sessionEnding let the session
        // through.
        if (session->mustChangePassword && guard == Guard::session) {
          fail(403, "must_change_password", "the password must be changed first");
        }
        // A session last used 30 seconds ago is not written; one used 60 or more seconds ago is
        // touched.
        if (now - session->lastUsedAt >= touchEveryMillis) store.touchSession(*session, now);
        caller.session = std::move(session);
      }
      return handler(req, caller);
    } catch (const ApiFailure& f) {
      return toResponse(f);
    } catch (const LimitReached& e) {
      return toResponse({403, "limit_reached", e.what(), std::nullopt, std::nullopt});
    } catch (const StoreBusy&) {
      return toResponse(
          {503, "busy", "the server is busy; try again shortly", std::nullopt, busyRetrySeconds});
    }
  };
}

std::string RouteContext::clientAddress(const Request& req) const {
  if (options.trustForwardedFor) {
    if (auto forwarded = req.header("X-Forwarded-For")) {
      auto comma = forwarded->rfind(',');
      auto last = trim(comma == std::string::npos ? *forwarded : forwarded->substr(comma + 1));
      if (!last.empty()) return last;
    }
  }
  return req.remoteAddress;
}

std::vector<std::string> RouteContext::passwordKeys(const Request& req, std::string_view username) const {
  // The account key is built from the name as typed, whether or not an account has it, so unknown
  // names have a budget too.
  return {"account:" + usernameKey(username), "address:" + clientAddress(req)};
}

std::int64_t RouteContext::takeAttempt(const std::vector<std::string>& keys, std::int64_t limit,
                                       const char* message) const {
  const auto at = now();
  // When the budget is full, the store gives the time of the oldest attempt still in the window.
  if (auto oldest = store.takeAttempt(keys, at, at - hourMillis, limit)) {
    // With the oldest attempt at 10:00:00.000 and now at 10:59:59.200, the wait is 800 ms, which
    // rounds up to 1 second. The answer is never below 1.
    const auto waitMillis = *oldest + hourMillis - at;
    throw ApiFailure{429, "rate_limited", message, std::nullopt,
                     std::max<std::int64_t>(1, (waitMillis + 999) / 1000)};
  }
  return at;
}

bool RouteContext::passwordAttempt(const Request& req, std::string_view username,
                                   const std::function<bool()>& verify) const {
  const auto keys = passwordKeys(req, username);
  const auto at = takeAttempt(keys, options.failedLoginsPerHour, "too many failed attempts; try again later");
  // A wrong password keeps its attempt, so the budget shrinks; the attempt is given back only
  // after a right one.
  if (!verify()) return false;
  store.returnAttempt(keys, at);
  return true;
}

}  // namespace vantory::server::routes
