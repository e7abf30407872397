#include "server/api.h"

#include <sodium.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "domain/chain.h"
#include "domain/records.h"
#include "server/auth.h"
#include "server/sync_body.h"
#include "server/text.h"

namespace vantory::server {

namespace {

using net::Request;
using net::Response;
using nlohmann::json;
using ojson = nlohmann::ordered_json;

constexpr std::int64_t hourMillis = 3600 * 1000;
// A device's "last seen" is written at most this often, so reads stay reads.
constexpr std::int64_t touchEveryMillis = 60 * 1000;

// A failure answered to the client; thrown inside handlers and turned into a response at the edge.
struct ApiFailure {
  int status;
  std::string code;
  std::string message;
  std::optional<std::string> reason;
  std::optional<std::int64_t> retryAfter;
};

[[noreturn]] void fail(int status, std::string code, std::string message) {
  throw ApiFailure{status, std::move(code), std::move(message), std::nullopt, std::nullopt};
}

[[noreturn]] void invalid(std::string message) { fail(400, "invalid", std::move(message)); }

[[noreturn]] void banned(const std::string& reason) {
  throw ApiFailure{403, "banned", "banned", reason, std::nullopt};
}

Response toResponse(const ApiFailure& f) {
  ojson body;
  body["error"] = f.code;
  body["message"] = f.message;
  if (f.reason) body["reason"] = *f.reason;
  auto r = Response::json(f.status, body);
  if (f.retryAfter) r.headers.emplace_back("retry-after", std::to_string(*f.retryAfter));
  return r;
}

json objectBody(const Request& req) {
  auto value = net::parseJson(req.body);
  if (!value || !value->is_object()) invalid("the request body must be a JSON object");
  return *value;
}

std::string requiredText(const json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) invalid(std::string(key) + " is required");
  return it->get<std::string>();
}

// An optional text field: absent, null or empty after trimming give nothing.
std::optional<std::string> optionalTrimmed(const json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) invalid(std::string(key) + " must be text");
  auto text = trim(it->get<std::string>());
  if (text.empty()) return std::nullopt;
  return text;
}

bool deviceIdWellFormed(const std::string& id) {
  if (id.empty() || id.size() > 128) return false;
  for (char c : id) {
    if (c <= 32 || c >= 127) return false;
  }
  return true;
}

std::optional<std::string> bearerToken(const Request& req) {
  auto auth = req.header("Authorization");
  if (!auth || auth->size() < 7) return std::nullopt;
  auto scheme = usernameKey(auth->substr(0, 7));
  if (scheme != "bearer ") return std::nullopt;
  auto token = trim(auth->substr(7));
  if (token.empty() || token.size() > 512) return std::nullopt;
  return token;
}

std::string displayIdCandidate() {
  static constexpr char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string id = "VT-";
  for (int i = 0; i < 8; ++i) id += alphabet[randombytes_uniform(sizeof alphabet - 1)];
  return id;
}

std::optional<std::int64_t> positiveId(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value <= 0) return std::nullopt;
  return value;
}

// What a guarded handler knows about its caller.
struct Caller {
  std::optional<std::string> deviceId;   // the X-Device-Id header
  std::optional<SessionContext> session;  // when the endpoint needs one
};

enum class Guard {
  none,             // status: only the device ban applies
  device,           // sign-up, log-in: device ban and minimum version
  session,          // everything else
  sessionAnyState,  // also allowed while the account must change its password
};

}  // namespace

Api::Api(Store& store, ServerAlerts& alerts, ApiOptions options)
    : store_(store), alerts_(alerts), options_(options) {}

void Api::addRoutes(net::Router& router) {
  Store& store = store_;
  const ApiOptions options = options_;

  // The checks every endpoint starts with, in the order that makes the most specific answer win: a
  // banned device or account first, then an outdated app, then the session.
  auto guarded = [&store](Guard guard, std::function<Response(Request&, Caller&)> handler) {
    return [&store, guard, handler = std::move(handler)](Request& req) -> Response {
      try {
        Caller caller;
        if (auto device = req.header("X-Device-Id")) {
          if (!deviceIdWellFormed(*device)) invalid("X-Device-Id is malformed");
          if (auto reason = store.deviceBan(*device)) banned(*reason);
          caller.deviceId = *device;
        }
        if (guard != Guard::none) {
          if (auto minimum = store.setting("min_app_version")) {
            auto version = req.header("X-App-Version");
            if (!version || versionOlderThan(*version, *minimum)) {
              fail(426, "upgrade_required", "this app version is no longer supported; please update");
            }
          }
        }
        if (guard == Guard::session || guard == Guard::sessionAnyState) {
          auto token = bearerToken(req);
          if (!token) fail(401, "unauthenticated", "a session token is required");
          const auto digest = tokenDigest(*token);
          auto session = store.session(digest);
          if (!session || !digestsEqual(session->tokenDigest, digest)) {
            fail(401, "unauthenticated", "the session has ended; log in again");
          }
          if (session->accountBan) banned(*session->accountBan);
          if (session->deviceBan) banned(*session->deviceBan);
          if (session->mustChangePassword && guard == Guard::session) {
            fail(403, "must_change_password", "the password must be changed first");
          }
          const auto now = nowMillis();
          if (now - session->deviceLastSeen >= touchEveryMillis) {
            store.touchDevice(session->accountId, session->deviceId, now);
          }
          caller.session = std::move(session);
        }
        return handler(req, caller);
      } catch (const ApiFailure& f) {
        return toResponse(f);
      }
    };
  };

  auto clientAddress = [options](const Request& req) {
    if (options.trustForwardedFor) {
      if (auto forwarded = req.header("X-Forwarded-For")) {
        auto comma = forwarded->rfind(',');
        auto last = trim(comma == std::string::npos ? *forwarded : forwarded->substr(comma + 1));
        if (!last.empty()) return last;
      }
    }
    return req.remoteAddress;
  };

  // Refuses with 429 once either key has used up its failures for the hour.
  auto checkFailureBudget = [&store, options](const std::vector<std::string>& keys) {
    const auto now = nowMillis();
    for (const auto& key : keys) {
      auto window = store.failures(key, now - hourMillis);
      if (window.count >= options.failedLoginsPerHour) {
        const auto waitMillis = window.oldest + hourMillis - now;
        throw ApiFailure{429, "rate_limited", "too many failed attempts; try again later", std::nullopt,
                         std::max<std::int64_t>(1, (waitMillis + 999) / 1000)};
      }
    }
  };
  auto addFailure = [&store](const std::vector<std::string>& keys) {
    const auto now = nowMillis();
    for (const auto& key : keys) store.addFailure(key, now, now - hourMillis);
  };

  // A password given to confirm an operation counts against the same budget as log-ins.
  auto confirmPassword = [checkFailureBudget, addFailure, clientAddress](
                             const Request& req, const Account& account, const std::string& password,
                             const char* code) {
    const std::vector<std::string> keys{"account:" + usernameKey(account.username),
                                        "address:" + clientAddress(req)};
    checkFailureBudget(keys);
    if (!verifyPassword(account.passwordHash, password)) {
      addFailure(keys);
      fail(403, code, "the password is wrong");
    }
  };

  auto sessionAnswer = [](const std::string& token, std::int64_t accountId, const std::string& username,
                          bool mustChange) {
    ojson out;
    out["token"] = token;
    out["account_id"] = accountId;
    out["username"] = username;
    out["must_change_password"] = mustChange;
    return out;
  };

  auto deviceNameOf = [](const json& body) {
    auto name = optionalTrimmed(body, "device_name").value_or("Unnamed device");
    if (auto problem = printableProblem(name, 1, 64)) invalid("device_name " + *problem);
    return name;
  };

  auto accountOf = [&store](const Caller& caller) {
    auto account = store.accountById(caller.session->accountId);
    if (!account) fail(401, "unauthenticated", "the session has ended; log in again");
    return *account;
  };

  // ---- accounts and sessions ----

  router.add("POST", "/v1/accounts",
             guarded(Guard::device, [&store, sessionAnswer, deviceNameOf](Request& req, Caller& caller) {
               if (!caller.deviceId) invalid("X-Device-Id is required");
               const auto body = objectBody(req);
               const auto username = trim(requiredText(body, "username"));
               if (auto problem = usernameProblem(username)) invalid(*problem);
               const auto password = requiredText(body, "password");
               if (auto problem = passwordProblem(password)) invalid(*problem);
               const auto email = optionalTrimmed(body, "email");
               if (email) {
                 if (auto problem = emailProblem(*email)) invalid(*problem);
               }
               const auto deviceName = deviceNameOf(body);
               // Refuse a taken name before spending a password hash on it.
               if (store.accountByUsername(username)) fail(409, "username_taken", "that user name is taken");
               const auto hash = hashPassword(password);
               const auto now = nowMillis();
               auto id = store.createAccount(username, email, hash, now);
               if (!id) fail(409, "username_taken", "that user name is taken");
               const auto token = newToken();
               store.createSession(tokenDigest(token), *id, *caller.deviceId, deviceName, now);
               return Response::json(201, sessionAnswer(token, *id, username, false));
             }));

  router.add("POST", "/v1/sessions",
             guarded(Guard::device, [&store, sessionAnswer, deviceNameOf, checkFailureBudget, addFailure,
                                     clientAddress](Request& req, Caller& caller) {
               if (!caller.deviceId) invalid("X-Device-Id is required");
               const auto body = objectBody(req);
               const auto login = trim(requiredText(body, "login"));
               const auto password = requiredText(body, "password");
               const auto deviceName = deviceNameOf(body);
               const std::vector<std::string> keys{"account:" + usernameKey(login),
                                                   "address:" + clientAddress(req)};
               checkFailureBudget(keys);
               auto account = login.size() <= 64 ? store.accountByUsername(login) : std::nullopt;
               if (!account) {
                 verifyAgainstDummy(password);
                 addFailure(keys);
                 fail(401, "invalid_credentials", "wrong user name or password");
               }
               if (!verifyPassword(account->passwordHash, password)) {
                 addFailure(keys);
                 fail(401, "invalid_credentials", "wrong user name or password");
               }
               if (account->banReason) banned(*account->banReason);
               const auto token = newToken();
               store.createSession(tokenDigest(token), account->id, *caller.deviceId, deviceName, nowMillis());
               return Response::json(200, sessionAnswer(token, account->id, account->username,
                                                        account->mustChangePassword));
             }));

  router.add("DELETE", "/v1/sessions/current", guarded(Guard::sessionAnyState, [&store](Request&, Caller& caller) {
               store.deleteSession(caller.session->tokenDigest);
               return Response::empty(204);
             }));

  // ---- the signed-in user ----

  router.add("GET", "/v1/me", guarded(Guard::session, [&store, accountOf](Request&, Caller& caller) {
               const auto account = accountOf(caller);
               ojson out;
               out["account_id"] = account.id;
               out["account_id_display"] = "#" + std::to_string(account.id);
               out["username"] = account.username;
               out["email"] = account.email ? ojson(*account.email) : ojson(nullptr);
               out["devices"] = ojson::array();
               for (const auto& d : store.devices(account.id)) {
                 ojson row;
                 row["device_id"] = d.deviceId;
                 row["device_name"] = d.deviceName;
                 row["last_seen_at"] = isoFromMillis(d.lastSeenAt);
                 row["this_device"] = d.deviceId == caller.session->deviceId;
                 out["devices"].push_back(std::move(row));
               }
               return Response::json(200, out);
             }));

  router.add("PATCH", "/v1/me",
             guarded(Guard::session, [&store, accountOf, confirmPassword](Request& req, Caller& caller) {
               const auto body = objectBody(req);
               auto account = accountOf(caller);
               confirmPassword(req, account, requiredText(body, "password"), "wrong_password");
               std::string username = account.username;
               if (body.contains("username")) {
                 username = trim(requiredText(body, "username"));
                 if (auto problem = usernameProblem(username)) invalid(*problem);
               }
               auto email = account.email;
               if (body.contains("email")) {
                 email = optionalTrimmed(body, "email");
                 if (email) {
                   if (auto problem = emailProblem(*email)) invalid(*problem);
                 }
               }
               if (!store.updateProfile(account.id, username, email)) {
                 fail(409, "username_taken", "that user name is taken");
               }
               ojson out;
               out["username"] = username;
               out["email"] = email ? ojson(*email) : ojson(nullptr);
               return Response::json(200, out);
             }));

  router.add("DELETE", "/v1/me",
             guarded(Guard::session, [&store, accountOf, confirmPassword](Request& req, Caller& caller) {
               const auto body = objectBody(req);
               const auto account = accountOf(caller);
               confirmPassword(req, account, requiredText(body, "password"), "wrong_password");
               store.deleteAccount(account.id);
               return Response::empty(204);
             }));

  router.add("POST", "/v1/me/password",
             guarded(Guard::sessionAnyState, [&store, accountOf, confirmPassword](Request& req, Caller& caller) {
               const auto body = objectBody(req);
               const auto account = accountOf(caller);
               const auto current = requiredText(body, "current_password");
               const auto next = requiredText(body, "new_password");
               confirmPassword(req, account, current, "wrong_password");
               if (auto problem = passwordProblem(next)) invalid(*problem);
               if (next == current) invalid("the new password must differ from the current one");
               store.setPassword(account.id, hashPassword(next), false);
               // Whoever knew the old password loses access; this device stays signed in.
               store.deleteSessions(account.id, caller.session->tokenDigest);
               return Response::empty(204);
             }));

  router.add("DELETE", "/v1/me/devices/:device", guarded(Guard::session, [&store](Request& req, Caller& caller) {
               if (!store.revokeDevice(caller.session->accountId, req.params.at("device"))) {
                 fail(404, "not_found", "no such device on this account");
               }
               return Response::empty(204);
             }));

  router.add("PUT", "/v1/me/push-token", guarded(Guard::session, [&store](Request& req, Caller& caller) {
               const auto body = objectBody(req);
               const auto token = requiredText(body, "token");
               if (token.empty() || token.size() > 4096) invalid("token must be 1-4096 characters");
               store.setPushToken(caller.session->accountId, caller.session->deviceId, token);
               return Response::empty(204);
             }));

  router.add("DELETE", "/v1/me/push-token", guarded(Guard::sessionAnyState, [&store](Request&, Caller& caller) {
               store.setPushToken(caller.session->accountId, caller.session->deviceId, std::nullopt);
               return Response::empty(204);
             }));

  // ---- support tickets ----

  auto messageJson = [](const TicketMessage& m) {
    ojson out;
    out["id"] = m.id;
    out["author"] = m.author;
    out["body"] = m.body;
    out["created_at"] = isoFromMillis(m.createdAt);
    out["read"] = m.read;
    if (m.deviceJson) {
      auto device = ojson::parse(*m.deviceJson, nullptr, false);
      out["device"] = device.is_object() ? device : ojson(nullptr);
    } else {
      out["device"] = nullptr;
    }
    return out;
  };

  router.add("GET", "/v1/me/tickets", guarded(Guard::session, [&store](Request&, Caller& caller) {
               ojson list = ojson::array();
               bool hasReplies = false;
               std::int64_t unreadTotal = 0;
               for (const auto& t : store.tickets(caller.session->accountId)) {
                 std::int64_t unread = 0;
                 for (const auto& m : t.messages) {
                   if (m.author == "developer") {
                     hasReplies = true;
                     if (!m.read) ++unread;
                   }
                 }
                 unreadTotal += unread;
                 ojson row;
                 row["id"] = t.id;
                 row["display_id"] = t.displayId;
                 row["status"] = t.status;
                 row["updated_at"] = isoFromMillis(t.updatedAt);
                 row["unread"] = unread;
                 ojson last;
                 if (!t.messages.empty()) {
                   last["author"] = t.messages.back().author;
                   last["body"] = t.messages.back().body;
                 }
                 row["last"] = last.empty() ? ojson(nullptr) : last;
                 list.push_back(std::move(row));
               }
               ojson out;
               out["tickets"] = std::move(list);
               out["has_replies"] = hasReplies;
               out["unread"] = unreadTotal;
               return Response::json(200, out);
             }));

  auto ownTicket = [&store](const Request& req, const Caller& caller) {
    auto id = positiveId(req.params.at("id"));
    std::optional<Ticket> ticket;
    if (id) ticket = store.ticket(caller.session->accountId, *id);
    // Another account's ticket is answered exactly like a missing one.
    if (!ticket) fail(404, "not_found", "no such ticket");
    return *ticket;
  };

  router.add("GET", "/v1/me/tickets/:id", guarded(Guard::session, [ownTicket, messageJson](Request& req, Caller& c) {
               const auto ticket = ownTicket(req, c);
               ojson out;
               out["id"] = ticket.id;
               out["display_id"] = ticket.displayId;
               out["status"] = ticket.status;
               out["messages"] = ojson::array();
               for (const auto& m : ticket.messages) out["messages"].push_back(messageJson(m));
               return Response::json(200, out);
             }));

  auto messageText = [](const json& body) {
    auto text = requiredText(body, "body");
    if (auto problem = printableProblem(text, 1, 5000)) invalid("body " + *problem);
    return text;
  };

  router.add("POST", "/v1/me/tickets", guarded(Guard::session, [&store, messageText](Request& req, Caller& caller) {
               const auto body = objectBody(req);
               const auto text = messageText(body);
               std::optional<std::string> device;
               if (auto it = body.find("device"); it != body.end() && !it->is_null()) {
                 if (!it->is_object()) invalid("device must be an object");
                 device = it->dump();
                 if (device->size() > 16 * 1024) invalid("device details are too large");
               }
               const auto now = nowMillis();
               for (int attempt = 0; attempt < 8; ++attempt) {
                 const auto displayId = displayIdCandidate();
                 if (auto id = store.createTicket(caller.session->accountId, displayId, text, device, now)) {
                   ojson out;
                   out["id"] = *id;
                   out["display_id"] = displayId;
                   out["status"] = "open";
                   return Response::json(201, out);
                 }
               }
               throw std::runtime_error("no free ticket reference found");
             }));

  router.add("POST", "/v1/me/tickets/:id/messages",
             guarded(Guard::session, [&store, ownTicket, messageText](Request& req, Caller& caller) {
               const auto ticket = ownTicket(req, caller);
               const auto body = objectBody(req);
               const auto text = messageText(body);
               // A message from the user reopens the thread for support.
               const auto id = store.addMessage(ticket.id, "user", text, "open", nowMillis());
               ojson out;
               out["id"] = id;
               return Response::json(201, out);
             }));

  router.add("POST", "/v1/me/tickets/:id/read",
             guarded(Guard::session, [&store, ownTicket](Request& req, Caller& caller) {
               const auto ticket = ownTicket(req, caller);
               store.markRead(ticket.id);
               return Response::empty(204);
             }));

  // ---- status ----

  router.add("GET", "/v1/status", guarded(Guard::none, [&store](Request&, Caller&) {
               ojson out = ojson::object();
               if (auto minimum = store.setting("min_app_version")) out["min_app_version"] = *minimum;
               return Response::json(200, out);
             }));

  // ---- sync ----

  ServerAlerts& alerts = alerts_;
  router.add("POST", "/v1/sync", guarded(Guard::session, [&store, &alerts, options](Request& req, Caller& caller) {
               const auto body = objectBody(req);
               const auto accountId = caller.session->accountId;

               const auto seqIt = body.find("last_seq");
               if (seqIt == body.end() || !seqIt->is_number_integer() ||
                   (seqIt->is_number_integer() && !seqIt->is_number_unsigned() && seqIt->get<std::int64_t>() < 0)) {
                 invalid("last_seq must be a whole number of at least 0");
               }
               const auto lastSeq = seqIt->get<std::uint64_t>();
               const auto lastHash = body.contains("last_hash") ? requiredText(body, "last_hash") : std::string(zeroHash);

               std::vector<PushItem> items;
               if (auto it = body.find("pending"); it != body.end() && !it->is_null()) {
                 if (!it->is_array()) invalid("pending must be an array");
                 if (it->size() > options.pageSize) {
                   invalid("at most " + std::to_string(options.pageSize) + " pending records per request");
                 }
                 const auto texts = pendingTexts(req.body);
                 if (!texts || texts->size() != it->size()) invalid("pending could not be read");
                 const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(
                     std::chrono::system_clock::now());
                 for (std::size_t i = 0; i < texts->size(); ++i) {
                   const auto& element = (*it)[i];
                   if (!element.is_object() || !element.contains("record_id") || !element["record_id"].is_string()) {
                     invalid("every pending record needs a record_id");
                   }
                   PushItem item;
                   item.recordId = element["record_id"].get<std::string>();
                   item.body = std::string((*texts)[i]);
                   if (item.body.size() > options.maxRecordBytes) {
                     item.rejection = "record is too large";
                   } else {
                     // Parsed again in key order: the validator reads the envelope as written.
                     const auto record = Json::parse(item.body);
                     item.rejection = validateRecord(record, now);
                     if (!item.rejection && record["device_id"].get<std::string>() == serverAlertsDeviceId) {
                       item.rejection = "device_id is reserved for the server";
                     }
                   }
                   items.push_back(std::move(item));
                 }
               }

               ojson accepted = ojson::object();
               ojson rejected = ojson::object();
               Head head;
               if (items.empty()) {
                 head = store.head(accountId);
               } else {
                 auto result = store.append(accountId, items, nowMillis());
                 for (const auto& [id, seq] : result.accepted) accepted[id] = seq;
                 for (const auto& [id, reason] : result.rejected) rejected[id] = reason;
                 head = result.head;
                 if (!result.inserted.empty()) alerts.recordsAppended(accountId, result.inserted);
               }

               // The device's position must be a point on this log: not beyond the head, and with the
               // hash the log has there. Otherwise it starts over from the beginning.
               bool repair = false;
               if (lastSeq > head.seq) {
                 repair = true;
               } else if (lastSeq == 0) {
                 repair = lastHash != zeroHash;
               } else {
                 const auto hash = lastSeq == head.seq ? std::optional<std::string>(head.hash)
                                                        : store.hashAt(accountId, lastSeq);
                 repair = !hash || *hash != lastHash;
               }
               const std::uint64_t from = repair ? 0 : lastSeq;
               const auto records = store.records(accountId, from, head.seq, options.pageSize);

               ojson out;
               out["accepted"] = std::move(accepted);
               out["rejected"] = std::move(rejected);
               if (repair) out["repair"] = true;
               out["records"] = ojson::array();
               std::uint64_t lastSent = from;
               for (const auto& r : records) {
                 ojson row;
                 row["seq"] = r.seq;
                 row["body"] = r.body;
                 out["records"].push_back(std::move(row));
                 lastSent = r.seq;
               }
               out["more"] = lastSent < head.seq;
               out["head_seq"] = head.seq;
               out["head_hash"] = head.hash;
               return Response::json(200, out);
             }));
}

}  // namespace vantory::server
