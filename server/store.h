#pragma once

// Everything the server keeps, behind one interface with two implementations: SQLite in a data
// folder (one process) and PostgreSQL (several stateless processes on one database). Every method is
// safe to call from any worker thread. Times are Unix milliseconds.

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

// A valid session token's owner, as one lookup gives it.
struct SessionContext {
  std::string tokenDigest;
  std::int64_t accountId = 0;
  std::string deviceId;  // the device that opened the session
  std::string username;
  bool mustChangePassword = false;
  std::optional<std::string> accountBan;
  std::optional<std::string> deviceBan;  // a ban on the session's device
  std::int64_t deviceLastSeen = 0;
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

struct FailureWindow {
  std::int64_t count = 0;
  std::int64_t oldest = 0;  // time of the oldest failure counted; 0 when none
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

// The store could not do its work (database gone, disk full, ...). Answered as 500.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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

  // Sessions and devices. Opening a session registers (or renames) the device on the account.
  virtual void createSession(const std::string& tokenDigest, std::int64_t accountId,
                             const std::string& deviceId, const std::string& deviceName,
                             std::int64_t now) = 0;
  virtual std::optional<SessionContext> session(const std::string& tokenDigest) = 0;
  virtual void touchDevice(std::int64_t accountId, const std::string& deviceId, std::int64_t now) = 0;
  virtual void deleteSession(const std::string& tokenDigest) = 0;
  // Ends every session of the account except `keepDigest` when given.
  virtual void deleteSessions(std::int64_t accountId, const std::optional<std::string>& keepDigest) = 0;
  // Ends the device's sessions on the account and forgets it there; false when it is not known there.
  virtual bool revokeDevice(std::int64_t accountId, const std::string& deviceId) = 0;
  virtual std::vector<DeviceRow> devices(std::int64_t accountId) = 0;
  virtual void setPushToken(std::int64_t accountId, const std::string& deviceId,
                            const std::optional<std::string>& token) = 0;
  virtual std::optional<std::string> pushToken(std::int64_t accountId, const std::string& deviceId) = 0;

  // Bans (a ban ends the sessions it concerns) and server settings.
  virtual std::optional<std::string> deviceBan(const std::string& deviceId) = 0;
  virtual void setDeviceBan(const std::string& deviceId, const std::optional<std::string>& reason,
                            std::int64_t now) = 0;
  virtual void setAccountBan(std::int64_t accountId, const std::optional<std::string>& reason) = 0;
  virtual std::optional<std::string> setting(const std::string& key) = 0;
  virtual void setSetting(const std::string& key, const std::optional<std::string>& value) = 0;

  // Failed log-ins under a key ("account:..." or "address:..."), counted since a time.
  virtual FailureWindow failures(const std::string& key, std::int64_t since) = 0;
  // Records one failure and forgets that key's failures older than `forgetBefore`.
  virtual void addFailure(const std::string& key, std::int64_t now, std::int64_t forgetBefore) = 0;

  // The record log. `append` numbers the new records after the head in one transaction that holds
  // the account's head exclusively, so concurrent pushes never leave a gap or a repeat.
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
  // Nothing when the display id is taken (the caller draws another).
  virtual std::optional<std::int64_t> createTicket(std::int64_t accountId, const std::string& displayId,
                                                   const std::string& body,
                                                   const std::optional<std::string>& deviceJson,
                                                   std::int64_t now) = 0;
  // Adds a message and sets the ticket's status; the message's id.
  virtual std::int64_t addMessage(std::int64_t ticketId, const std::string& author, const std::string& body,
                                  const std::string& status, std::int64_t now) = 0;
  // Marks the support answers of the ticket read.
  virtual void markRead(std::int64_t ticketId) = 0;
};

// Opens (and creates or upgrades) the SQLite store in `folder`.
std::unique_ptr<Store> openSqliteStore(const std::string& folder);
// Connects to PostgreSQL and creates or upgrades the schema. `connections` is the pool size.
std::unique_ptr<Store> openPostgresStore(const std::string& conninfo, unsigned connections);

}  // namespace vantory::server
