#pragma once

// Direct access to a test server's store, for what the API does not show: how many rows a table
// keeps, a store prepared as an older release left it, a lock held by someone else.

#include <SQLiteCpp/SQLiteCpp.h>

#include <pqxx/pqxx>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "server_process.h"

namespace vantory::testing {

// Runs statements (several, separated by ";") on the store.
inline void storeExec(const ServerProcess& server, const std::string& sql) {
  if (server.backend() == Backend::sqlite) {
    SQLite::Database db(server.sqlitePath(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(sql);
  } else {
    pqxx::connection c(server.conninfo());
    pqxx::work w(c);
    w.exec(sql);
    w.commit();
  }
}

// The one whole number a query answers.
inline std::int64_t storeNumber(const ServerProcess& server, const std::string& sql) {
  if (server.backend() == Backend::sqlite) {
    SQLite::Database db(server.sqlitePath(), SQLite::OPEN_READONLY);
    return db.execAndGet(sql).getInt64();
  }
  pqxx::connection c(server.conninfo());
  pqxx::work w(c);
  return w.exec(sql)[0][0].as<std::int64_t>();
}

// Another client holding the store's write lock until destroyed: SQLite's (every write waits,
// reads go on), or in PostgreSQL the accounts table's (whatever reads or writes accounts waits).
class StoreLock {
 public:
  explicit StoreLock(const ServerProcess& server) {
    if (server.backend() == Backend::sqlite) {
      sqlite_ = std::make_unique<SQLite::Database>(server.sqlitePath(), SQLite::OPEN_READWRITE);
      sqlite_->exec("BEGIN IMMEDIATE");
    } else {
      pg_ = std::make_unique<pqxx::connection>(server.conninfo());
      work_ = std::make_unique<pqxx::work>(*pg_);
      work_->exec("LOCK TABLE accounts IN ACCESS EXCLUSIVE MODE");
    }
  }
  ~StoreLock() {
    if (sqlite_) sqlite_->exec("ROLLBACK");
    if (work_) work_->abort();
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  std::unique_ptr<SQLite::Database> sqlite_;
  std::unique_ptr<pqxx::connection> pg_;
  std::unique_ptr<pqxx::work> work_;
};

}  // namespace vantory::testing
