/*
 * Fetches, creates and answers support tickets over the API client and reads each answer into
 * typed values. Every call first takes the bearer token from the session, throwing Unauthenticated
 * when there is none. The answer helpers look up a member and throw TicketAnswerInvalid with the
 * key's name when it is missing or of the wrong kind. parseList and parseThread use them to check
 * fields they do not keep as well as the ones they do.
 */
#include "data/services/ticket_service.h"

#include <QTimeZone>
#include <string>

#include "data/repositories/session_repository.h"
#include "data/services/api_client.h"
#include "domain/ids.h"

namespace vantory {
namespace {

[[noreturn]] void ticketMalformed(const std::string& what) {
  throw TicketAnswerInvalid("unexpected ticket answer: " + what);
}

const Json& answerMember(const Json& object, const char* key) {
  // Absent keys return this shared null value by reference, so a missing member fails the type
  // checks with the key's name and passes the is_null checks used for optional members.
  static const Json missing;
  const auto it = object.find(key);
  return it == object.end() ? missing : *it;
}

std::int64_t answerInteger(const Json& object, const char* key) {
  const Json& value = answerMember(object, key);
  // Only JSON integers pass, so 3.0 or "3" is refused.
  if (!value.is_number_integer()) ticketMalformed(std::string("\"") + key + "\" is not an integer");
  return value.get<std::int64_t>();
}

QString answerText(const Json& object, const char* key) {
  const Json& value = answerMember(object, key);
  if (!value.is_string()) ticketMalformed(std::string("\"") + key + "\" is not text");
  return QString::fromStdString(value.get<std::string>());
}

QDateTime answerInstant(const Json& object, const char* key) {
  const Json& value = answerMember(object, key);
  // A non-string and an unparsable string fail alike.
  const auto parsed = value.is_string() ? parseIsoInstant(value.get<std::string>()) : std::nullopt;
  if (!parsed) ticketMalformed(std::string("\"") + key + "\" is not an ISO 8601 time");
  // The count is divided by 1000 and taken as milliseconds since the epoch: a count of 1500999
  // gives 1500 ms, and the remainder is dropped.
  const auto micros = parsed->time_since_epoch().count();
  return QDateTime::fromMSecsSinceEpoch(micros / 1000, QTimeZone::utc());
}

const Json& answerObject(const Json& value, const char* what) {
  if (!value.is_object()) ticketMalformed(std::string(what) + " is not an object");
  return value;
}

const Json& answerArray(const Json& object, const char* key) {
  const Json& value = answerMember(object, key);
  if (!value.is_array()) ticketMalformed(std::string("\"") + key + "\" is not a list");
  return value;
}

// For example, ticketPath(42, "/read") gives "/v1/me/tickets/42/read"; the default tail gives the
// ticket's own path.
QString ticketPath(std::int64_t id, const char* tail = "") {
  return QStringLiteral("/v1/me/tickets/") + QString::number(id) + QLatin1String(tail);
}

}  // namespace

TicketService::TicketService(ApiClient& client, SessionRepository& session)
    : client_(client), session_(session) {}

QString TicketService::token() const {
  const std::optional<QString>& token = session_.token();
  // Throwing here means no request goes out without a token.
  if (!token) throw Unauthenticated();
  return *token;
}

TicketList TicketService::parseList(const Json& answer) {
  TicketList list;
  for (const Json& item : answerArray(answer, "tickets")) {
    const Json& row = answerObject(item, "a ticket");
    TicketSummary summary;
    summary.id = answerInteger(row, "id");
    summary.displayId = answerText(row, "display_id");
    summary.status = answerText(row, "status");
    summary.updatedAt = answerInstant(row, "updated_at");
    summary.unread = answerInteger(row, "unread");
    // A ticket always opens with a message; a server that sends none leaves the text empty.
    const Json& last = answerMember(row, "last");
    // A null or absent "last" is skipped; otherwise it must be an object with text "body" and
    // "author", and author is checked but not kept.
    if (!last.is_null()) {
      (void)answerObject(last, "\"last\"");
      summary.body = answerText(last, "body");
      (void)answerText(last, "author");
    }
    list.tickets.push_back(std::move(summary));
  }
  const Json& hasReplies = answerMember(answer, "has_replies");
  // The top-level "has_replies" must be a boolean and "unread" an integer, though the count is not
  // kept.
  if (!hasReplies.is_boolean()) ticketMalformed("\"has_replies\" is not a flag");
  list.hasReplies = hasReplies.get<bool>();
  (void)answerInteger(answer, "unread");
  return list;
}

TicketThread TicketService::parseThread(const Json& answer) {
  (void)answerInteger(answer, "id");
  TicketThread thread;
  thread.displayId = answerText(answer, "display_id");
  thread.status = answerText(answer, "status");
  for (const Json& item : answerArray(answer, "messages")) {
    const Json& m = answerObject(item, "a message");
    (void)answerInteger(m, "id");
    const Json& device = answerMember(m, "device");
    // "device" may be absent, null or an object; its contents are not read.
    if (!device.is_null() && !device.is_object()) ticketMalformed("\"device\" is neither an object nor null");
    TicketMessage message;
    message.author = answerText(m, "author");
    message.body = answerText(m, "body");
    message.createdAt = answerInstant(m, "created_at");
    const Json& read = answerMember(m, "read");
    if (!read.is_null() && !read.is_boolean()) ticketMalformed("\"read\" is not a flag");
    // A message with no "read" flag, or a null one, counts as read.
    message.read = read.is_null() || read.get<bool>();
    thread.messages.push_back(std::move(message));
  }
  return thread;
}

QCoro::Task<TicketList> TicketService::list() {
  const QString bearer = token();
  // A malformed answer throws out of the task from parseList after the await.
  const Json answer = co_await client_.get(QStringLiteral("/v1/me/tickets"), bearer);
  co_return parseList(answer);
}

QCoro::Task<TicketThread> TicketService::get(std::int64_t id) {
  const QString bearer = token();
  const Json answer = co_await client_.get(ticketPath(id), bearer);
  co_return parseThread(answer);
}

QCoro::Task<> TicketService::markRead(std::int64_t id) {
  const QString bearer = token();
  (void)co_await client_.post(ticketPath(id, "/read"), Json::object(), bearer);
}

QCoro::Task<QString> TicketService::create(QString body, std::optional<Json> details) {
  const QString bearer = token();
  Json request = Json::object();
  request["body"] = body.toStdString();
  // The "device" member is sent only when details are given.
  if (details) request["device"] = std::move(*details);
  const Json answer = co_await client_.post(QStringLiteral("/v1/me/tickets"), std::move(request), bearer);
  // The caller gets the new ticket's "display_id", which must be text.
  co_return answerText(answer, "display_id");
}

QCoro::Task<> TicketService::reply(std::int64_t id, QString body) {
  const QString bearer = token();
  Json request = Json::object();
  request["body"] = body.toStdString();
  (void)co_await client_.post(ticketPath(id, "/messages"), std::move(request), bearer);
}

}  // namespace vantory
