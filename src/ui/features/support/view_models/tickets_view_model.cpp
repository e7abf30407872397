/*
 * Keeps the signed-in account's ticket list and the failure of its last refresh, and turns ticket
 * data and thrown errors into the words the views show. Session notifications call refresh(),
 * which gives each call a number from nextTicket_ and waits on refreshDone until served_ reaches
 * it, so runRefresh bodies never overlap and finish in call order. runRefresh fetches through the
 * service and writes list_ and trouble_ only through replace(), which emits changed. The free
 * functions hold no state; those that pick a failure text test the thrown exception's type with
 * failedWith.
 */
#include "ui/features/support/view_models/tickets_view_model.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDebug>
#include <algorithm>

#include "data/logging.h"
#include "data/repositories/session_repository.h"
#include "data/services/api_client.h"
#include "ui/core/format.h"

namespace vantory {
namespace {

// Translates under the view model's context, the same one every QT_TRANSLATE_NOOP in this file
// marks its strings with, so the extracted strings are found; the free functions here have no tr()
// of their own.
QString ticketText(const char* source) {
  return QCoreApplication::translate("vantory::TicketsViewModel", source);
}

// Which ApiError an action failed with; nothing for any other failure.
template <typename E>
bool failedWith(const std::exception_ptr& error) {
  // A null pointer means nothing was thrown.
  if (!error) return false;
  try {
    // Rethrowing is how the stored exception's type is tested; a catch by `const E&` also matches
    // types derived from E.
    std::rethrow_exception(error);
  } catch (const E&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

TicketsViewModel::TicketsViewModel(TicketService& service, SessionRepository& session, QObject* parent)
    : QObject(parent), service_(service), session_(session) {
  // A sign-out clears the list at once, before any refresh queued ahead answers; a sign-in or a
  // switch of account fetches the new list.
  connect(&session_, &SessionRepository::changed, this, [this] {
    // The guard keeps an already empty, untroubled list from emitting changed again. The refresh
    // after it still runs, and on sign-out finds nothing left to clear.
    if (!session_.signedIn() && (!list_.empty() || trouble_ != TicketsTrouble::none)) {
      replace(TicketList{}, TicketsTrouble::none);
    }
    (void)refresh();
  });
}

bool TicketsViewModel::signedIn() const {
  return session_.signedIn();
}

std::vector<TicketSummary> TicketsViewModel::unreadTickets() const {
  std::vector<TicketSummary> out;
  for (const TicketSummary& t : list_.tickets) {
    if (t.unread > 0) out.push_back(t);
  }
  return out;
}

std::int64_t TicketsViewModel::unreadCount() const {
  std::int64_t sum = 0;
  for (const TicketSummary& t : list_.tickets) {
    // Only positive counts are added, so a negative unread never lowers the sum; unread counts of
    // 2, 0 and 3 give 5.
    if (t.unread > 0) sum += t.unread;
  }
  return sum;
}

QCoro::Task<> TicketsViewModel::refresh() {
  // Lets the code notice that the object was destroyed while it waited; after each await the
  // checks return without touching members in that case.
  QPointer<TicketsViewModel> self(this);
  // Each call takes the next number in order. With calls numbered 0, 1 and 2 and served_ at 0,
  // call 0 runs at once; every refreshDone wakes all waiters, and only the one whose number now
  // equals served_ goes on.
  const std::uint64_t ticket = nextTicket_++;
  while (self && served_ != ticket) co_await qCoro(this, &TicketsViewModel::refreshDone);
  if (!self) co_return;
  try {
    co_await runRefresh();
  } catch (const std::exception& e) {
    // runRefresh catches the service failures it expects; any other std::exception ends here, so
    // the queue still advances.
    qCDebug(lcSync).noquote() << "Tickets refresh: " << e.what();
  }
  if (!self) co_return;
  // served_ must advance before the signal, because the waiters compare against it as soon as they
  // resume.
  ++served_;
  Q_EMIT refreshDone();
}

QCoro::Task<> TicketsViewModel::runRefresh() {
  // 1. Signed out: the empty list.
  if (!session_.signedIn()) {
    if (!list_.empty() || trouble_ != TicketsTrouble::none) replace(TicketList{}, TicketsTrouble::none);
    co_return;
  }
  // 2. The list of the account signed in now.
  QPointer<TicketsViewModel> self(this);
  // Read before the fetch so that, after the await, the answer can be matched to the account it
  // was asked for.
  const std::optional<std::int64_t> account = session_.accountId();
  std::optional<TicketList> fresh;
  TicketsTrouble trouble = TicketsTrouble::none;
  // Unreachable becomes unreachable; ApiError and TicketAnswerInvalid both become failed. Other
  // exceptions leave runRefresh and are logged by refresh().
  try {
    TicketList answer = co_await service_.list();
    fresh = std::move(answer);
  } catch (const Unreachable&) {
    trouble = TicketsTrouble::unreachable;
  } catch (const ApiError& e) {
    qCDebug(lcSync).noquote() << "Tickets refresh: " << e.what();
    trouble = TicketsTrouble::failed;
  } catch (const TicketAnswerInvalid& e) {
    qCDebug(lcSync).noquote() << "Tickets refresh: " << e.what();
    trouble = TicketsTrouble::failed;
  }
  if (!self) co_return;
  // 3. Signed out meanwhile: nothing of the old account stays. Another account meanwhile: its own
  // refresh is queued behind this one; this answer is not its.
  if (!session_.signedIn()) {
    if (!list_.empty() || trouble_ != TicketsTrouble::none) replace(TicketList{}, TicketsTrouble::none);
    co_return;
  }
  if (session_.accountId() != account) co_return;
  // 4. A failure keeps the list.
  if (!fresh) {
    // A failure replaces the list with itself, so only trouble_ changes. changed is emitted only
    // when the trouble differs, so a second unreachable in a row emits nothing.
    if (trouble != trouble_) replace(list_, trouble);
    co_return;
  }
  // A success always emits changed and clears any earlier trouble.
  replace(std::move(*fresh), TicketsTrouble::none);
}

void TicketsViewModel::replace(TicketList list, TicketsTrouble trouble) {
  // Every call emits changed, even when nothing differs; callers compare first where they want
  // silence.
  list_ = std::move(list);
  trouble_ = trouble;
  Q_EMIT changed();
}

QCoro::Task<TicketLoad> TicketsViewModel::loadThread(std::int64_t id) {
  // Exactly one of thread and failure is filled. Every exception is caught and turned into text,
  // so the task never throws.
  TicketLoad load;
  try {
    TicketThread thread = co_await service_.get(id);
    load.thread = std::move(thread);
  } catch (...) {
    load.failure = loadFailureText(std::current_exception());
  }
  co_return load;
}

QCoro::Task<> TicketsViewModel::markRead(std::int64_t id) {
  QPointer<TicketsViewModel> self(this);
  // A failed mark throws out of this task before any refresh. The refresh goes through self and is
  // skipped if the object is gone after the mark.
  co_await service_.markRead(id);
  if (self) co_await self->refresh();
}

QString ticketStatusLabel(const QString& status) {
  if (status == QStringLiteral("answered"))
    return ticketText(QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Answered"));
  if (status == QStringLiteral("closed"))
    return ticketText(QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Closed"));
  // Any other status, the empty string included, reads as Open.
  return ticketText(QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Open"));
}

QString ticketTime(const QDateTime& time, const QString& locale) {
  // An invalid time yields an empty string.
  if (!time.isValid()) return {};
  // Both parts are formatted from the same local time and joined by one space.
  const QDateTime local = time.toLocalTime();
  return formatSkeleton(local, QStringLiteral("MMMd"), locale) + QLatin1Char(' ') +
         formatSkeleton(local, QStringLiteral("Hm"), locale);
}

bool hasUnreadSupport(const TicketThread& thread) {
  return std::any_of(thread.messages.begin(), thread.messages.end(),
                     [](const TicketMessage& m) { return m.fromSupport() && !m.read; });
}

std::optional<TicketMessage> lastSupportMessage(const TicketThread& thread) {
  // Walks from the newest end and takes the first message from support. Only when support has
  // written nothing does it fall back to the last message; an empty thread gives nothing.
  for (auto it = thread.messages.rbegin(); it != thread.messages.rend(); ++it) {
    if (it->fromSupport()) return *it;
  }
  if (thread.messages.empty()) return std::nullopt;
  return thread.messages.back();
}

QString ticketAuthorLabel(const TicketMessage& message) {
  return message.fromSupport() ? ticketText(QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Developer"))
                               : ticketText(QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "You"));
}

QString reportFailureText(const std::exception_ptr& error) {
  // Checked from the most specific text down: Invalid, then RateLimited, then the general sending
  // text, which a null pointer also gets.
  if (failedWith<Invalid>(error)) {
    return ticketText(QT_TRANSLATE_NOOP("vantory::TicketsViewModel",
                                        "This text can't be sent. Remove unusual characters and try again."));
  }
  if (failedWith<RateLimited>(error)) {
    return ticketText(QT_TRANSLATE_NOOP("vantory::TicketsViewModel",
                                        "You've sent a lot in a short time. Please try again in an hour."));
  }
  return replyFailureText(error);
}

// The same text whatever was thrown.
QString replyFailureText(const std::exception_ptr&) {
  return ticketText(
      QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Couldn't send. Check your connection and try again."));
}

QString markReadFailureText(const std::exception_ptr&) {
  return ticketText(QT_TRANSLATE_NOOP("vantory::TicketsViewModel",
                                      "Couldn't reach the server. Check your connection and try again."));
}

QString loadFailureText(const std::exception_ptr& error) {
  // Unreachable shares the mark-read failure's wording, and Unauthenticated asks the user to log
  // in. Anything else, a null pointer included, gets the general load text.
  if (failedWith<Unreachable>(error)) return markReadFailureText(error);
  if (failedWith<Unauthenticated>(error)) {
    return ticketText(
        QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Log in to see your tickets and our answers."));
  }
  return ticketText(
      QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Couldn't load this ticket. Please try again later."));
}

QString troubleText(TicketsTrouble trouble) {
  switch (trouble) {
    // none maps to the empty string, which setTrouble takes as a hidden line.
    case TicketsTrouble::none:
      return {};
    case TicketsTrouble::unreachable:
      return ticketText(QT_TRANSLATE_NOOP("vantory::TicketsViewModel",
                                          "Couldn't reach the server. Check your connection and try again."));
    case TicketsTrouble::failed:
      return ticketText(QT_TRANSLATE_NOOP("vantory::TicketsViewModel",
                                          "Couldn't load your tickets. Please try again later."));
  }
  // Reached only by a value outside the enumerators.
  return {};
}

QString deviceDetailLabel(const QString& key) {
  // Built once on first use. The strings are only marked for extraction here; ticketText
  // translates each one at lookup time, so the current language applies.
  static const std::vector<std::pair<const char*, const char*>> labels{
      {"app_version", QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "App version")},
      {"android", QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Android version")},
      {"sdk", QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Android API level")},
      {"security_patch", QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Security patch")},
      {"manufacturer", QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Maker")},
      {"model", QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Model")},
      {"screen", QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Screen")},
      {"locale", QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Language")},
      {"time_zone", QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Time zone")},
      {"notifications", QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Notifications allowed")},
      {"windows", QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Windows version")},
      {"build", QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Build")},
      // Where the program runs on another system than Windows.
      {"os", QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Operating system")},
      {"kernel", QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Kernel")},
  };
  // A linear search over the fourteen keys; an unknown key is shown as it stands.
  for (const auto& [k, label] : labels) {
    if (key == QLatin1String(k)) return ticketText(label);
  }
  return key;
}

QString deviceDetailValue(const Json& value) {
  if (value.is_boolean()) {
    return value.get<bool>() ? ticketText(QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "Yes"))
                             : ticketText(QT_TRANSLATE_NOOP("vantory::TicketsViewModel", "No"));
  }
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  // Strings go in without quotes. Numbers and anything else go in as their JSON text, so a number
  // such as 42 shows as 42.
  return QString::fromStdString(value.dump());
}

}  // namespace vantory
