#pragma once

// Everything the server keeps, behind one interface with two implementations: SQLite in a data
// folder (one process) and PostgreSQL (several stateless processes on one database). Every method is
// safe to call from any worker thread. Times are Unix milliseconds.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vantory::server {

struct Account {
  std::int64_t id = 0;
  std::string username;
  std::optional<std::string> email;
  std::string passwordHash;
  bool mustChangePassword = false;
  std::optional<std::string> banReason;
};

// A session token's owner, as one lookup gives it (whether or not the session has expired).
struct SessionContext {
  std::string tokenDigest;
  std::int64_t accountId = 0;
  std::string deviceId;  // the device that opened the session
  std::string username;
  bool mustChangePassword = false;
  std::optional<std::string> accountBan;
  std::optional<std::string> deviceBan;  // a ban on the session's device
  std::int64_t createdAt = 0;
  std::int64_t lastUsedAt = 0;  // written at most once a minute
};

// How long a session lives: it ends once unused for `idleMillis`, and `maxMillis` after it was
// opened however much it is used.
struct SessionLifetime {
  std::int64_t idleMillis = 30LL * 24 * 3600 * 1000;
  std::int64_t maxMillis = 365LL * 24 * 3600 * 1000;

  [[nodiscard]] bool expired(std::int64_t createdAt, std::int64_t lastUsedAt, std::int64_t now) const {
    return now - lastUsedAt >= idleMillis || now - createdAt >= maxMillis;
  }
};

struct DeviceRow {
  std::string deviceId;
  std::string deviceName;
  std::int64_t lastSeenAt = 0;
};

struct Head {
  std::uint64_t seq = 0;
  std::string hash;
};

struct LogRecord {
  std::uint64_t seq = 0;
  std::string body;
};

// One pushed record. `rejection` set: the record failed validation; it is still named in the answer,
// as accepted when its id is already in the log (a re-push), else as rejected with that reason.
struct PushItem {
  std::string recordId;
  std::string body;
  std::optional<std::string> rejection;
};

struct AppendResult {
  std::vector<std::pair<std::string, std::uint64_t>> accepted;
  std::vector<std::pair<std::string, std::string>> rejected;
  std::vector<LogRecord> inserted;  // records new to the log, in order
  Head head;                        // the head after the append
};

struct TicketMessage {
  std::int64_t id = 0;
  std::string author;  // "user" or "developer"
  std::string body;
  std::optional<std::string> deviceJson;
  std::int64_t createdAt = 0;
  bool read = true;
};

struct Ticket {
  std::int64_t id = 0;
  std::int64_t accountId = 0;
  std::string displayId;
  std::string status;  // "open", "answered", "closed"
  std::int64_t createdAt = 0;
  std::int64_t updatedAt = 0;
  std::vector<TicketMessage> messages;  // oldest first
};

// A ticket waiting for support, with the user name of the account that opened it.
struct WaitingTicket {
  Ticket ticket;
  std::string username;
};

// The store could not do its work (database gone, disk full, ...). Answered as 500.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The store could not do the work before the request's deadline (no free connection, a lock held
// too long). Answered as 503: trying again later may succeed.
class StoreBusy : public StoreError {
 public:
  using StoreError::StoreError;
};

// An account reached one of its caps (records, tickets); nothing was written. The text says which
// and is shown to the user.
class LimitReached : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;

  static LimitReached records(std::uint64_t max) {
    return LimitReached("this account holds the most records the server keeps (" + std::to_string(max) +
                        "); nothing more can be synced");
  }
  static LimitReached tickets(std::size_t max) {
    return LimitReached("this account has the most support tickets the server keeps (" + std::to_string(max) +
                        "); add to an existing ticket instead");
  }
};

// The deadline of the request the calling thread serves. While one is set, store waits (for a
// connection, the store's lock, a database lock, a statement) give up there with StoreBusy. The route
// guard sets it for the length of one request; operator commands run without one.
class RequestDeadline {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  // Nothing: no deadline for this stretch.
  explicit RequestDeadline(std::optional<TimePoint> at) : previous_(current_) { current_ = at; }
  ~RequestDeadline() { current_ = previous_; }
  RequestDeadline(const RequestDeadline&) = delete;
  RequestDeadline& operator=(const RequestDeadline&) = delete;

  static std::optional<TimePoint> current() { return current_; }

 private:
  static inline thread_local std::optional<TimePoint> current_;
  std::optional<TimePoint> previous_;
};

class Store {
 public:
  virtual ~Store() = default;

  // Accounts. User names are unique regardless of ASCII case.
  virtual std::optional<std::int64_t> createAccount(const std::string& username,
                                                    const std::optional<std::string>& email,
                                                    const std::string& passwordHash, std::int64_t now) = 0;
  virtual std::optional<Account> accountByUsername(const std::string& username) = 0;
  virtual std::optional<Account> accountById(std::int64_t id) = 0;
  // False when the new user name belongs to another account.
  virtual bool updateProfile(std::int64_t id, const std::string& username,
                             const std::optional<std::string>& email) = 0;
  virtual void setPassword(std::int64_t id, const std::string& passwordHash, bool mustChange) = 0;
  // Removes the account with its sessions, devices, log and tickets.
  virtual void deleteAccount(std::int64_t id) = 0;

  // Sessions and devices. Opening a session registers (or renames) the device on the account and
  // ends the device's earlier sessions there, and those of the account that `lifetime` has ended.
  virtual void createSession(const std::string& tokenDigest, std::int64_t accountId,
                             const std::string& deviceId, const std::string& deviceName, std::int64_t now,
                             const SessionLifetime& lifetime) = 0;
  virtual std::optional<SessionContext> session(const std::string& tokenDigest) = 0;
  // Marks the session used now, and its device seen.
  virtual void touchSession(const SessionContext& session, std::int64_t now) = 0;
  virtual void deleteSession(const std::string& tokenDigest) = 0;
  // Ends every session of the account except `keepDigest` when given.
  virtual void deleteSessions(std::int64_t accountId, const std::optional<std::string>& keepDigest) = 0;
  // Ends the device's sessions on the account and forgets it there; false when it is not known there.
  virtual bool revokeDevice(std::int64_t accountId, const std::string& deviceId) = 0;
  virtual std::vector<DeviceRow> devices(std::int64_t accountId) = 0;
  virtual void setPushToken(std::int64_t accountId, const std::string& deviceId,
                            const std::optional<std::string>& token) = 0;
  virtual std::optional<std::string> pushToken(std::int64_t accountId, const std::string& deviceId) = 0;

  // Bans and server settings. A device ban ends the device's sessions (any request from it is refused
  // by its X-Device-Id anyway); an account ban keeps them, so that they are answered with the ban.
  virtual std::optional<std::string> deviceBan(const std::string& deviceId) = 0;
  virtual void setDeviceBan(const std::string& deviceId, const std::optional<std::string>& reason,
                            std::int64_t now) = 0;
  virtual void setAccountBan(std::int64_t accountId, const std::optional<std::string>& reason) = 0;
  virtual std::optional<std::string> setting(const std::string& key) = 0;
  virtual void setSetting(const std::string& key, const std::optional<std::string>& value) = 0;

  // Counted attempts (password attempts, sign-ups) under keys such as "account:NAME", "address:IP"
  // or "signup:IP", in a sliding window. In one atomic step, across processes too: when every key
  // holds fewer than `limit` attempts after `since`, records one at `now` under each key and answers
  // nothing; otherwise records nothing and answers the time of the oldest attempt still counted
  // under the first key that is full (its place frees a window later). Forgets the attempts of every
  // key from `since` and before.
  virtual std::optional<std::int64_t> takeAttempt(const std::vector<std::string>& keys, std::int64_t now,
                                                  std::int64_t since, std::int64_t limit) = 0;
  // Gives back one attempt taken at `at` under each key (a password that proved right).
  virtual void returnAttempt(const std::vector<std::string>& keys, std::int64_t at) = 0;

  // The record log. `append` numbers the new records after the head in one transaction that holds
  // the account's head exclusively, so concurrent pushes never leave a gap or a repeat. It throws
  // LimitReached, appending nothing, when the log would grow beyond the account's cap.
  virtual AppendResult append(std::int64_t accountId, const std::vector<PushItem>& items,
                              std::int64_t now) = 0;
  virtual Head head(std::int64_t accountId) = 0;
  virtual std::optional<std::string> hashAt(std::int64_t accountId, std::uint64_t seq) = 0;
  // Records with afterSeq < seq <= uptoSeq, in order, at most `limit`.
  virtual std::vector<LogRecord> records(std::int64_t accountId, std::uint64_t afterSeq,
                                         std::uint64_t uptoSeq, std::size_t limit) = 0;

  // Support tickets.
  virtual std::vector<Ticket> tickets(std::int64_t accountId) = 0;  // newest activity first
  virtual std::optional<Ticket> ticket(std::int64_t accountId, std::int64_t ticketId) = 0;
  virtual std::optional<Ticket> ticketByDisplayId(const std::string& displayId) = 0;
  // Nothing when the display id is taken (the caller draws another). Throws LimitReached when the
  // account already has as many tickets as its cap allows.
  virtual std::optional<std::int64_t> createTicket(std::int64_t accountId, const std::string& displayId,
                                                   const std::string& body,
                                                   const std::optional<std::string>& deviceJson,
                                                   std::int64_t now) = 0;
  // Adds a message and sets the ticket's status; the message's id.
  virtual std::int64_t addMessage(std::int64_t ticketId, const std::string& author, const std::string& body,
                                  const std::string& status, std::int64_t now) = 0;
  // Marks the support answers of the ticket read.
  virtual void markRead(std::int64_t ticketId) = 0;
  // Every account's tickets whose status is "open" (support's turn), the longest waiting first.
  virtual std::vector<WaitingTicket> openTickets() = 0;
};

// What one account may keep: records in its log and support tickets. Decades of daily use stay far
// below the first; the caps bound what one account can make the server store.
struct AccountCaps {
  std::uint64_t records = 200000;
  std::size_t tickets = 100;
};

// Opens (and creates or upgrades) the SQLite store in `folder`.
std::unique_ptr<Store> openSqliteStore(const std::string& folder, AccountCaps caps = {});
// Connects to PostgreSQL and creates or upgrades the schema. `connections` is the pool size; a request
// waits at most `connectionWait` for one of them to be free (StoreBusy after that).
std::unique_ptr<Store> openPostgresStore(const std::string& conninfo, unsigned connections,
                                         std::chrono::milliseconds connectionWait = std::chrono::seconds(5),
                                         AccountCaps caps = {});

}  // namespace vantory::server
