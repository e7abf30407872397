#include "data/storage/database.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vantory {
namespace {

// Version 1: the record log, the device's key/value store, preferences and the quote cache.
void upgradeTo1(SQLite::Database& db) {
  db.exec(R"sql(
    CREATE TABLE IF NOT EXISTS records (
      pos INTEGER PRIMARY KEY AUTOINCREMENT,
      record_id TEXT NOT NULL UNIQUE,
      kind TEXT NOT NULL,
      entity_id TEXT NOT NULL,
      device_id TEXT NOT NULL,
      client_time TEXT NOT NULL,
      body TEXT NOT NULL,
      seq INTEGER NULL,
      rejected_reason TEXT NULL
    );
    CREATE TABLE IF NOT EXISTS device (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL);
    CREATE TABLE IF NOT EXISTS prefs (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL);
    CREATE TABLE IF NOT EXISTS quote_cache (
      ticker TEXT NOT NULL PRIMARY KEY,
      price REAL NOT NULL,
      currency TEXT NOT NULL,
      change_pct REAL NULL,
      fetched_at INTEGER NOT NULL
    );
  )sql");
}

// Version 2: cached instrument metadata.
void upgradeTo2(SQLite::Database& db) {
  db.exec(R"sql(
    CREATE TABLE IF NOT EXISTS instruments (
      ticker TEXT NOT NULL PRIMARY KEY,
      symbol TEXT NOT NULL,
      name TEXT NOT NULL,
      kind TEXT NOT NULL,
      exchange TEXT NOT NULL,
      currency TEXT NOT NULL,
      about TEXT NULL,
      facts TEXT NOT NULL DEFAULT '{}',
      updated_at INTEGER NOT NULL
    );
  )sql");
}

// Version 3: what the alert checker remembers between checks.
void upgradeTo3(SQLite::Database& db) {
  db.exec(R"sql(
    CREATE TABLE IF NOT EXISTS alert_sides (
      alert_id TEXT NOT NULL PRIMARY KEY,
      side TEXT NOT NULL,
      seen_at INTEGER NOT NULL
    );
    CREATE TABLE IF NOT EXISTS notification_log (
      key TEXT NOT NULL PRIMARY KEY,
      kind TEXT NOT NULL,
      ticker TEXT NULL,
      day TEXT NOT NULL,
      counts INTEGER NOT NULL CHECK ("counts" IN (0, 1)),
      at INTEGER NOT NULL
    );
  )sql");
}

// Our tables with their columns in order and the version that made each. A file of version N has
// exactly the tables made up to N, as the upgrades above left them (each runs in one transaction
// with the version change).
struct TableShape {
  const char* name;
  std::vector<std::string> columns;
  int since;
};

const std::vector<TableShape>& tableShapes() {
  static const std::vector<TableShape> shapes = {
      {"records",
       {"pos", "record_id", "kind", "entity_id", "device_id", "client_time", "body", "seq",
        "rejected_reason"},
       1},
      {"device", {"key", "value"}, 1},
      {"prefs", {"key", "value"}, 1},
      {"quote_cache", {"ticker", "price", "currency", "change_pct", "fetched_at"}, 1},
      {"instruments",
       {"ticker", "symbol", "name", "kind", "exchange", "currency", "about", "facts", "updated_at"},
       2},
      {"alert_sides", {"alert_id", "side", "seen_at"}, 3},
      {"notification_log", {"key", "kind", "ticker", "day", "counts", "at"}, 3},
  };
  return shapes;
}

// Why the file at `version` is not one of ours, or nothing when it is. Reads only.
std::optional<std::string> foreignReason(SQLite::Database& db, int version) {
  // We never set an application id, and never a version below zero.
  if (const int applicationId = db.execAndGet("PRAGMA application_id").getInt(); applicationId != 0) {
    return "its application id is " + std::to_string(applicationId);
  }
  if (version < 0) return "its version number is " + std::to_string(version);
  std::set<std::string> present;
  {
    SQLite::Statement tables(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (tables.executeStep()) present.insert(tables.getColumn(0).getString());
  }
  for (const std::string& name : present) {
    if (name.starts_with("sqlite_")) continue;  // SQLite's own
    const auto shape = std::find_if(tableShapes().begin(), tableShapes().end(),
                                    [&](const TableShape& t) { return name == t.name; });
    if (shape == tableShapes().end() || shape->since > version) return "it has a table " + name;
  }
  SQLite::Statement columns(db, "SELECT name FROM pragma_table_info(?) ORDER BY cid");
  for (const TableShape& shape : tableShapes()) {
    if (shape.since > version) continue;
    if (!present.contains(shape.name)) return std::string("it has no table ") + shape.name;
    columns.reset();
    columns.bind(1, shape.name);
    std::vector<std::string> found;
    while (columns.executeStep()) found.push_back(columns.getColumn(0).getString());
    if (found != shape.columns) return std::string("its table ") + shape.name + " has other columns";
  }
  return std::nullopt;
}

[[noreturn]] void fail(const std::string& path, const SQLite::Exception& e) {
  const int code = e.getErrorCode() & 0xff;
  switch (code) {
    case SQLITE_NOTADB:
      throw DatabaseError(path +
                          " is not a Vantory database (it is not an SQLite file); it was left unchanged");
    case SQLITE_CORRUPT:
      throw DatabaseError(path + " is damaged (" + e.what() + "); it was left unchanged");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      throw DatabaseError(path + " is locked by another program; close it and try again");
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
      throw DatabaseError("cannot open " + path + " for writing (" + e.what() + ")");
    default:
      throw DatabaseError(path + ": " + e.what());
  }
}

SQLite::Database openFile(const std::string& path) {
  const QString dir = QFileInfo(QString::fromStdString(path)).absolutePath();
  QDir().mkpath(dir);
  try {
    // The connection is used on the event thread only, so SQLite need not lock it around every
    // call: a start steps through every row of the log, and those locks were a twentieth of it.
    return SQLite::Database(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
  } catch (const SQLite::Exception& e) {
    fail(path, e);
  }
}

}  // namespace

QString AppDatabase::defaultPath(bool appSupportFolder) {
  const QString folder = QStandardPaths::writableLocation(
      appSupportFolder ? QStandardPaths::AppDataLocation : QStandardPaths::DocumentsLocation);
  return QDir(folder).filePath(QString::fromLatin1(fileName));
}

AppDatabase::AppDatabase(const std::string& path, Options options) : path_(path), db_(openFile(path)) {
  db_.setBusyTimeout(options.busyTimeoutMs);
}

std::unique_ptr<AppDatabase> AppDatabase::open(const std::string& path, Options options) {
  std::unique_ptr<AppDatabase> database(new AppDatabase(path, options));
  database->checkAndUpgrade();
  return database;
}

int AppDatabase::userVersion() {
  return db_.execAndGet("PRAGMA user_version").getInt();
}

void AppDatabase::checkAndUpgrade() {
  try {
    // Reading the header and the schema first: a file that is not ours, damaged or newer is refused
    // before anything is written to it.
    const int version = userVersion();
    if (version > schemaVersion) {
      throw DatabaseError(path_ + " was written by a newer version of Vantory (schema " +
                          std::to_string(version) + ", this version reads up to " +
                          std::to_string(schemaVersion) + "); it was left unchanged");
    }
    // Ours at every version: the tables that version has, shaped as it made them.
    if (const auto reason = foreignReason(db_, version)) {
      throw DatabaseError(path_ + " is an SQLite file of another program (" + *reason +
                          "); it was left unchanged");
    }
    // Write-ahead log with a sync on every commit: a committed record survives a crash of the
    // process and of the machine, and readers never block the writer.
    db_.exec("PRAGMA journal_mode = WAL");
    db_.exec("PRAGMA synchronous = FULL");
    // Reads map the file rather than copy it page by page through system calls: a start reads the
    // whole log.
    db_.exec("PRAGMA mmap_size = 268435456");
    if (version < schemaVersion) {
      transaction([&] {
        if (version < 1) upgradeTo1(db_);
        if (version < 2) upgradeTo2(db_);
        if (version < 3) upgradeTo3(db_);
        db_.exec("PRAGMA user_version = " + std::to_string(schemaVersion));
      });
    }
    // The unsent rows are read and counted on every sync round trip; without this index each of
    // them scans the whole log. Only an index, so files of the same schema stay interchangeable.
    db_.exec(
        "CREATE INDEX IF NOT EXISTS records_unsent ON records(pos) WHERE seq IS NULL AND rejected_reason IS "
        "NULL");
    // Each start reads every row's position and sequence number (the key of the state snapshot) and
    // the numbered rows in sequence order; this index holds exactly those, so neither walks the log.
    db_.exec("CREATE INDEX IF NOT EXISTS records_seq ON records(seq)");
  } catch (const SQLite::Exception& e) {
    fail(path_, e);
  }
}

void AppDatabase::transaction(const std::function<void()>& work) {
  const std::string savepoint = "sp" + std::to_string(depth_);
  // The outer level takes the write lock at once, so a concurrent writer in another process makes
  // it wait (busy timeout) rather than fail half-way.
  db_.exec(depth_ == 0 ? std::string("BEGIN IMMEDIATE") : "SAVEPOINT " + savepoint);
  ++depth_;
  try {
    work();
  } catch (...) {
    --depth_;
    try {
      db_.exec(depth_ == 0 ? std::string("ROLLBACK") : "ROLLBACK TO " + savepoint + "; RELEASE " + savepoint);
    } catch (const SQLite::Exception&) {
      // The original failure is what the caller needs to see.
    }
    throw;
  }
  --depth_;
  try {
    db_.exec(depth_ == 0 ? std::string("COMMIT") : "RELEASE " + savepoint);
  } catch (...) {
    // A commit that fails (the disk full, say) must not leave the transaction open for the next
    // statement to join.
    try {
      db_.exec(depth_ == 0 ? std::string("ROLLBACK") : "ROLLBACK TO " + savepoint + "; RELEASE " + savepoint);
    } catch (const SQLite::Exception&) {
    }
    throw;
  }
}

}  // namespace vantory
