/*
 * Serves a signed-in account's support threads: a list with unread counts, one thread with its
 * messages, opening a thread, adding a message and marking a thread read. Each route that names a
 * thread goes through ownTicket before reading the body or writing, so a foreign or malformed id
 * answers 404 before any other check. New threads get a random display reference, retried when the
 * store reports a clash. Optional device details are stored as JSON text, limited in size and
 * depth when written and checked again when read back into an answer.
 */
#include "server/routes/tickets_routes.h"

#include <sodium.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "domain/json_depth.h"
#include "server/text.h"

namespace vantory::server::routes {

namespace {

// A thread's answer holds device details three levels down (the answer, "messages", one message),
// and the answer must stay within the nesting limit its reader applies.
constexpr std::size_t deviceDepthLimit = maxJsonDepth - 3;

// Builds "VT-" plus 8 characters, each drawn uniformly from the 32-letter alphabet; sizeof
// includes the terminating zero, hence the minus one. A clash with an existing reference is
// handled by the caller's retry.
std::string displayIdCandidate() {
  static constexpr char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string id = "VT-";
  for (int i = 0; i < 8; ++i) id += alphabet[randombytes_uniform(sizeof alphabet - 1)];
  return id;
}

// Accepts only plain decimal digits with no sign or spaces. At most 18 digits keeps the value
// below 10^18, which fits in int64 without overflow; "007" gives 7, while "", "0", "-1" and a
// 19-digit string give nullopt.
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

// The stored device text becomes an object or null. It is null when absent, too deep, unparsable
// (parse without exceptions yields a discarded value) or not an object, so a bad stored value
// never fails the whole answer.
ojson messageJson(const TicketMessage& m) {
  ojson out;
  out["id"] = m.id;
  out["author"] = m.author;
  out["body"] = m.body;
  out["created_at"] = isoFromMillis(m.createdAt);
  out["read"] = m.read;
  // Stored text is held to the limit too: an older server kept any nesting that fit in the size
  // limit, and writing such a value into the answer would recurse once per level.
  ojson device;
  if (m.deviceJson && !jsonTooDeepAt(*m.deviceJson, deviceDepthLimit)) {
    device = ojson::parse(*m.deviceJson, nullptr, false);
    if (!device.is_object()) device = nullptr;
  }
  out["device"] = std::move(device);
  return out;
}

// The ticket named by the path, when it belongs to the caller's account.
Ticket ownTicket(Store& store, const Request& req, const Caller& caller) {
  // A missing or malformed id skips the lookup, leaving ticket empty so it falls into the same
  // 404.
  auto id = positiveId(req.params.at("id"));
  std::optional<Ticket> ticket;
  if (id) ticket = store.ticket(caller.session->accountId, *id);
  // Another account's ticket is answered exactly like a missing one.
  if (!ticket) fail(404, "not_found", "no such ticket");
  return *ticket;
}

// Requires a "body" string and holds it to the printable-text rules with length 1 to 5000; a
// problem answers 400 naming the field.
std::string messageText(const json& body) {
  auto text = requiredText(body, "body");
  if (auto problem = printableProblem(text, 1, 5000)) invalid("body " + *problem);
  return text;
}

}  // namespace

void addTicketRoutes(net::Router& router, const RouteContext& context) {
  // Lists the caller's threads in the store's order. Only messages authored "developer" count as
  // replies; unread counts only those not yet read, summed into the top-level "unread".
  router.add("GET", "/v1/me/tickets", context.guarded(Guard::session, [context](Request&, Caller& caller) {
    ojson list = ojson::array();
    bool hasReplies = false;
    std::int64_t unreadTotal = 0;
    for (const auto& t : context.store.tickets(caller.session->accountId)) {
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
      // A thread with no messages leaves last null rather than an empty object.
      row["last"] = last.empty() ? ojson(nullptr) : last;
      list.push_back(std::move(row));
    }
    ojson out;
    out["tickets"] = std::move(list);
    out["has_replies"] = hasReplies;
    out["unread"] = unreadTotal;
    return Response::json(200, out);
  }));

  router.add("GET", "/v1/me/tickets/:id",
             context.guarded(Guard::session, [context](Request& req, Caller& caller) {
               // ownTicket answers 404 for another account's thread, so the messages below are
               // only the caller's.
               const auto ticket = ownTicket(context.store, req, caller);
               ojson out;
               out["id"] = ticket.id;
               out["display_id"] = ticket.displayId;
               out["status"] = ticket.status;
               out["messages"] = ojson::array();
               for (const auto& m : ticket.messages) out["messages"].push_back(messageJson(m));
               return Response::json(200, out);
             }));

  router.add(
      "POST", "/v1/me/tickets", context.guarded(Guard::session, [context](Request& req, Caller& caller) {
        // The "device" value is validated and re-serialised to text here; messageText is applied
        // to the same parsed body.
        const auto body = objectBody(req);
        const auto text = messageText(body);
        std::optional<std::string> device;
        if (auto it = body.find("device"); it != body.end() && !it->is_null()) {
          if (!it->is_object()) invalid("device must be an object");
          // objectBody has held the body to the nesting limit, so writing it recurses a bounded
          // number of levels.
          device = it->dump();
          // 16 * 1024 = 16384 bytes of serialised text at most.
          if (device->size() > 16 * 1024) invalid("device details are too large");
          // Checked at deviceDepthLimit rather than the body's limit, so that the value, once
          // nested three levels inside a thread's answer, stays within the reader's limit.
          if (jsonTooDeepAt(*device, deviceDepthLimit)) {
            invalid("device details nested deeper than " + std::to_string(deviceDepthLimit) + " levels");
          }
        }
        const auto now = nowMillis();
        // createTicket returns nullopt only on a display reference clash; each attempt draws a
        // fresh one. After 8 clashes the request fails with a runtime error. A per-account limit
        // throws from the store instead and is not retried.
        for (int attempt = 0; attempt < 8; ++attempt) {
          const auto displayId = displayIdCandidate();
          if (auto id = context.store.createTicket(caller.session->accountId, displayId, text, device, now)) {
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
             context.guarded(Guard::session, [context](Request& req, Caller& caller) {
               // Ownership is checked before the body is parsed, so an unknown thread gets 404
               // even with an invalid body.
               const auto ticket = ownTicket(context.store, req, caller);
               const auto body = objectBody(req);
               const auto text = messageText(body);
               // A message from the user reopens the thread for support.
               const auto id = context.store.addMessage(ticket.id, "user", text, "open", nowMillis());
               ojson out;
               out["id"] = id;
               return Response::json(201, out);
             }));

  router.add("POST", "/v1/me/tickets/:id/read",
             context.guarded(Guard::session, [context](Request& req, Caller& caller) {
               // Marks every unread message in the thread; user messages are stored already read,
               // so in effect this clears support replies.
               const auto ticket = ownTicket(context.store, req, caller);
               context.store.markRead(ticket.id);
               return Response::empty(204);
             }));
}

}  // namespace vantory::server::routes
