/*
 * Carries out one operator command against the store: device and account bans, the minimum app
 * version, forced password changes, and reading and answering support tickets. runAdmin picks the
 * command by its first word and checks its argument count, reason or body before any store write,
 * so a refused command writes nothing. Every refusal is a std::invalid_argument whose message is
 * meant for the operator.
 */
#include "server/admin.h"

#include <stdexcept>

#include "server/text.h"

namespace vantory::server {

namespace {

// Turns a username the store does not know into an operator error instead of an empty optional.
Account accountNamed(Store& store, const std::string& username) {
  auto account = store.accountByUsername(username);
  if (!account) throw std::invalid_argument("no account named " + username);
  return *account;
}

// A missing or blank reason is refused; otherwise printableProblem vets it with the bounds 1 and
// 500, and the trimmed text is what gets stored.
std::string requireReason(const std::optional<std::string>& reason) {
  if (!reason || trim(*reason).empty()) throw std::invalid_argument("--reason is required");
  if (auto problem = printableProblem(*reason, 1, 500)) throw std::invalid_argument("--reason " + *problem);
  return trim(*reason);
}

// The start of a message on one line: line breaks and other control characters become spaces, and
// text beyond `limit` characters is cut (never inside a UTF-8 sequence) and marked with "...".
std::string gist(const std::string& text, std::size_t limit) {
  std::string out;
  std::size_t characters = 0;
  // Characters are counted by the bytes that start a UTF-8 sequence: with limit 2, "héllo" keeps h
  // and both bytes of é, then stops at l and returns "hé...".
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool continuation = (byte & 0xC0) == 0x80;
    if (!continuation && characters++ == limit) return out + "...";
    // Continuation bytes are 0x80 or above, so only single-byte control characters are replaced.
    out += byte < 0x20 || byte == 0x7F ? ' ' : text[i];
  }
  return out;
}

}  // namespace

int runAdmin(Store& store, const std::vector<std::string>& words, const std::optional<std::string>& reason,
             const std::optional<std::string>& body, bool close, std::ostream& out) {
  if (words.empty()) throw std::invalid_argument("admin needs a command");
  const auto& command = words.front();
  // Commands with one argument call this before reading words[1], so that index is checked for
  // them.
  auto argument = [&]() -> const std::string& {
    if (words.size() != 2) throw std::invalid_argument(command + " takes exactly one argument");
    return words[1];
  };

  if (command == "ban-device") {
    // requireReason is evaluated before setDeviceBan is called, so a missing reason leaves the ban
    // unset.
    store.setDeviceBan(argument(), requireReason(reason), nowMillis());
    out << "banned device " << words[1] << "\n";
  } else if (command == "unban-device") {
    store.setDeviceBan(argument(), std::nullopt, nowMillis());
    out << "unbanned device " << words[1] << "\n";
  } else if (command == "ban-account") {
    const auto account = accountNamed(store, argument());
    store.setAccountBan(account.id, requireReason(reason));
    out << "banned account " << account.username << "\n";
  } else if (command == "unban-account") {
    const auto account = accountNamed(store, argument());
    store.setAccountBan(account.id, std::nullopt);
    out << "unbanned account " << account.username << "\n";
  } else if (command == "set-min-version") {
    const auto& version = argument();
    // Only the length, 1 to 32 characters, is checked; the text is stored as given.
    if (version.empty() || version.size() > 32) throw std::invalid_argument("not a version");
    store.setSetting("min_app_version", version);
    out << "minimum app version is " << version << "\n";
  } else if (command == "clear-min-version") {
    if (words.size() != 1) throw std::invalid_argument("clear-min-version takes no argument");
    store.setSetting("min_app_version", std::nullopt);
    out << "no minimum app version\n";
  } else if (command == "force-password-change") {
    const auto account = accountNamed(store, argument());
    // The current hash is written back unchanged; only the flag, passed as true, changes.
    store.setPassword(account.id, account.passwordHash, true);
    // Whoever holds a session now may be the reason for the change: all of them end.
    store.deleteSessions(account.id, std::nullopt);
    out << account.username << " must choose a new password at the next log-in\n";
  } else if (command == "list-tickets") {
    if (words.size() != 1) throw std::invalid_argument("list-tickets takes no argument");
    const auto waiting = store.openTickets();
    if (waiting.empty()) out << "no tickets waiting for an answer\n";
    // One line each: reference, account, waiting since, message count, the latest message.
    for (const auto& [ticket, username] : waiting) {
      out << ticket.displayId << "  " << username << "  " << isoFromMillis(ticket.updatedAt) << "  "
          << ticket.messages.size() << (ticket.messages.size() == 1 ? " message" : " messages");
      if (!ticket.messages.empty()) out << "  " << gist(ticket.messages.back().body, 60);
      out << "\n";
    }
  } else if (command == "show-ticket") {
    const auto ticket = store.ticketByDisplayId(argument());
    if (!ticket) throw std::invalid_argument("no ticket " + words[1]);
    out << ticket->displayId << " (" << ticket->status << ")\n";
    for (const auto& m : ticket->messages) {
      out << "--- " << m.author << " at " << isoFromMillis(m.createdAt) << "\n" << m.body << "\n";
      if (m.deviceJson) out << "device: " << *m.deviceJson << "\n";
    }
  } else if (command == "answer-ticket") {
    const auto ticket = store.ticketByDisplayId(argument());
    if (!ticket) throw std::invalid_argument("no ticket " + words[1]);
    // The ticket is looked up before the body is checked, so an unknown reference is reported
    // first.
    if (!body) throw std::invalid_argument("--body is required");
    if (auto problem = printableProblem(*body, 1, 5000)) throw std::invalid_argument("--body " + *problem);
    // The message is stored under the author "developer", and --close picks the status "closed"
    // instead of "answered".
    store.addMessage(ticket->id, "developer", *body, close ? "closed" : "answered", nowMillis());
    out << "answered " << ticket->displayId << (close ? " and closed it" : "") << "\n";
  } else {
    throw std::invalid_argument("unknown admin command " + command);
  }
  // Always 0: every failure leaves by an exception instead of a status.
  return 0;
}

}  // namespace vantory::server
