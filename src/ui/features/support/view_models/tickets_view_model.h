#pragma once

// The signed-in account's support tickets for the whole program: the current list, the unread
// answers that light the bell, and the words the ticket views show (status labels, times, the
// texts of failures). Refreshes run one at a time in call order; the list follows the session.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "data/services/ticket_service.h"

namespace vantory {

class SessionRepository;

// Why the last refresh left the list as it was.
enum class TicketsTrouble {
  none,
  unreachable,  // no answer from the server
  failed,       // the server answered with an error, or with something unreadable
};

// One ticket fetched for a window: the thread, or the text of why it could not be had.
struct TicketLoad {
  std::optional<TicketThread> thread;
  QString failure;
};

class TicketsViewModel : public QObject {
  Q_OBJECT

 public:
  // Refreshes whenever the session notifies.
  TicketsViewModel(TicketService& service, SessionRepository& session, QObject* parent = nullptr);

  [[nodiscard]] const TicketList& list() const { return list_; }
  // The summaries with unread answers, in list order.
  [[nodiscard]] std::vector<TicketSummary> unreadTickets() const;
  // The sum of unread answers over the unread tickets: the bell's count.
  [[nodiscard]] std::int64_t unreadCount() const;
  [[nodiscard]] TicketService& service() const { return service_; }
  [[nodiscard]] SessionRepository& session() const { return session_; }
  [[nodiscard]] bool signedIn() const;
  // What the last finished refresh ran into; none after one that succeeded or found the device
  // signed out. Refreshes stay quiet; the tickets view says it so that a stale list is not taken
  // for the current one.
  [[nodiscard]] TicketsTrouble trouble() const { return trouble_; }

  // Queues one refresh after those already queued; never fails. The task ends when that refresh has.
  QCoro::Task<> refresh();
  // Fetches one ticket; never fails.
  QCoro::Task<TicketLoad> loadThread(std::int64_t id);
  // Marks the ticket's answers read, then refreshes at once. Fails with the ApiError of the mark.
  QCoro::Task<> markRead(std::int64_t id);

 Q_SIGNALS:
  // The list was replaced (or the trouble changed).
  void changed();
  void refreshDone();

 private:
  QCoro::Task<> runRefresh();
  void replace(TicketList list, TicketsTrouble trouble);

  TicketService& service_;
  SessionRepository& session_;
  TicketList list_;
  TicketsTrouble trouble_ = TicketsTrouble::none;
  std::uint64_t nextTicket_ = 0;
  std::uint64_t served_ = 0;
};

// "Answered", "Closed" or "Open" for a ticket's status.
QString ticketStatusLabel(const QString& status);
// A message or update time in local time: the locale's month and day, then 24-hour hours and minutes.
QString ticketTime(const QDateTime& time, const QString& locale);
// The support messages that have not been read.
bool hasUnreadSupport(const TicketThread& thread);
// The last message written by support, or the last message when support has written none.
std::optional<TicketMessage> lastSupportMessage(const TicketThread& thread);
// "You" or "Developer".
QString ticketAuthorLabel(const TicketMessage& message);

// The texts of failures, from what a ticket action threw.
QString reportFailureText(const std::exception_ptr& error);    // sending a new report
QString replyFailureText(const std::exception_ptr& error);     // sending a reply
QString markReadFailureText(const std::exception_ptr& error);  // "Mark as read"
QString loadFailureText(const std::exception_ptr& error);      // opening a ticket
QString troubleText(TicketsTrouble trouble);                   // a refresh that kept the old list

// The consent question's words for one device detail: its label (the raw key when it has none) and
// its value (flags as "Yes" or "No", anything else as text).
QString deviceDetailLabel(const QString& key);
QString deviceDetailValue(const Json& value);

}  // namespace vantory
