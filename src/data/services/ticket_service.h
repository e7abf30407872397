#pragma once

// The support tickets of the signed-in account: the thin client of the server's ticket endpoints.
// Every request carries the session token; server failures reach the caller as the ApiClient's
// ApiErrors, unchanged.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "domain/records.h"

namespace vantory {

class ApiClient;
class SessionRepository;

// One ticket as the list shows it.
struct TicketSummary {
  std::int64_t id = 0;
  QString displayId;  // the public reference shown to the user
  QString status;     // "answered", "closed"; anything else means open
  QDateTime updatedAt;
  std::int64_t unread = 0;  // support answers not yet read
  QString body;             // the latest message's text ("" when there is none)

  friend bool operator==(const TicketSummary&, const TicketSummary&) = default;
};

struct TicketList {
  std::vector<TicketSummary> tickets;  // in server order
  bool hasReplies = false;

  [[nodiscard]] bool empty() const { return tickets.empty() && !hasReplies; }
  friend bool operator==(const TicketList&, const TicketList&) = default;
};

struct TicketMessage {
  QString author;  // "user" (the account holder) or "developer" (support)
  QString body;
  QDateTime createdAt;
  bool read = true;  // a message without "read" counts as read

  [[nodiscard]] bool fromSupport() const { return author == QStringLiteral("developer"); }
  friend bool operator==(const TicketMessage&, const TicketMessage&) = default;
};

struct TicketThread {
  QString displayId;
  QString status;
  std::vector<TicketMessage> messages;  // oldest first

  friend bool operator==(const TicketThread&, const TicketThread&) = default;
};

// A 2xx answer that does not have the shape the ticket endpoints promise. Not an ApiError: the
// server broke its side, which no user action mends.
class TicketAnswerInvalid : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TicketService {
 public:
  TicketService(ApiClient& client, SessionRepository& session);

  // GET /v1/me/tickets.
  QCoro::Task<TicketList> list();
  // GET /v1/me/tickets/<id>.
  QCoro::Task<TicketThread> get(std::int64_t id);
  // POST /v1/me/tickets/<id>/read.
  QCoro::Task<> markRead(std::int64_t id);
  // POST /v1/me/tickets with the body and, only when given, the device details; the new ticket's
  // reference.
  QCoro::Task<QString> create(QString body, std::optional<Json> details);
  // POST /v1/me/tickets/<id>/messages.
  QCoro::Task<> reply(std::int64_t id, QString body);

  // The answers' readers; throw TicketAnswerInvalid.
  static TicketList parseList(const Json& answer);
  static TicketThread parseThread(const Json& answer);

 private:
  // The session token; Unauthenticated without one (nothing is sent then).
  [[nodiscard]] QString token() const;

  ApiClient& client_;
  SessionRepository& session_;
};

}  // namespace vantory
