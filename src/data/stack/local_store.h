#pragma once

// The device's local store: the one database file and the repositories over it, loaded in their
// order. Every entry point (the program, its background tasks, the console program, tests and
// benchmarks) opens its data through this, so the order of opening is written once.

#include <functional>
#include <memory>
#include <string>

#include "data/repositories/instrument_repository.h"
#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "data/storage/database.h"

namespace vantory {

class Clock;

class LocalStore {
 public:
  // Hears each step of opening as it ends: "database open", "record log loaded", "stores loaded".
  using Progress = std::function<void(const char* step)>;

  // Opens (creating when missing) and upgrades the database at `path`, then loads the record log,
  // the preferences and the instruments, one after the other (one connection, one thread). Throws
  // DatabaseError. `clock` must outlive the store. `snapshotWrite`: when the record log's load writes
  // the state snapshot it made anew (RecordRepository::load).
  LocalStore(const std::string& path, const Clock& clock, const Progress& progress = {},
             RecordRepository::SnapshotWrite snapshotWrite = RecordRepository::SnapshotWrite::atLoad);
  LocalStore(const LocalStore&) = delete;
  LocalStore& operator=(const LocalStore&) = delete;

  // The file to open: VANTORY_DB when it is set, else the per-user default in the
  // application-support folder (AppDatabase::defaultPath). Opening makes a missing folder.
  static std::string pathFromEnvironment();

  [[nodiscard]] const std::string& path() const { return database_->path(); }
  [[nodiscard]] AppDatabase& database() { return *database_; }
  [[nodiscard]] const Clock& clock() const { return clock_; }
  [[nodiscard]] RecordRepository& records() { return records_; }
  [[nodiscard]] PrefsRepository& prefs() { return prefs_; }
  [[nodiscard]] InstrumentRepository& instruments() { return instruments_; }

 private:
  const Clock& clock_;
  std::unique_ptr<AppDatabase> database_;
  RecordRepository records_;
  PrefsRepository prefs_;
  InstrumentRepository instruments_;
};

}  // namespace vantory
