#pragma once

// The local record log: the only writer of the records table, the keeper of this device's id and
// the holder of the current account state.

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "data/storage/clock.h"
#include "data/storage/database.h"
#include "data/storage/state_snapshot_store.h"
#include "domain/chain.h"
#include "domain/fold.h"
#include "domain/record_builders.h"
#include "domain/records.h"

namespace vantory {

// The file given to import is not an export of this program; `why` says what gave it away when
// that is not plain from the file's kind.
class NotAnExport : public std::runtime_error {
 public:
  explicit NotAnExport(const std::string& why = {})
      : std::runtime_error(why.empty() ? "not a Vantory export" : "not a Vantory export: " + why) {}
};

struct ImportResult {
  int added = 0;
  int skipped = 0;                  // already in the log
  std::vector<std::string> errors;  // one line per refused element
};

// An export file read and checked away from the database (see `prepareImport`): what each element
// of `records` would become, in file order.
struct PreparedImport {
  struct Element {
    std::optional<std::string> recordId;  // the element's record id, when it is text
    // The error line of an element refused whatever the log holds: not a record, or a repeated key.
    std::optional<std::string> refused;
    // The error line of an element that fails validation; it still counts as already stored when
    // its record id is.
    std::optional<std::string> invalid;
    // A valid element: its stored text (the envelope in envelope key order) and the columns stored
    // beside it. The state is folded from the text, as a load folds it.
    std::string body;
    std::string kind;
    std::string entityId;
    std::string deviceId;
    std::string clientTime;
  };
  std::vector<Element> elements;
};

struct ExportResult {
  std::string json;
  // Stored rows that could not be read and so are missing from `json`.
  std::size_t unreadable = 0;
};

class RecordRepository : public QObject {
  Q_OBJECT

 public:
  static constexpr int outboxLimit = 500;

  RecordRepository(AppDatabase& database, const Clock& clock, QObject* parent = nullptr);
  ~RecordRepository() override;

  // Logs of at least this many rows are loaded through the state snapshot beside the database
  // (data/storage/state_snapshot_store.h), and a new one is written after a load that folded anew.
  void setSnapshotMinRows(std::int64_t rows);
  // The snapshot file, "" for a database without a file; and a wait for a write in flight.
  [[nodiscard]] const std::string& snapshotPath() const;
  void waitForSnapshot();
  // Whether the last load started from the snapshot rather than folding every record.
  [[nodiscard]] bool loadedFromSnapshot() const { return loadedFromSnapshot_; }

  // When a load writes the snapshot it made anew: at once, or only when `saveSnapshot` is called (a
  // program that paints its first frame meanwhile: writing encodes the whole state).
  enum class SnapshotWrite { atLoad, whenAsked };

  // Ensures the device id, reads every record in load order and folds them into a new state.
  void load(SnapshotWrite write = SnapshotWrite::atLoad);

  // Writes the snapshot of the state as it is now, unless the stored one is that already: after a
  // load that left it to be asked for, and before the program ends, so that the next start reads it
  // instead of folding every record again. Nothing while the state is behind the table (sync moved
  // rows in load order without folding again: the next load writes it).
  void saveSnapshot();
  // Whether a load left its snapshot unwritten (SnapshotWrite::whenAsked) and no save has run since.
  [[nodiscard]] bool snapshotDue() const { return snapshotDue_; }

  // Makes, validates, stores and applies one record. Throws RecordRejected.
  Rec append(const std::string& kind, const std::string& entityId, const Json& payload);
  Rec append(const RecordDraft& draft);
  // Appends `drafts` in order as one transaction with one change notice: all of them or, when any
  // is refused by validation (RecordRejected) or by the store, none.
  std::vector<Rec> appendAll(const std::vector<RecordDraft>& drafts);

  // The oldest unsent records, at most `outboxLimit`, in insertion order. An unsent row that cannot be
  // read (damaged, or repeating a key) is left out and marked refused with the reason, so it is
  // reported with the server's refusals and no longer waits to be sent.
  [[nodiscard]] std::vector<Rec> outbox();
  [[nodiscard]] std::int64_t pendingCount();
  // Whether any record waits to be sent: one step of the unsent index, where counting walks them all.
  [[nodiscard]] bool hasPending();

  // One unsent record as a sync request carries it: the text `Rec::toJson().dump()` gives for the
  // stored envelope, with the row's position and the record id.
  struct OutgoingRecord {
    std::int64_t pos = 0;
    std::string recordId;
    std::string text;
  };
  // The rows of outbox(), in the same order, with the same handling of unreadable rows, already
  // written as request text.
  [[nodiscard]] std::vector<OutgoingRecord> outboxTexts();
  // The unsent rows after `afterPos` as outboxTexts() would give them once every unsent row up to
  // `afterPos` is sent, read without marking anything; nothing when one of them cannot be read (the
  // outbox itself then reports it).
  [[nodiscard]] std::optional<std::vector<OutgoingRecord>> outboxTextsAfter(std::int64_t afterPos);
  [[nodiscard]] std::int64_t syncedCount();
  // (record id, reason) of the records the server refused, in insertion order.
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> rejected();

  // A sync pass. `beginPass` notes which rows the state holds, when it is the fold of the table.
  // After a pass that changed the table, `reloadAfterPass` applies the rows load order now has after
  // those, when it still begins with them (the usual pass: this device's records numbered, others'
  // records after them); otherwise, or without `beginPass`, it folds the whole log again.
  void beginPass();
  void reloadAfterPass();

  // The server-side operations of a sync pass; the caller runs them inside its transaction. None of
  // them touches the state: the caller reloads when the pass changed anything.
  // Stores downloaded records and returns the bodies of those that were new to this device.
  std::vector<std::string> storeServer(const std::vector<ChainedRecord>& batch);
  void applyAccepted(const std::vector<std::pair<std::string, std::int64_t>>& accepted);
  void applyRejected(const std::vector<std::pair<std::string, std::string>>& rejected);
  void resetForRepair();
  void unsyncAll();

  // Bulk changes that reload by themselves.
  void dropSynced();
  void eraseAll();

  // The export file, and how many stored rows it lacks because they could not be read.
  [[nodiscard]] ExportResult exportJson();
  // Throws NotAnExport when `text` is not an export file, FastJsonError when it nests deeper than the
  // shared limit; nothing is changed then. An element that repeats a key anywhere in it is refused.
  ImportResult importJson(std::string_view text);
  // The two halves of `importJson`. The first reads and validates the file against `now` without
  // touching the database or the state, so a long file can be read on another thread; `progress`
  // (elements done, elements in the file) is called from that thread as it goes. Throws as
  // `importJson` does. The second stores the prepared elements in one transaction (skipping record
  // ids already stored, and repeats within the file) and updates the state.
  [[nodiscard]] static PreparedImport prepareImport(
      std::string_view text, Instant now, const std::function<void(std::size_t, std::size_t)>& progress = {});
  ImportResult commitImport(PreparedImport prepared);

  // The current state; `load` replaces it, `append` changes it in place.
  [[nodiscard]] const AccountState& state() const { return *state_; }
  [[nodiscard]] std::shared_ptr<const AccountState> stateHandle() const { return state_; }
  [[nodiscard]] const std::string& deviceId() const { return deviceId_; }
  [[nodiscard]] AppDatabase& database() { return db_; }

 Q_SIGNALS:
  // After each change of the state.
  void changed();

 private:
  void ensureDeviceId();
  struct NewRecord {
    Rec rec;
    Json envelope;
  };
  // A record made on this device at `now`, validated but not yet stored. Throws RecordRejected.
  [[nodiscard]] NewRecord makeRecord(const std::string& kind, const std::string& entityId,
                                     const Json& payload, Instant now) const;
  // Every stored body in load order: the numbered rows by sequence number, then the others in
  // insertion order.
  // `order`, when known, says how load order relates to insertion order, sparing a scan of the log.
  void forEachBodyInLoadOrder(const std::function<void(std::string_view)>& visit,
                              std::optional<StateSnapshotStore::Check::Order> order = std::nullopt);
  // Every stored body in insertion order, for as long as that is load order as the sequence numbers
  // read on the way show: false, after a part was visited, at the first row that shows it is not.
  bool forEachBodyWhileInsertionIsLoadOrder(const std::function<void(std::string_view)>& visit);

  AppDatabase& db_;
  const Clock& clock_;
  std::unique_ptr<StateSnapshotStore> snapshots_;
  std::shared_ptr<AccountState> state_;
  std::string deviceId_;
  // False after a table change that moved rows in load order without folding again; the next load
  // makes it true.
  bool stateMatchesTable_ = false;
  bool loadedFromSnapshot_ = false;
  bool snapshotDue_ = false;
  SnapshotWrite loadWrite_ = SnapshotWrite::atLoad;  // as the last load was asked to
  // What the state held when a sync pass began, and what the pass did that bears on load order.
  struct PassBase {
    std::int64_t maxSeq = 0;                    // the highest sequence number folded
    std::vector<std::int64_t> unsent;           // positions of the unsent rows folded, in load order
    std::unordered_set<std::string> unsentIds;  // and their record ids
    std::int64_t lowestNewSeq = std::numeric_limits<std::int64_t>::max();  // numbered in the pass
    bool reordered = false;  // rows folded were dropped, unsent again, or stored with other content
  };
  std::optional<PassBase> pass_;
};

}  // namespace vantory
