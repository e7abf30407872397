// The SQLite store: one database file in the data folder, one connection shared by the worker
// threads under a mutex. Writes that must not interleave (the record log) run as BEGIN IMMEDIATE
// transactions, which also keeps an operator's `admin` process from writing in between. Within a
// request's deadline every wait (for the mutex, for another process's lock) gives up with StoreBusy.

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>

#include "domain/chain.h"
#include "server/store.h"
#include "server/text.h"

namespace vantory::server {

namespace {

constexpr int kSqliteSchemaVersion = 2;
// How long a statement waits for another process's lock when no request deadline is set.
constexpr int kBusyMillis = 10000;

// Creates the full first-version schema on an empty file. Records are keyed by (account_id, seq),
// with record_id unique per account. The account row carries the log head, head_seq and head_hash.
const char* const kSqliteSchemaV1 = R"sql(
CREATE TABLE accounts(
  id INTEGER PRIMARY KEY,
  username TEXT NOT NULL,
  username_key TEXT NOT NULL UNIQUE,
  email TEXT,
  password_hash TEXT NOT NULL,
  must_change_password INTEGER NOT NULL DEFAULT 0,
  ban_reason TEXT,
  head_seq INTEGER NOT NULL DEFAULT 0,
  head_hash TEXT NOT NULL,
  created_at INTEGER NOT NULL);
CREATE TABLE sessions(
  token_digest TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL);
CREATE INDEX sessions_account ON sessions(account_id, device_id);
CREATE INDEX sessions_device ON sessions(device_id);
CREATE TABLE devices(
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL,
  device_name TEXT NOT NULL,
  last_seen_at INTEGER NOT NULL,
  push_token TEXT,
  PRIMARY KEY(account_id, device_id));
CREATE TABLE device_bans(device_id TEXT PRIMARY KEY, reason TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE login_failures(key TEXT NOT NULL, at INTEGER NOT NULL);
CREATE INDEX login_failures_key ON login_failures(key, at);
CREATE TABLE records(
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  record_id TEXT NOT NULL,
  body TEXT NOT NULL,
  hash TEXT NOT NULL,
  received_at INTEGER NOT NULL,
  PRIMARY KEY(account_id, seq),
  UNIQUE(account_id, record_id));
CREATE TABLE tickets(
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  display_id TEXT NOT NULL UNIQUE,
  status TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL);
CREATE INDEX tickets_account ON tickets(account_id);
CREATE TABLE ticket_messages(
  id INTEGER PRIMARY KEY,
  ticket_id INTEGER NOT NULL REFERENCES tickets(id) ON DELETE CASCADE,
  author TEXT NOT NULL,
  body TEXT NOT NULL,
  device TEXT,
  created_at INTEGER NOT NULL,
  read INTEGER NOT NULL);
CREATE INDEX ticket_messages_ticket ON ticket_messages(ticket_id);
)sql";

// Sessions expire: when they were last used is kept. An existing session was last used no earlier
// than its device was last seen on the account, so its idle time counts from there. Failed log-ins
// and sign-ups share one table of attempts, pruned by age across all keys.
const char* const kSqliteUpgradeV2 = R"sql(
ALTER TABLE sessions ADD COLUMN last_used_at INTEGER NOT NULL DEFAULT 0;
UPDATE sessions SET last_used_at = MAX(created_at, COALESCE((SELECT d.last_seen_at FROM devices d
  WHERE d.account_id = sessions.account_id AND d.device_id = sessions.device_id), 0));
ALTER TABLE login_failures RENAME TO attempts;
DROP INDEX login_failures_key;
CREATE INDEX attempts_key ON attempts(key, at);
CREATE INDEX attempts_at ON attempts(at);
)sql";

// End of the bind recursion, reached once every argument has been bound.
void bindAll(SQLite::Statement&, int) {}

void bindOne(SQLite::Statement& q, int i, const std::string& v) {
  q.bind(i, v);
}
void bindOne(SQLite::Statement& q, int i, std::int64_t v) {
  q.bind(i, static_cast<std::int64_t>(v));
}
// SQLite integers are signed 64-bit, so sequence numbers are stored through int64.
void bindOne(SQLite::Statement& q, int i, std::uint64_t v) {
  q.bind(i, static_cast<std::int64_t>(v));
}
// Booleans are stored as 0 or 1, matching the INTEGER flag columns.
void bindOne(SQLite::Statement& q, int i, bool v) {
  q.bind(i, v ? 1 : 0);
}
// An empty optional binds SQL NULL, which clears a nullable column such as email, push_token or
// ban_reason.
void bindOne(SQLite::Statement& q, int i, const std::optional<std::string>& v) {
  if (v) {
    q.bind(i, *v);
  } else {
    q.bind(i);
  }
}

// Binds each argument to the next parameter, starting from the given index; SQLite parameters are
// 1-based. For example, bindAll(q, 1, id, name) binds id to ?1 and name to ?2, and each overload
// of bindOne picks the column type.
template <typename T, typename... Rest>
void bindAll(SQLite::Statement& q, int i, const T& first, const Rest&... rest) {
  bindOne(q, i, first);
  bindAll(q, i + 1, rest...);
}

// Maps a NULL column to nullopt, keeping it apart from an empty string.
std::optional<std::string> optText(const SQLite::Column& c) {
  if (c.isNull()) return std::nullopt;
  return c.getString();
}

// Implements Store on one shared connection. Public methods wrap their work in locked(). Helpers
// such as accountWhere, headLocked, ticketsWhere and exec assume the caller already holds the
// lock; the mutex is not recursive, so calling a public method from inside locked() would
// deadlock.
class SqliteStore final : public Store {
 public:
  SqliteStore(const std::string& path, AccountCaps caps)
      : caps_(caps),
        db_(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_FULLMUTEX, kBusyMillis) {
    db_.exec("PRAGMA journal_mode=WAL");
    // Acknowledged records must survive a crash of the machine, not only of the process.
    db_.exec("PRAGMA synchronous=FULL");
    db_.exec("PRAGMA foreign_keys=ON");
    // IMMEDIATE takes the write lock before user_version is read, so a second process opening the
    // same file waits, then sees the upgraded number and skips the scripts.
    SQLite::Transaction tx(db_, SQLite::TransactionBehavior::IMMEDIATE);
    const int version = db_.execAndGet("PRAGMA user_version").getInt();
    // Throwing here leaves tx uncommitted; its destructor rolls back, and nothing is changed.
    if (version > kSqliteSchemaVersion)
      throw StoreError("the data folder was written by a newer vantory-server");
    // A new file (version 0) runs both scripts; a version-1 file runs only the upgrade.
    if (version < 1) db_.exec(kSqliteSchemaV1);
    if (version < 2) db_.exec(kSqliteUpgradeV2);
    db_.exec("PRAGMA user_version=" + std::to_string(kSqliteSchemaVersion));
    tx.commit();
  }

  // Runs `body` holding the connection, within the calling request's deadline when one is set.
  template <typename F>
  auto locked(F&& body) {
    // Deferred so the lock can be taken either without limit or with a deadline.
    std::unique_lock lock(mutex_, std::defer_lock);
    const auto deadline = RequestDeadline::current();
    if (!deadline) {
      lock.lock();
      // The busy timeout belongs to the shared connection, so each call sets it again; a previous
      // request may have left a short deadline-based value.
      sqlite3_busy_timeout(db_.getHandle(), kBusyMillis);
    } else {
      if (!lock.try_lock_until(*deadline)) throw StoreBusy("the database is busy");
      using namespace std::chrono;
      // The time left before the deadline, in whole milliseconds, becomes SQLite's wait for other
      // processes. It is clamped to 1..10000, so 250 ms left gives 250, a passed deadline gives 1,
      // and 30 s left gives 10000.
      const auto left = duration_cast<milliseconds>(*deadline - steady_clock::now()).count();
      sqlite3_busy_timeout(db_.getHandle(), static_cast<int>(std::clamp<long long>(left, 1, kBusyMillis)));
    }
    try {
      return body();
    } catch (const SQLite::Exception& e) {
      // Masking with 0xff reduces an extended result code to its primary code, so every busy
      // variant becomes StoreBusy. Other SQLite errors propagate unchanged.
      if ((e.getErrorCode() & 0xff) == SQLITE_BUSY) throw StoreBusy("the database is busy");
      throw;
    }
  }

  // Runs one statement with positional arguments and returns the number of rows it changed.
  // createTicket and revokeDevice rely on that count.
  template <typename... A>
  int exec(const char* sql, const A&... args) {
    SQLite::Statement q(db_, sql);
    bindAll(q, 1, args...);
    return q.exec();
  }

  std::optional<std::int64_t> createAccount(const std::string& username,
                                            const std::optional<std::string>& email,
                                            const std::string& passwordHash, std::int64_t now) override {
    return locked([&]() -> std::optional<std::int64_t> {
      // The conflict target is username_key, so names that reduce to the same key clash. The new
      // account's log starts empty: head_seq defaults to 0 and head_hash is the zero hash.
      SQLite::Statement q(
          db_,
          "INSERT INTO accounts(username, username_key, email, password_hash, head_hash, created_at) "
          "VALUES(?,?,?,?,?,?) ON CONFLICT(username_key) DO NOTHING");
      bindAll(q, 1, username, usernameKey(username), email, passwordHash, std::string(zeroHash), now);
      // No row changed means the key was taken; the caller gets nullopt instead of an error.
      if (q.exec() == 0) return std::nullopt;
      return db_.getLastInsertRowid();
    });
  }

  // The column order read below must match the SELECT lists of accountByUsername and accountById.
  // The type of key picks the bindOne overload.
  std::optional<Account> accountWhere(const char* sql, auto key) {
    SQLite::Statement q(db_, sql);
    bindAll(q, 1, key);
    if (!q.executeStep()) return std::nullopt;
    Account a;
    a.id = q.getColumn(0).getInt64();
    a.username = q.getColumn(1).getString();
    a.email = optText(q.getColumn(2));
    a.passwordHash = q.getColumn(3).getString();
    a.mustChangePassword = q.getColumn(4).getInt() != 0;
    a.banReason = optText(q.getColumn(5));
    return a;
  }

  std::optional<Account> accountByUsername(const std::string& username) override {
    return locked([&] {
      return accountWhere(
          "SELECT id, username, email, password_hash, must_change_password, ban_reason FROM accounts "
          "WHERE username_key=?",
          usernameKey(username));
    });
  }

  std::optional<Account> accountById(std::int64_t id) override {
    return locked([&] {
      return accountWhere(
          "SELECT id, username, email, password_hash, must_change_password, ban_reason FROM accounts WHERE "
          "id=?",
          id);
    });
  }

  // Returns false when the update hits a constraint, such as another account already holding the
  // new username_key; no row is changed then.
  bool updateProfile(std::int64_t id, const std::string& username,
                     const std::optional<std::string>& email) override {
    return locked([&] {
      try {
        exec("UPDATE accounts SET username=?, username_key=?, email=? WHERE id=?", username,
             usernameKey(username), email, id);
      } catch (const SQLite::Exception& e) {
        if (e.getErrorCode() == SQLITE_CONSTRAINT) return false;
        throw;
      }
      return true;
    });
  }

  void setPassword(std::int64_t id, const std::string& passwordHash, bool mustChange) override {
    locked([&] {
      exec("UPDATE accounts SET password_hash=?, must_change_password=? WHERE id=?", passwordHash, mustChange,
           id);
    });
  }

  void deleteAccount(std::int64_t id) override {
    locked([&] {
      // Children are removed before the account row in one transaction, so a failure part-way
      // leaves the account whole. Device bans and attempts are keyed by device or key, not by
      // account, and are left as they are.
      SQLite::Transaction tx(db_, SQLite::TransactionBehavior::IMMEDIATE);
      exec("DELETE FROM ticket_messages WHERE ticket_id IN (SELECT id FROM tickets WHERE account_id=?)", id);
      for (const char* sql :
           {"DELETE FROM tickets WHERE account_id=?", "DELETE FROM records WHERE account_id=?",
            "DELETE FROM sessions WHERE account_id=?", "DELETE FROM devices WHERE account_id=?",
            "DELETE FROM accounts WHERE id=?"}) {
        exec(sql, id);
      }
      tx.commit();
    });
  }

  // In one transaction, this clears the device's earlier sessions on the account and every expired
  // one, then stores the new session. For example, with now=1000, idle 100 and max 500, it removes
  // sessions last used at or before 900 or created at or before 500.
  void createSession(const std::string& tokenDigest, std::int64_t accountId, const std::string& deviceId,
                     const std::string& deviceName, std::int64_t now,
                     const SessionLifetime& lifetime) override {
    locked([&] {
      SQLite::Transaction tx(db_, SQLite::TransactionBehavior::IMMEDIATE);
      exec("DELETE FROM sessions WHERE account_id=? AND (device_id=? OR last_used_at<=? OR created_at<=?)",
           accountId, deviceId, now - lifetime.idleMillis, now - lifetime.maxMillis);
      exec(
          "INSERT INTO sessions(token_digest, account_id, device_id, created_at, last_used_at) "
          "VALUES(?,?,?,?,?)",
          tokenDigest, accountId, deviceId, now, now);
      // The upsert refreshes the name and last-seen time but leaves an existing push_token
      // untouched.
      exec(
          "INSERT INTO devices(account_id, device_id, device_name, last_seen_at) VALUES(?,?,?,?) "
          "ON CONFLICT(account_id, device_id) DO UPDATE SET device_name=excluded.device_name, "
          "last_seen_at=excluded.last_seen_at",
          accountId, deviceId, deviceName, now);
      tx.commit();
    });
  }

  std::optional<SessionContext> session(const std::string& tokenDigest) override {
    return locked([&]() -> std::optional<SessionContext> {
      // The inner join drops a session whose account row is gone, and the left join leaves
      // deviceBan null for an unbanned device. Expiry is not checked here: the two timestamps are
      // returned for the caller to judge.
      SQLite::Statement q(
          db_,
          "SELECT s.token_digest, s.account_id, s.device_id, a.username, a.must_change_password, "
          "a.ban_reason, b.reason, s.created_at, s.last_used_at FROM sessions s "
          "JOIN accounts a ON a.id = s.account_id "
          "LEFT JOIN device_bans b ON b.device_id = s.device_id "
          "WHERE s.token_digest=?");
      q.bind(1, tokenDigest);
      if (!q.executeStep()) return std::nullopt;
      SessionContext c;
      c.tokenDigest = q.getColumn(0).getString();
      c.accountId = q.getColumn(1).getInt64();
      c.deviceId = q.getColumn(2).getString();
      c.username = q.getColumn(3).getString();
      c.mustChangePassword = q.getColumn(4).getInt() != 0;
      c.accountBan = optText(q.getColumn(5));
      c.deviceBan = optText(q.getColumn(6));
      c.createdAt = q.getColumn(7).getInt64();
      c.lastUsedAt = q.getColumn(8).getInt64();
      return c;
    });
  }

  // Updates the session's last use and the device's last-seen time together, so idle time and the
  // device list agree.
  void touchSession(const SessionContext& session, std::int64_t now) override {
    locked([&] {
      SQLite::Transaction tx(db_, SQLite::TransactionBehavior::IMMEDIATE);
      exec("UPDATE sessions SET last_used_at=? WHERE token_digest=?", now, session.tokenDigest);
      exec("UPDATE devices SET last_seen_at=? WHERE account_id=? AND device_id=?", now, session.accountId,
           session.deviceId);
      tx.commit();
    });
  }

  void deleteSession(const std::string& tokenDigest) override {
    locked([&] { exec("DELETE FROM sessions WHERE token_digest=?", tokenDigest); });
  }

  // With keepDigest, every other session of the account ends and that one survives; without it,
  // all of them end.
  void deleteSessions(std::int64_t accountId, const std::optional<std::string>& keepDigest) override {
    locked([&] {
      if (keepDigest) {
        exec("DELETE FROM sessions WHERE account_id=? AND token_digest<>?", accountId, *keepDigest);
      } else {
        exec("DELETE FROM sessions WHERE account_id=?", accountId);
      }
    });
  }

  // Returns true if either a session or a device row was removed, so a device that only had
  // sessions still counts.
  bool revokeDevice(std::int64_t accountId, const std::string& deviceId) override {
    return locked([&] {
      SQLite::Transaction tx(db_, SQLite::TransactionBehavior::IMMEDIATE);
      const int sessions =
          exec("DELETE FROM sessions WHERE account_id=? AND device_id=?", accountId, deviceId);
      const int devices = exec("DELETE FROM devices WHERE account_id=? AND device_id=?", accountId, deviceId);
      tx.commit();
      return sessions + devices > 0;
    });
  }

  // The most recently seen device comes first; ties are ordered by device_id so the order is
  // stable.
  std::vector<DeviceRow> devices(std::int64_t accountId) override {
    return locked([&] {
      SQLite::Statement q(db_,
                          "SELECT device_id, device_name, last_seen_at FROM devices WHERE account_id=? "
                          "ORDER BY last_seen_at DESC, device_id");
      q.bind(1, static_cast<std::int64_t>(accountId));
      std::vector<DeviceRow> out;
      while (q.executeStep()) {
        out.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(2).getInt64()});
      }
      return out;
    });
  }

  // Only updates an existing device row: with no row for the pair, nothing is stored and no error
  // is raised. An empty optional clears the token.
  void setPushToken(std::int64_t accountId, const std::string& deviceId,
                    const std::optional<std::string>& token) override {
    locked([&] {
      exec("UPDATE devices SET push_token=? WHERE account_id=? AND device_id=?", token, accountId, deviceId);
    });
  }

  // nullopt covers both an unknown device and a device with no token.
  std::optional<std::string> pushToken(std::int64_t accountId, const std::string& deviceId) override {
    return locked([&]() -> std::optional<std::string> {
      SQLite::Statement q(db_, "SELECT push_token FROM devices WHERE account_id=? AND device_id=?");
      bindAll(q, 1, accountId, deviceId);
      if (!q.executeStep()) return std::nullopt;
      return optText(q.getColumn(0));
    });
  }

  std::optional<std::string> deviceBan(const std::string& deviceId) override {
    return locked([&]() -> std::optional<std::string> {
      SQLite::Statement q(db_, "SELECT reason FROM device_bans WHERE device_id=?");
      q.bind(1, deviceId);
      if (!q.executeStep()) return std::nullopt;
      return q.getColumn(0).getString();
    });
  }

  // Banning upserts the reason but keeps the first created_at, and it ends the device's sessions
  // on every account. Lifting the ban deletes the row only; ended sessions stay ended.
  void setDeviceBan(const std::string& deviceId, const std::optional<std::string>& reason,
                    std::int64_t now) override {
    locked([&] {
      SQLite::Transaction tx(db_, SQLite::TransactionBehavior::IMMEDIATE);
      if (reason) {
        exec(
            "INSERT INTO device_bans(device_id, reason, created_at) VALUES(?,?,?) "
            "ON CONFLICT(device_id) DO UPDATE SET reason=excluded.reason",
            deviceId, *reason, now);
        exec("DELETE FROM sessions WHERE device_id=?", deviceId);
      } else {
        exec("DELETE FROM device_bans WHERE device_id=?", deviceId);
      }
      tx.commit();
    });
  }

  void setAccountBan(std::int64_t accountId, const std::optional<std::string>& reason) override {
    locked([&] { exec("UPDATE accounts SET ban_reason=? WHERE id=?", reason, accountId); });
  }

  std::optional<std::string> setting(const std::string& key) override {
    return locked([&]() -> std::optional<std::string> {
      SQLite::Statement q(db_, "SELECT value FROM settings WHERE key=?");
      q.bind(1, key);
      if (!q.executeStep()) return std::nullopt;
      return q.getColumn(0).getString();
    });
  }

  // An empty optional deletes the key, so setting() then returns nullopt.
  void setSetting(const std::string& key, const std::optional<std::string>& value) override {
    locked([&] {
      if (value) {
        exec(
            "INSERT INTO settings(key, value) VALUES(?,?) ON CONFLICT(key) DO UPDATE SET "
            "value=excluded.value",
            key, *value);
      } else {
        exec("DELETE FROM settings WHERE key=?", key);
      }
    });
  }

  // Returns nullopt and records one attempt per key when every key is under the limit. Otherwise
  // it records nothing and returns the oldest remaining attempt time of the first key at the
  // limit. For example, with limit 3 and a key holding attempts at 40, 50 and 60 after pruning, it
  // returns 40.
  std::optional<std::int64_t> takeAttempt(const std::vector<std::string>& keys, std::int64_t now,
                                          std::int64_t since, std::int64_t limit) override {
    return locked([&]() -> std::optional<std::int64_t> {
      // IMMEDIATE: the count and the insert hold the write lock together, also against other processes.
      SQLite::Transaction tx(db_, SQLite::TransactionBehavior::IMMEDIATE);
      // Pruning uses one cutoff for all keys, so rows older than the window vanish before any
      // count.
      exec("DELETE FROM attempts WHERE at<=?", since);
      SQLite::Statement count(db_, "SELECT COUNT(*), COALESCE(MIN(at), 0) FROM attempts WHERE key=?");
      for (const auto& key : keys) {
        count.reset();
        count.bind(1, key);
        count.executeStep();
        if (count.getColumn(0).getInt64() >= limit) {
          const std::int64_t oldest = count.getColumn(1).getInt64();
          tx.commit();  // the pruning stands
          return oldest;
        }
      }
      // The inserts run only after every key passed, so a refused call adds no row for any key.
      for (const auto& key : keys) exec("INSERT INTO attempts(key, at) VALUES(?,?)", key, now);
      tx.commit();
      return std::nullopt;
    });
  }

  // Removes one attempt per key recorded at `at`; the rowid subquery with LIMIT 1 takes away a
  // single row even when several share that key and time.
  void returnAttempt(const std::vector<std::string>& keys, std::int64_t at) override {
    locked([&] {
      SQLite::Transaction tx(db_, SQLite::TransactionBehavior::IMMEDIATE);
      for (const auto& key : keys) {
        exec("DELETE FROM attempts WHERE rowid=(SELECT rowid FROM attempts WHERE key=? AND at=? LIMIT 1)",
             key, at);
      }
      tx.commit();
    });
  }

  AppendResult append(std::int64_t accountId, const std::vector<PushItem>& items, std::int64_t now) override {
    return locked([&] {
      // IMMEDIATE holds the write lock from reading the head to the last insert, so two appends to
      // one log cannot both take the same next number.
      SQLite::Transaction tx(db_, SQLite::TransactionBehavior::IMMEDIATE);
      AppendResult result;
      result.head = headLocked(accountId);
      SQLite::Statement find(db_, "SELECT seq FROM records WHERE account_id=? AND record_id=?");
      SQLite::Statement insert(
          db_,
          "INSERT INTO records(account_id, seq, record_id, body, hash, received_at) VALUES(?,?,?,?,?,?)");
      for (const auto& item : items) {
        find.reset();
        bindAll(find, 1, accountId, item.recordId);
        // A record_id already in the log is accepted again with its stored number, whatever this
        // push's rejection says. A duplicate id later in the same batch finds the row inserted
        // earlier in this loop.
        if (find.executeStep()) {
          result.accepted.emplace_back(item.recordId,
                                       static_cast<std::uint64_t>(find.getColumn(0).getInt64()));
          continue;
        }
        if (item.rejection) {
          result.rejected.emplace_back(item.recordId, *item.rejection);
          continue;
        }
        // Each new record takes the next number and chains its hash from the previous head. From
        // head 7, two new items become 8 and 9, and 9's hash is built on 8's.
        const std::uint64_t seq = result.head.seq + 1;
        // The numbering has no gaps, so the head's number is the size of the log.
        if (seq > caps_.records) throw LimitReached::records(caps_.records);
        std::string hash = nextHash(result.head.hash, seq, item.body);
        insert.reset();
        bindAll(insert, 1, accountId, seq, item.recordId, item.body, hash, now);
        insert.exec();
        result.head = {seq, std::move(hash)};
        result.accepted.emplace_back(item.recordId, seq);
        result.inserted.push_back({seq, item.body});
      }
      // The account's head columns change only when something was inserted; a batch of duplicates
      // and rejections writes nothing.
      if (!result.inserted.empty()) {
        exec("UPDATE accounts SET head_seq=?, head_hash=? WHERE id=?", result.head.seq, result.head.hash,
             accountId);
      }
      tx.commit();
      return result;
    });
  }

  // Requires the lock; called inside append's transaction and by head(). A missing account raises
  // StoreError instead of an empty head.
  Head headLocked(std::int64_t accountId) {
    SQLite::Statement q(db_, "SELECT head_seq, head_hash FROM accounts WHERE id=?");
    q.bind(1, static_cast<std::int64_t>(accountId));
    if (!q.executeStep()) throw StoreError("account not found");
    return {static_cast<std::uint64_t>(q.getColumn(0).getInt64()), q.getColumn(1).getString()};
  }

  Head head(std::int64_t accountId) override {
    return locked([&] { return headLocked(accountId); });
  }

  // nullopt when no record carries that number, as for 0 or a number past the head.
  std::optional<std::string> hashAt(std::int64_t accountId, std::uint64_t seq) override {
    return locked([&]() -> std::optional<std::string> {
      SQLite::Statement q(db_, "SELECT hash FROM records WHERE account_id=? AND seq=?");
      bindAll(q, 1, accountId, seq);
      if (!q.executeStep()) return std::nullopt;
      return q.getColumn(0).getString();
    });
  }

  // Returns numbers in (afterSeq, uptoSeq], ascending, at most limit of them. For example,
  // afterSeq 3, uptoSeq 10 and limit 5 give 4 through 8.
  std::vector<LogRecord> records(std::int64_t accountId, std::uint64_t afterSeq, std::uint64_t uptoSeq,
                                 std::size_t limit) override {
    return locked([&] {
      SQLite::Statement q(
          db_, "SELECT seq, body FROM records WHERE account_id=? AND seq>? AND seq<=? ORDER BY seq LIMIT ?");
      bindAll(q, 1, accountId, afterSeq, uptoSeq, static_cast<std::int64_t>(limit));
      std::vector<LogRecord> out;
      while (q.executeStep()) {
        out.push_back({static_cast<std::uint64_t>(q.getColumn(0).getInt64()), q.getColumn(1).getString()});
      }
      return out;
    });
  }

  // `where` is pasted into the SQL and must hold exactly one parameter, which gets key. Callers
  // pass fixed fragments only. Threads come newest-updated first, and each thread's messages
  // follow in insertion order, one query per thread.
  std::vector<Ticket> ticketsWhere(const char* where, std::int64_t key) {
    std::vector<Ticket> out;
    {
      // Scoped so this statement is finished before the message query runs on the same connection.
      SQLite::Statement q(db_,
                          std::string("SELECT id, account_id, display_id, status, created_at, updated_at "
                                      "FROM tickets WHERE ") +
                              where + " ORDER BY updated_at DESC, id DESC");
      q.bind(1, static_cast<std::int64_t>(key));
      while (q.executeStep()) {
        Ticket t;
        t.id = q.getColumn(0).getInt64();
        t.accountId = q.getColumn(1).getInt64();
        t.displayId = q.getColumn(2).getString();
        t.status = q.getColumn(3).getString();
        t.createdAt = q.getColumn(4).getInt64();
        t.updatedAt = q.getColumn(5).getInt64();
        out.push_back(std::move(t));
      }
    }
    SQLite::Statement m(
        db_,
        "SELECT id, author, body, device, created_at, read FROM ticket_messages WHERE ticket_id=? "
        "ORDER BY id");
    for (auto& t : out) {
      m.reset();
      m.bind(1, static_cast<std::int64_t>(t.id));
      while (m.executeStep()) {
        t.messages.push_back({m.getColumn(0).getInt64(), m.getColumn(1).getString(),
                              m.getColumn(2).getString(), optText(m.getColumn(3)), m.getColumn(4).getInt64(),
                              m.getColumn(5).getInt() != 0});
      }
    }
    return out;
  }

  std::vector<Ticket> tickets(std::int64_t accountId) override {
    return locked([&] { return ticketsWhere("account_id=?", accountId); });
  }

  // Looks up by id alone and then compares owners, so another account's thread returns nullopt
  // just like a missing one.
  std::optional<Ticket> ticket(std::int64_t accountId, std::int64_t ticketId) override {
    return locked([&]() -> std::optional<Ticket> {
      auto found = ticketsWhere("id=?", ticketId);
      if (found.empty() || found.front().accountId != accountId) return std::nullopt;
      return std::move(found.front());
    });
  }

  // No owner check: any account's thread is returned by its reference.
  std::optional<Ticket> ticketByDisplayId(const std::string& displayId) override {
    return locked([&]() -> std::optional<Ticket> {
      SQLite::Statement q(db_, "SELECT id FROM tickets WHERE display_id=?");
      q.bind(1, displayId);
      if (!q.executeStep()) return std::nullopt;
      auto found = ticketsWhere("id=?", q.getColumn(0).getInt64());
      if (found.empty()) return std::nullopt;
      return std::move(found.front());
    });
  }

  std::optional<std::int64_t> createTicket(std::int64_t accountId, const std::string& displayId,
                                           const std::string& body,
                                           const std::optional<std::string>& deviceJson,
                                           std::int64_t now) override {
    return locked([&]() -> std::optional<std::int64_t> {
      // The count and the insert share one IMMEDIATE transaction, so concurrent requests cannot
      // both pass the per-account limit.
      SQLite::Transaction tx(db_, SQLite::TransactionBehavior::IMMEDIATE);
      SQLite::Statement count(db_, "SELECT COUNT(*) FROM tickets WHERE account_id=?");
      count.bind(1, static_cast<std::int64_t>(accountId));
      count.executeStep();
      if (static_cast<std::uint64_t>(count.getColumn(0).getInt64()) >= caps_.tickets) {
        throw LimitReached::tickets(caps_.tickets);
      }
      // A display reference clash changes no row and returns nullopt; the caller draws another
      // reference. The transaction is dropped without a commit, and nothing had been written.
      if (exec("INSERT INTO tickets(account_id, display_id, status, created_at, updated_at) "
               "VALUES(?,?,'open',?,?) "
               "ON CONFLICT(display_id) DO NOTHING",
               accountId, displayId, now, now) == 0) {
        return std::nullopt;
      }
      const std::int64_t id = db_.getLastInsertRowid();
      // The first message is the user's own and is stored already read, with the optional device
      // text.
      exec(
          "INSERT INTO ticket_messages(ticket_id, author, body, device, created_at, read) "
          "VALUES(?,'user',?,?,?,1)",
          id, body, deviceJson, now);
      tx.commit();
      return id;
    });
  }

  std::int64_t addMessage(std::int64_t ticketId, const std::string& author, const std::string& body,
                          const std::string& status, std::int64_t now) override {
    // Adding the message and setting the thread's status and updated_at in one transaction keeps
    // the thread order, which sorts by updated_at, in step with its newest message.
    return locked([&] {
      SQLite::Transaction tx(db_, SQLite::TransactionBehavior::IMMEDIATE);
      // The user's own messages are read by definition; support answers start unread.
      exec(
          "INSERT INTO ticket_messages(ticket_id, author, body, device, created_at, read) "
          "VALUES(?,?,?,NULL,?,?)",
          ticketId, author, body, now, author == "user");
      const std::int64_t id = db_.getLastInsertRowid();
      exec("UPDATE tickets SET status=?, updated_at=? WHERE id=?", status, now, ticketId);
      tx.commit();
      return id;
    });
  }

  void markRead(std::int64_t ticketId) override {
    // Touches only unread rows; a thread with nothing unread changes nothing.
    locked([&] { exec("UPDATE ticket_messages SET read=1 WHERE ticket_id=? AND read=0", ticketId); });
  }

  // Lists open threads with the owner's name, oldest update first. The ids are collected and the
  // query finished before each thread is loaded in full through ticketsWhere.
  std::vector<WaitingTicket> openTickets() override {
    return locked([&] {
      std::vector<std::pair<std::int64_t, std::string>> waiting;
      {
        SQLite::Statement q(db_,
                            "SELECT t.id, a.username FROM tickets t JOIN accounts a ON a.id=t.account_id "
                            "WHERE t.status='open' ORDER BY t.updated_at, t.id");
        while (q.executeStep()) waiting.emplace_back(q.getColumn(0).getInt64(), q.getColumn(1).getString());
      }
      std::vector<WaitingTicket> out;
      for (auto& [id, username] : waiting) {
        auto found = ticketsWhere("id=?", id);
        if (!found.empty()) out.push_back({std::move(found.front()), std::move(username)});
      }
      return out;
    });
  }

 private:
  // Per-account limits on log records and threads, checked inside append and createTicket.
  AccountCaps caps_;
  // A timed mutex so locked() can give up at a request's deadline.
  std::timed_mutex mutex_;
  // The single connection every thread uses, only while holding mutex_.
  SQLite::Database db_;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& folder, AccountCaps caps) {
  std::error_code ec;
  // Succeeds quietly when the folder already exists.
  std::filesystem::create_directories(folder, ec);
  if (ec) throw StoreError("cannot create the data folder " + folder + ": " + ec.message());
  try {
    // The database file always has this fixed name inside the given folder.
    return std::make_unique<SqliteStore>((std::filesystem::path(folder) / "vantory-server.sqlite").string(),
                                         caps);
  } catch (const SQLite::Exception& e) {
    // Errors the SQLite layer raises while opening or upgrading reach the caller as StoreError
    // with SQLite's message.
    throw StoreError(std::string("cannot open the SQLite store: ") + e.what());
  }
}

}  // namespace vantory::server
