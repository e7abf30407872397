/*
 * Checks AppDatabase::open against fresh files, files of earlier schema versions, files it must
 * refuse and files locked by another process, and checks how its transactions nest. Old files are
 * built with raw SQLite by writeOldFile, holding the tables of versions 1 to 3 and a few known
 * rows. The test then opens them and checks that the version reaches 3 and that those rows
 * survive. A refusal is checked two ways: the DatabaseError text must name the path and the
 * reason, and the file's bytes read by slurp before and after must match.
 */
#include "data/storage/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::TempDir;

// Reads the whole file as raw bytes, so two reads can be compared to show that a refused open
// wrote nothing.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// SQLite creates sqlite_sequence by itself for AUTOINCREMENT tables, so it is left out and only
// the program's own tables are compared, sorted by name.
std::vector<std::string> tables(SQLite::Database& db) {
  std::vector<std::string> names;
  SQLite::Statement s(
      db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' ORDER BY name");
  while (s.executeStep()) names.push_back(s.getColumn(0).getString());
  return names;
}

// A file as an older version of the program left it: the version-1 tables with a few rows, and the
// tables of versions 2 and 3 when `version` reaches them.
void writeOldFile(const std::string& path, int version) {
  // Created directly through SQLite, not through AppDatabase, so the file carries exactly the
  // tables and user_version written here.
  SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec(R"sql(
    CREATE TABLE records (pos INTEGER PRIMARY KEY AUTOINCREMENT, record_id TEXT NOT NULL UNIQUE,
      kind TEXT NOT NULL, entity_id TEXT NOT NULL, device_id TEXT NOT NULL, client_time TEXT NOT NULL,
      body TEXT NOT NULL, seq INTEGER NULL, rejected_reason TEXT NULL);
    CREATE TABLE device (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL);
    CREATE TABLE prefs (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL);
    CREATE TABLE quote_cache (ticker TEXT NOT NULL PRIMARY KEY, price REAL NOT NULL, currency TEXT NOT NULL,
      change_pct REAL NULL, fetched_at INTEGER NOT NULL);
    INSERT INTO records (record_id, kind, entity_id, device_id, client_time, body, seq)
      VALUES ('r1', 'portfolio.create', 'e1', 'd1', '2024-01-01T00:00:00.000Z', '{}', 7);
    INSERT INTO device VALUES ('device_id', 'dev-123456');
    INSERT INTO prefs VALUES ('theme', 'dark');
    INSERT INTO quote_cache VALUES ('AAPL', 190.5, 'USD', 1.2, 1700000000);
  )sql");
  if (version >= 2) {
    db.exec(R"sql(
      CREATE TABLE instruments (ticker TEXT NOT NULL PRIMARY KEY, symbol TEXT NOT NULL, name TEXT NOT NULL,
        kind TEXT NOT NULL, exchange TEXT NOT NULL, currency TEXT NOT NULL, about TEXT NULL,
        facts TEXT NOT NULL DEFAULT '{}', updated_at INTEGER NOT NULL);
      INSERT INTO instruments (ticker, symbol, name, kind, exchange, currency, updated_at)
        VALUES ('AAPL', 'AAPL', 'Apple Inc.', 'stock', 'NMS', 'USD', 1700000000);
    )sql");
  }
  if (version >= 3) {
    db.exec(R"sql(
      CREATE TABLE alert_sides (alert_id TEXT NOT NULL PRIMARY KEY, side TEXT NOT NULL, seen_at INTEGER NOT NULL);
      CREATE TABLE notification_log (key TEXT NOT NULL PRIMARY KEY, kind TEXT NOT NULL, ticker TEXT NULL,
        day TEXT NOT NULL, counts INTEGER NOT NULL CHECK ("counts" IN (0, 1)), at INTEGER NOT NULL);
    )sql");
  }
  // The version number is written last, after every table of that version exists.
  db.exec("PRAGMA user_version = " + std::to_string(version));
}

TEST(AppDatabaseTest, ANewFileHasEveryTableAtTheCurrentVersion) {
  TempDir dir;
  auto db = AppDatabase::open(dir.file("sub/folder/vantory.sqlite"));  // folders are made as needed
  EXPECT_EQ(db->userVersion(), 3);
  EXPECT_EQ(tables(db->db()),
            (std::vector<std::string>{"alert_sides", "device", "instruments", "notification_log", "prefs",
                                      "quote_cache", "records"}));
  // Write-ahead logging is checked on the connection that open returned.
  EXPECT_EQ(db->db().execAndGet("PRAGMA journal_mode").getString(), "wal");
  EXPECT_EQ(db->db().execAndGet("PRAGMA synchronous").getInt(), 2);  // FULL
}

TEST(AppDatabaseTest, UpgradesOldFilesWithoutTouchingTheirRows) {
  // Each version gets a fresh directory; version 3 needs no upgrade but must still open with its
  // rows intact.
  for (const int version : {1, 2, 3}) {
    TempDir dir;
    const std::string path = dir.file("vantory.sqlite");
    writeOldFile(path, version);
    auto db = AppDatabase::open(path);
    EXPECT_EQ(db->userVersion(), 3) << version;
    // Seven tables whatever the starting version, so the upgrade created each missing table.
    EXPECT_EQ(tables(db->db()).size(), 7U) << version;
    EXPECT_EQ(db->db().execAndGet("SELECT seq FROM records WHERE record_id = 'r1'").getInt(), 7);
    EXPECT_EQ(db->db().execAndGet("SELECT value FROM device WHERE key = 'device_id'").getString(),
              "dev-123456");
    EXPECT_EQ(db->db().execAndGet("SELECT value FROM prefs").getString(), "dark");
    EXPECT_DOUBLE_EQ(db->db().execAndGet("SELECT price FROM quote_cache").getDouble(), 190.5);
    // The single instruments row exists only where writeOldFile inserted it, so a version-1 file
    // upgrades to an empty instruments table.
    EXPECT_EQ(db->db().execAndGet("SELECT COUNT(*) FROM instruments").getInt(), version >= 2 ? 1 : 0);
  }
}

TEST(AppDatabaseTest, ColumnConventions) {
  TempDir dir;
  auto db = AppDatabase::open(dir.file("vantory.sqlite"));
  db->db().exec(
      "INSERT INTO instruments (ticker, symbol, name, kind, exchange, currency, updated_at)"
      " VALUES ('X', 'X', 'X', 'stock', '', '', 1)");
  // facts was left out of the insert, so its column default supplies "{}".
  EXPECT_EQ(db->db().execAndGet("SELECT facts FROM instruments").getString(), "{}");
  // The CHECK on counts admits only 0 or 1, so the 1 here passes and the 2 in the next insert
  // throws.
  db->db().exec("INSERT INTO notification_log VALUES ('k1', 'alert', NULL, '2025-1-2', 1, 1)");
  EXPECT_THROW(db->db().exec("INSERT INTO notification_log VALUES ('k2', 'alert', NULL, '2025-1-2', 2, 1)"),
               SQLite::Exception);
  db->db().exec(
      "INSERT INTO records (record_id, kind, entity_id, device_id, client_time, body)"
      " VALUES ('r', 'k', 'e', 'd', 't', '{}')");
  // record_id is UNIQUE, so a second row with the same id 'r' throws.
  EXPECT_THROW(db->db().exec("INSERT INTO records (record_id, kind, entity_id, device_id, client_time, body)"
                             " VALUES ('r', 'k', 'e', 'd', 't', '{}')"),
               SQLite::Exception);
}

TEST(AppDatabaseTest, TransactionsCommitOrRollBackWhole) {
  TempDir dir;
  auto db = AppDatabase::open(dir.file("vantory.sqlite"));
  auto count = [&] { return db->db().execAndGet("SELECT COUNT(*) FROM prefs").getInt(); };
  db->transaction([&] { db->db().exec("INSERT INTO prefs VALUES ('a', '1')"); });
  EXPECT_EQ(count(), 1);
  // The inner transaction finishes, then the outer one throws; rows b and c are both undone, so
  // the count stays at 1, from row a.
  EXPECT_THROW(db->transaction([&] {
    db->db().exec("INSERT INTO prefs VALUES ('b', '2')");
    db->transaction([&] { db->db().exec("INSERT INTO prefs VALUES ('c', '3')"); });
    throw std::runtime_error("boom");
  }),
               std::runtime_error);
  EXPECT_EQ(count(), 1);
  // A failing inner part undoes only itself when the outer one goes on.
  db->transaction([&] {
    db->db().exec("INSERT INTO prefs VALUES ('d', '4')");
    // Row e goes in, then a second row keyed 'a' breaks the primary key; only e is undone, d
    // stays, and the count is 2 (a and d).
    EXPECT_THROW(db->transaction([&] {
      db->db().exec("INSERT INTO prefs VALUES ('e', '5')");
      db->db().exec("INSERT INTO prefs VALUES ('a', 'duplicate')");
    }),
                 SQLite::Exception);
  });
  EXPECT_EQ(count(), 2);
}

TEST(AppDatabaseTest, UnusableFilesAreRefusedNamedAndLeftAsTheyWere) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* expected;
  };
  // Each case builds one unusable file; expected is a fragment the error text must contain.
  const std::vector<Case> cases = {
      {"not SQLite",
       [](const std::string& p) { std::ofstream(p, std::ios::binary) << std::string(8192, 'x'); },
       "is not a Vantory database"},
      {"newer schema",
       [](const std::string& p) {
         writeOldFile(p, 2);
         // 4 is one above the current version 3 checked in the first test.
         SQLite::Database(p, SQLite::OPEN_READWRITE).exec("PRAGMA user_version = 4");
       },
       "newer version of Vantory"},
      {"another program's database",
       [](const std::string& p) {
         // A database with only a table the program does not know, at user_version 0.
         SQLite::Database(p, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
             .exec("CREATE TABLE invoices (id INTEGER)");
       },
       "another program"},
      {"damaged",
       [](const std::string& p) {
         writeOldFile(p, 2);
         // Overwrite the schema page after the header: the file still claims to be SQLite.
         std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
         f.seekp(100);
         f << std::string(3000, '\xA5');
       },
       "is damaged"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.file("vantory.sqlite");
    c.make(path);
    // Taken before open, so any write at all, even a version bump, shows up as a difference.
    const std::string before = slurp(path);
    try {
      AppDatabase::open(path);
      ADD_FAILURE() << c.name << " was opened";
    } catch (const DatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.name << ": " << e.what();
    }
    // Checked whether or not open threw, so an accepted file that was also changed is reported
    // twice.
    EXPECT_EQ(slurp(path), before) << c.name << " was changed";
  }
}

// Another program's file is refused before anything is written to it, whatever version number it
// carries: not a byte changes and no write-ahead log appears.
TEST(AppDatabaseTest, AnotherProgramsFileIsRefusedUnchangedAtEveryVersion) {
  // Returns a maker for a given version, so the same foreign table is tried at versions 1, 2 and
  // 3.
  const auto foreignTables = [](int version) {
    return [version](const std::string& p) {
      SQLite::Database db(p, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
      db.exec(
          "CREATE TABLE invoices (id INTEGER PRIMARY KEY, total REAL); INSERT INTO invoices VALUES (1, 9.5)");
      db.exec("PRAGMA user_version = " + std::to_string(version));
    };
  };
  // Starts from a file the program itself would write at that version, then applies one SQL change
  // to it.
  const auto ours = [](int version, const char* change) {
    return [version, change](const std::string& p) {
      writeOldFile(p, version);
      SQLite::Database(p, SQLite::OPEN_READWRITE).exec(change);
    };
  };
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"foreign tables at version 1", foreignTables(1), "it has a table invoices"},
      {"foreign tables at version 2", foreignTables(2), "it has a table invoices"},
      {"foreign tables at version 3", foreignTables(3), "it has a table invoices"},
      {"our tables and one more", ours(3, "CREATE TABLE invoices (id INTEGER)"), "it has a table invoices"},
      {"a table of a later version", ours(1, "CREATE TABLE alert_sides (alert_id TEXT)"),
       "it has a table alert_sides"},
      {"a table of its version missing", ours(2, "DROP TABLE instruments"), "it has no table instruments"},
      {"a table of another shape", ours(3, "DROP TABLE prefs; CREATE TABLE prefs (name TEXT, data BLOB)"),
       "its table prefs has other columns"},
      {"another program's application id", ours(3, "PRAGMA application_id = 1179603286"),
       "its application id is 1179603286"},
      {"a version below zero", ours(0, "PRAGMA user_version = -1"), "its version number is -1"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.file("vantory.sqlite");
    c.make(path);
    const std::string before = slurp(path);
    try {
      AppDatabase::open(path);
      ADD_FAILURE() << c.name << " was opened";
    } catch (const DatabaseError& e) {
      const std::string what = e.what();
      // Every case shares this opening and the closing "it was left unchanged"; only the middle
      // reason differs.
      EXPECT_NE(what.find(path + " is an SQLite file of another program"), std::string::npos)
          << c.name << ": " << what;
      EXPECT_NE(what.find(c.expected), std::string::npos) << c.name << ": " << what;
      EXPECT_NE(what.find("it was left unchanged"), std::string::npos) << c.name << ": " << what;
    }
    EXPECT_EQ(slurp(path), before) << c.name << " was changed";
    // SQLite creates these companion files when it opens a database in WAL mode, so their absence
    // shows that the file was refused before write-ahead mode was switched on.
    EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(path + "-shm")) << c.name;
  }
}

// Files the program itself wrote open at every version, the empty one (a fresh file) included.
TEST(AppDatabaseTest, OurOwnFilesOfEveryVersionOpen) {
  // Version 0 is an empty file with no tables, the state in which SQLite creates a new one.
  for (const int version : {0, 1, 2, 3}) {
    TempDir dir;
    const std::string path = dir.file("vantory.sqlite");
    if (version == 0) {
      SQLite::Database(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE).exec("PRAGMA user_version = 0");
    } else {
      writeOldFile(path, version);
    }
    EXPECT_NO_THROW(AppDatabase::open(path)) << version;
    // The second open sees the file as the first open left it, after the upgrade.
    EXPECT_NO_THROW(AppDatabase::open(path)) << version << ", opened again";
  }
}

TEST(AppDatabaseTest, AFileLockedByAnotherProcessIsRefused) {
  TempDir dir;
  const std::string path = dir.file("vantory.sqlite");
  // Creates the schema first, so the child's insert into prefs has a table to write to.
  AppDatabase::open(path);
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The other program: takes an exclusive lock and holds it until told to stop.
    sqlite3* other = nullptr;
    sqlite3_open(path.c_str(), &other);
    // With locking_mode EXCLUSIVE and a transaction that is never committed, the child keeps its
    // lock until it exits.
    sqlite3_exec(other,
                 "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO prefs VALUES ('x', 'y');",
                 nullptr, nullptr, nullptr);
    char c = 1;
    (void)!::write(ready[1], &c, 1);
    (void)!::read(release[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  // The parent waits for the lock to be taken before it tries to open.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  try {
    // busyTimeoutMs caps the wait for the lock at 200 ms before open gives up with this error.
    AppDatabase::open(path, {.busyTimeoutMs = 200});
    ADD_FAILURE() << "a locked file was opened";
  } catch (const DatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("locked by another program"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  (void)!::write(release[1], &c, 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_NO_THROW(AppDatabase::open(path));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
