#pragma once

// The program's one local SQLite database: the record log, this device's identity and session,
// preferences, cached quotes and instruments, and the state of alerts and notifications.

#include <SQLiteCpp/SQLiteCpp.h>

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace vantory {

// A database that cannot be used as it is: not SQLite, damaged, of a newer version, or locked. The
// message names the file; the file is left exactly as it was found.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AppDatabase {
 public:
  static constexpr int schemaVersion = 3;
  static constexpr const char* fileName = "vantory.sqlite";

  struct Options {
    // How long a statement waits for another program's lock before giving up.
    int busyTimeoutMs = 5000;
  };

  // The file's place: the per-user application-support folder (`appSupportFolder` true, as the
  // program uses it) or the user's documents folder.
  static QString defaultPath(bool appSupportFolder = true);

  // Opens (creating when missing) and upgrades the database at `path`. Throws DatabaseError.
  static std::unique_ptr<AppDatabase> open(const std::string& path, Options options);
  static std::unique_ptr<AppDatabase> open(const std::string& path) { return open(path, Options{}); }

  [[nodiscard]] SQLite::Database& db() { return db_; }
  [[nodiscard]] const std::string& path() const { return path_; }

  // Runs `work` as one transaction: committed when it returns, rolled back when it throws (and the
  // exception passed on). Nested calls become savepoints of the outer transaction.
  void transaction(const std::function<void()>& work);

  // The schema version stored in the file (SQLite's user version).
  [[nodiscard]] int userVersion();

 private:
  AppDatabase(const std::string& path, Options options);
  void checkAndUpgrade();

  std::string path_;
  SQLite::Database db_;
  int depth_ = 0;
};

}  // namespace vantory
