#pragma once

// The state snapshot kept in a file beside the database ("<database file>.state"): the account state
// of the record log as it was at one point, so that starting with a large log reads one compact file
// instead of parsing and folding every record again.
//
// A file rather than a table: it is a cache that may be thrown away at any time, it is written off
// the event thread without taking the database's write lock or growing its file and WAL, and a copy
// of the database without it simply folds once more.
//
// The snapshot is keyed by the log it was folded from: the device, the last row (its position and
// record id), the number of rows up to it, a digest of every row's position and sequence number (which
// fix the load order), and the chain position (last sequence number and head hash). It is used when
// the rows up to its last row are unchanged and every later row is unsent: those come last in load
// order, so the state is the snapshot's with the later rows applied. Anything else - another key, a
// damaged, truncated or older file - and the log is folded in full and a new snapshot written.

#include <cstdint>
#include <future>
#include <optional>
#include <string>

#include "data/storage/database.h"
#include "domain/fold.h"
#include "domain/state_snapshot.h"

namespace vantory {

class StateSnapshotStore {
 public:
  // Logs with fewer rows than this are folded without a snapshot: they fold in a few milliseconds.
  static constexpr std::int64_t kDefaultMinRows = 2000;

  // The file beside `databasePath`; none (every call does nothing) for an in-memory database.
  explicit StateSnapshotStore(const std::string& databasePath);
  ~StateSnapshotStore();
  StateSnapshotStore(const StateSnapshotStore&) = delete;
  StateSnapshotStore& operator=(const StateSnapshotStore&) = delete;

  void setMinRows(std::int64_t rows) { minRows_ = rows; }
  [[nodiscard]] const std::string& filePath() const { return file_; }

  // The log as it is now, and how the stored snapshot relates to it.
  struct Check {
    std::string currentKey;             // the key of the whole log now
    std::int64_t rows = 0;              // rows in the log
    std::optional<AccountState> state;  // the snapshot's state, when it may be used
    std::int64_t resumeAfter = 0;       // then: apply the rows after this position, in position order
    // How the load order relates to insertion order, as the scan of the log found; unknown when the
    // log was not scanned (no file).
    struct Order {
      bool numberedInInsertionOrder = true;  // the numbered rows by sequence number are by position too
      bool allInInsertionOrder = true;       // and they all come before every unsent row
    };
    std::optional<Order> order;
  };
  // Reads the snapshot file and the log's shape. Never throws for a bad or missing file.
  Check check(SQLite::Database& db, const std::string& deviceId);
  // The log's shape only (`currentKey`, `rows`, `order`), without reading the file: for writing the
  // state of a log that changed since it was loaded.
  Check shape(SQLite::Database& db, const std::string& deviceId);

  // Writes `state`, the fold of the log whose key is `key`, to the file when it does not hold that key
  // already. The bytes are made here; the file is written on another thread, replacing the old one
  // whole. A failure to write is logged: the next start folds in full and tries again.
  void save(const AccountState& state, const Check& check);
  // Whether `save` would write for `check`.
  [[nodiscard]] bool wouldWrite(const Check& check) const {
    return !file_.empty() && !check.currentKey.empty() && check.currentKey != storedKey_;
  }

  // Whether snapshots are kept at all, and whether the file is there now (after a write in flight).
  [[nodiscard]] bool enabled() const { return !file_.empty(); }
  bool fileExists();

  // Waits for a write in flight.
  void wait();

 private:
  Check examine(SQLite::Database& db, const std::string& deviceId,
                const std::optional<StateSnapshot::Opened>& opened);

  std::string file_;
  std::int64_t minRows_ = kDefaultMinRows;
  std::string storedKey_;  // the key of the file as last read or written
  std::future<void> writing_;
};

}  // namespace vantory
