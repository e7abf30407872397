#include "data/repositories/record_repository.h"

#include <simdjson.h>

#include <QDebug>
#include <algorithm>
#include <optional>
#include <unordered_set>

#include "data/logging.h"
#include "data/storage/fast_json.h"
#include "data/storage/state_snapshot_store.h"

namespace vantory {
namespace {

// One damaged unsent row must not hold back every later pass: it leaves the queue and joins the
// refused records, where the user sees it with its reason.
void refuseUnreadable(AppDatabase& db, const std::vector<std::pair<std::int64_t, std::string>>& unreadable) {
  db.transaction([&] {
    SQLite::Statement mark(db.db(), "UPDATE records SET rejected_reason = ? WHERE pos = ?");
    for (const auto& [pos, why] : unreadable) {
      mark.reset();
      mark.bind(1, "this change could not be read on this device and was not sent (" + why + ")");
      mark.bind(2, pos);
      mark.exec();
    }
  });
  qCWarning(lcStorage).noquote() << "Outbox:" << unreadable.size()
                                 << "unsent record(s) could not be read; reported as refused";
}

constexpr const char* kEnvelopeKeys[] = {"record_id",   "kind", "entity_id", "device_id",
                                         "client_time", "v",    "payload"};

// Free text the user typed is stored without surrounding white space.
bool isTrimmedKey(const std::string& key) {
  return key == "name" || key == "broker" || key == "exchange" || key == "text";
}

std::string textOf(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "null";
  return value.dump();
}

std::string field(const Json& envelope, const char* key) {
  const auto it = envelope.find(key);
  return it == envelope.end() ? std::string() : textOf(*it);
}

// One prepared insert for a run of rows.
class RowInserter {
 public:
  explicit RowInserter(SQLite::Database& db)
      : insert_(db,
                "INSERT INTO records (record_id, kind, entity_id, device_id, client_time, body, seq)"
                " VALUES (?, ?, ?, ?, ?, ?, ?)") {}
  void insert(const Json& envelope, const std::string& body, std::optional<std::int64_t> seq);
  // An unsent row from columns read already; the texts must outlive the call.
  void insertUnsent(const PreparedImport::Element& element);

 private:
  SQLite::Statement insert_;
};

void RowInserter::insert(const Json& envelope, const std::string& body, std::optional<std::int64_t> seq) {
  SQLite::Statement& insert = insert_;
  insert.reset();
  insert.bind(1, field(envelope, "record_id"));
  insert.bind(2, field(envelope, "kind"));
  insert.bind(3, field(envelope, "entity_id"));
  insert.bind(4, field(envelope, "device_id"));
  insert.bind(5, field(envelope, "client_time"));
  insert.bind(6, body);
  if (seq) {
    insert.bind(7, *seq);
  } else {
    insert.bind(7);
  }
  insert.exec();
}

void RowInserter::insertUnsent(const PreparedImport::Element& element) {
  SQLite::Statement& insert = insert_;
  insert.reset();
  insert.bindNoCopy(1, *element.recordId);
  insert.bindNoCopy(2, element.kind);
  insert.bindNoCopy(3, element.entityId);
  insert.bindNoCopy(4, element.deviceId);
  insert.bindNoCopy(5, element.clientTime);
  insert.bindNoCopy(6, element.body);
  insert.bind(7);
  insert.exec();
}

// A parsed payload seen through the reader interface of AccountState::addTradeFrom.
class SimdValue {
 public:
  explicit SimdValue(simdjson::dom::element e) : e_(e) {}
  bool text(std::string_view& out) const { return e_.get_string().get(out) == simdjson::SUCCESS; }
  bool number(double& out, bool& whole) const {
    switch (e_.type()) {
      case simdjson::dom::element_type::INT64:
        out = static_cast<double>(e_.get_int64().value_unsafe());
        whole = true;
        return true;
      case simdjson::dom::element_type::UINT64:
        out = static_cast<double>(e_.get_uint64().value_unsafe());
        whole = true;
        return true;
      case simdjson::dom::element_type::DOUBLE:
        out = e_.get_double().value_unsafe();
        whole = false;
        return true;
      default:
        return false;
    }
  }
  [[nodiscard]] bool isNull() const { return e_.is_null(); }
  bool boolean(bool& out) const { return e_.get_bool().get(out) == simdjson::SUCCESS; }

 private:
  simdjson::dom::element e_;
};

struct SimdPayload {
  using Value = SimdValue;
  simdjson::dom::object object;
  template <class F>
  void forEach(F&& f) const {
    for (const auto field : object) f(field.key, SimdValue(field.value));
  }
};

// The text member `key` of the JSON object `body`, when the body reads as the full reader reads it
// (within the nesting limit, no repeated key) and the member is text; otherwise nothing, and the
// caller reads the body in full, which reports what is wrong with it.
std::optional<std::string> textMember(simdjson::dom::parser& parser, std::string_view body, const char* key) {
  simdjson::dom::element root;
  std::string_view text;
  if (parseWithinDepth(parser, body).get(root) || !root.is_object() || repeatedKey(root) ||
      root[key].get(text)) {
    return std::nullopt;
  }
  return std::string(text);
}

// What applying needs of a stored body, parsed by `parser` (valid until it parses again).
struct ParsedBody {
  std::string_view kind;
  std::string_view entity;
  simdjson::dom::object payload;
};

// Parses one stored body. Nothing (and a warning) for a body that is not a readable envelope: text
// `kind` and `entity_id` and an object `payload`, the first of each where a key is repeated.
std::optional<ParsedBody> parseBody(simdjson::dom::parser& parser, std::string_view body) {
  simdjson::dom::element root;
  simdjson::dom::object envelope;
  if (!parseWithinDepth(parser, body).get(root) && !root.get_object().get(envelope)) {
    // One pass over the envelope's keys instead of a search for each of the three.
    std::optional<simdjson::dom::element> kind;
    std::optional<simdjson::dom::element> entity;
    std::optional<simdjson::dom::element> payload;
    for (const auto field : envelope) {
      if (field.key == "kind") {
        if (!kind) kind = field.value;
      } else if (field.key == "entity_id") {
        if (!entity) entity = field.value;
      } else if (field.key == "payload") {
        if (!payload) payload = field.value;
      }
    }
    ParsedBody parsed;
    if (kind && entity && payload && !kind->get(parsed.kind) && !entity->get(parsed.entity) &&
        !payload->get(parsed.payload)) {
      return parsed;
    }
  }
  // A damaged row must not keep the rest of the log from loading; it stays in the table untouched.
  qCWarning(lcStorage).noquote() << "Record load skipped a damaged record";
  return std::nullopt;
}

void applyParsed(AccountState& state, const ParsedBody& parsed) {
  // Every kind is read straight from the parsed text, without building its payload as JSON first.
  state.applyFrom(parsed.kind, parsed.entity, SimdPayload{parsed.payload});
}

// Whether two texts are the same JSON value, whatever the order of their keys; false when either
// cannot be read.
bool sameJson(const std::string& a, const std::string& b) {
  const nlohmann::json left = nlohmann::json::parse(a, nullptr, false);
  const nlohmann::json right = nlohmann::json::parse(b, nullptr, false);
  return !left.is_discarded() && !right.is_discarded() && left == right;
}

// Applies one stored body to `state` as a load of the log would. Returns false (and changes nothing)
// for a body that is not a readable envelope.
bool applyBody(AccountState& state, simdjson::dom::parser& parser, std::string_view body) {
  const std::optional<ParsedBody> parsed = parseBody(parser, body);
  if (parsed) applyParsed(state, *parsed);
  return parsed.has_value();
}

// Applies many stored bodies in order, each parsed one body ahead of being applied: while a record
// is applied, the place where the state will look up the next record's id is already being loaded
// (in a large log it is seldom in the cache). Two parsers take turns, so the parsed record waiting
// to be applied stays valid while the next is parsed. The bodies are applied as one batch, which
// `finish` closes.
class BodyFolder {
 public:
  explicit BodyFolder(AccountState& state) : state_(state), batch_(state) {}
  BodyFolder(const BodyFolder&) = delete;
  BodyFolder& operator=(const BodyFolder&) = delete;
  ~BodyFolder() = default;

  void add(std::string_view body) {
    std::optional<ParsedBody>& next = parsed_[turn_];
    next = parseBody(parsers_[turn_], body);
    if (next) state_.prefetchTrade(next->entity);
    applyWaiting();
    turn_ ^= 1;
  }
  // Applies the last body added.
  void finish() {
    applyWaiting();
    batch_.close();
  }

 private:
  void applyWaiting() {
    std::optional<ParsedBody>& waiting = parsed_[turn_ ^ 1];
    if (waiting) applyParsed(state_, *waiting);
    waiting.reset();
  }

  AccountState& state_;
  AccountState::Batch batch_;
  simdjson::dom::parser parsers_[2];
  std::optional<ParsedBody> parsed_[2];
  unsigned turn_ = 0;
};

}  // namespace

RecordRepository::RecordRepository(AppDatabase& database, const Clock& clock, QObject* parent)
    : QObject(parent),
      db_(database),
      clock_(clock),
      snapshots_(std::make_unique<StateSnapshotStore>(database.path())),
      state_(std::make_shared<AccountState>()) {}

RecordRepository::~RecordRepository() = default;

void RecordRepository::setSnapshotMinRows(std::int64_t rows) {
  snapshots_->setMinRows(rows);
}

const std::string& RecordRepository::snapshotPath() const {
  return snapshots_->filePath();
}

void RecordRepository::waitForSnapshot() {
  snapshots_->wait();
}

void RecordRepository::saveSnapshot() {
  snapshotDue_ = false;
  // The state is the fold of the table in load order only while this holds; the key is taken from
  // the table now, so rows appended since the load are in both.
  if (!stateMatchesTable_ || deviceId_.empty()) return;
  snapshots_->save(*state_, snapshots_->shape(db_.db(), deviceId_));
}

void RecordRepository::ensureDeviceId() {
  db_.transaction([&] {
    SQLite::Statement select(db_.db(), "SELECT value FROM device WHERE key = 'device_id'");
    if (select.executeStep()) {
      deviceId_ = select.getColumn(0).getString();
      return;
    }
    const std::string id = newId(clock_.instant());
    SQLite::Statement insert(db_.db(), "INSERT INTO device (key, value) VALUES ('device_id', ?)");
    insert.bind(1, id);
    insert.exec();
    deviceId_ = id;
  });
}

void RecordRepository::load(SnapshotWrite write) {
  ensureDeviceId();
  // Without a snapshot file there is nothing to check the log against. A snapshot left for later is
  // keyed when it is written, and the load finds the load order as it reads, which spares a scan of
  // the log on the way to the first frame.
  const bool unchecked = write == SnapshotWrite::whenAsked && !snapshots_->fileExists();
  StateSnapshotStore::Check check =
      unchecked ? StateSnapshotStore::Check{} : snapshots_->check(db_.db(), deviceId_);
  std::shared_ptr<AccountState> state;
  simdjson::dom::parser parser;
  const auto foldAll = [&](const std::function<bool(BodyFolder&)>& read) {
    state = std::make_shared<AccountState>();
    // Every row may be a trade: room for them all at once spares the trade map its regrowth.
    state->reserveTrades(static_cast<std::size_t>(std::max<std::int64_t>(check.rows, 0)));
    BodyFolder folder(*state);
    const bool whole = read(folder);
    if (whole) folder.finish();
    return whole;
  };
  if (unchecked) {
    // Positions only grow, so the last one bounds the number of rows.
    check.rows = db_.db().execAndGet("SELECT coalesce(max(pos), 0) FROM records").getInt64();
    const bool whole = foldAll([&](BodyFolder& folder) {
      return forEachBodyWhileInsertionIsLoadOrder([&](std::string_view body) { folder.add(body); });
    });
    if (!whole) {
      foldAll([&](BodyFolder& folder) {
        forEachBodyInLoadOrder([&](std::string_view body) { folder.add(body); });
        return true;
      });
    }
  } else if (check.state) {
    // The snapshot is the fold of the rows up to its last one; the rows after it are unsent, so
    // they come last in load order.
    state = std::make_shared<AccountState>(std::move(*check.state));
    SQLite::Statement later(db_.db(), "SELECT body FROM records WHERE pos > ? ORDER BY pos");
    later.bind(1, check.resumeAfter);
    while (later.executeStep()) {
      const SQLite::Column body = later.getColumn(0);
      applyBody(*state, parser, std::string_view(body.getText(), static_cast<std::size_t>(body.getBytes())));
    }
  } else {
    foldAll([&](BodyFolder& folder) {
      forEachBodyInLoadOrder([&](std::string_view body) { folder.add(body); }, check.order);
      return true;
    });
  }
  if (write == SnapshotWrite::atLoad) {
    snapshots_->save(*state, check);
    snapshotDue_ = false;
  } else {
    snapshotDue_ = unchecked ? snapshots_->enabled() : snapshots_->wouldWrite(check);
  }
  loadedFromSnapshot_ = check.state.has_value();
  state_ = std::move(state);
  stateMatchesTable_ = true;
  loadWrite_ = write;
  pass_.reset();
  Q_EMIT changed();
}

void RecordRepository::beginPass() {
  pass_.reset();
  if (!stateMatchesTable_) return;
  PassBase base;
  base.maxSeq = db_.db().execAndGet("SELECT coalesce(max(seq), 0) FROM records").getInt64();
  SQLite::Statement unsent(db_.db(), "SELECT pos, record_id FROM records WHERE seq IS NULL ORDER BY pos");
  while (unsent.executeStep()) {
    base.unsent.push_back(unsent.getColumn(0).getInt64());
    base.unsentIds.insert(unsent.getColumn(1).getString());
  }
  pass_ = std::move(base);
}

void RecordRepository::reloadAfterPass() {
  std::optional<PassBase> base = std::exchange(pass_, std::nullopt);
  // Rows numbered before the pass keep their place only when every number given in it is higher.
  if (!base || base->reordered || base->lowestNewSeq <= base->maxSeq) {
    load(loadWrite_);
    return;
  }
  // Load order after the rows numbered before the pass: the rows numbered since, then the unsent.
  std::vector<std::int64_t> after;
  {
    SQLite::Statement numbered(db_.db(), "SELECT pos FROM records WHERE seq > ? ORDER BY seq, pos");
    numbered.bind(1, base->maxSeq);
    while (numbered.executeStep()) after.push_back(numbered.getColumn(0).getInt64());
    SQLite::Statement unsent(db_.db(), "SELECT pos FROM records WHERE seq IS NULL ORDER BY pos");
    while (unsent.executeStep()) after.push_back(unsent.getColumn(0).getInt64());
  }
  // Applying row by row is for the few rows of a usual pass; a large download folds in one go.
  constexpr std::size_t kApplyAtMost = 5000;
  // It must begin with the rows that were unsent, in the order they were folded.
  if (after.size() < base->unsent.size() || after.size() - base->unsent.size() > kApplyAtMost ||
      !std::equal(base->unsent.begin(), base->unsent.end(), after.begin())) {
    load(loadWrite_);
    return;
  }
  simdjson::dom::parser parser;
  SQLite::Statement select(db_.db(), "SELECT body FROM records WHERE pos = ?");
  for (std::size_t i = base->unsent.size(); i < after.size(); ++i) {
    select.reset();
    select.bind(1, after[i]);
    // A row that cannot be read is skipped by a load as well; only the full fold says what it leaves.
    if (!select.executeStep() ||
        !applyBody(*state_, parser,
                   std::string_view(select.getColumn(0).getText(),
                                    static_cast<std::size_t>(select.getColumn(0).getBytes())))) {
      load(loadWrite_);
      return;
    }
  }
  stateMatchesTable_ = true;
  if (loadWrite_ == SnapshotWrite::atLoad) saveSnapshot();
  Q_EMIT changed();
}

void RecordRepository::forEachBodyInLoadOrder(const std::function<void(std::string_view)>& visit,
                                              std::optional<StateSnapshotStore::Check::Order> knownOrder) {
  auto each = [&](SQLite::Statement& select) {
    while (select.executeStep()) {
      const SQLite::Column body = select.getColumn(0);
      visit(std::string_view(body.getText(), static_cast<std::size_t>(body.getBytes())));
    }
  };
  // Sorting the numbered rows by sequence number with their bodies would make SQLite copy the whole
  // log through a temporary sorter. Downloaded rows are stored in sequence order, so insertion order
  // usually is sequence order already: check that on the small columns and stream the bodies in
  // insertion order when it holds.
  // Most often every numbered row was stored before every unsent one (a log made here, or one
  // downloaded before later changes): then load order is insertion order, read in one pass over
  // the table instead of one pass for each half.
  if (knownOrder && knownOrder->allInInsertionOrder) {
    SQLite::Statement all(db_.db(), "SELECT body FROM records ORDER BY pos");
    each(all);
    return;
  }
  bool inInsertionOrder = knownOrder ? knownOrder->numberedInInsertionOrder : true;
  if (!knownOrder) {
    SQLite::Statement order(db_.db(), "SELECT pos FROM records WHERE seq IS NOT NULL ORDER BY seq, pos");
    std::int64_t last = 0;
    while (inInsertionOrder && order.executeStep()) {
      const std::int64_t pos = order.getColumn(0).getInt64();
      inInsertionOrder = pos > last;
      last = pos;
    }
  }
  SQLite::Statement numbered(
      db_.db(), inInsertionOrder ? "SELECT body FROM records WHERE seq IS NOT NULL ORDER BY pos"
                                 : "SELECT body FROM records WHERE seq IS NOT NULL ORDER BY seq, pos");
  each(numbered);
  SQLite::Statement unsent(db_.db(), "SELECT body FROM records WHERE seq IS NULL ORDER BY pos");
  each(unsent);
}

bool RecordRepository::forEachBodyWhileInsertionIsLoadOrder(
    const std::function<void(std::string_view)>& visit) {
  // Load order is insertion order when the numbered rows' sequence numbers never fall along it and no
  // numbered row follows an unsent one.
  SQLite::Statement all(db_.db(), "SELECT seq, body FROM records ORDER BY pos");
  std::optional<std::int64_t> lastSeq;
  bool unsentSeen = false;
  while (all.executeStep()) {
    const SQLite::Column seq = all.getColumn(0);
    if (seq.isNull()) {
      unsentSeen = true;
    } else {
      const std::int64_t number = seq.getInt64();
      if (unsentSeen || (lastSeq && number < *lastSeq)) return false;
      lastSeq = number;
    }
    const SQLite::Column body = all.getColumn(1);
    visit(std::string_view(body.getText(), static_cast<std::size_t>(body.getBytes())));
  }
  return true;
}

RecordRepository::NewRecord RecordRepository::makeRecord(const std::string& kind, const std::string& entityId,
                                                         const Json& payload, Instant now) const {
  if (deviceId_.empty()) throw std::logic_error("RecordRepository::append before the first load");
  Rec rec;
  rec.recordId = newId(now);
  rec.kind = kind;
  rec.entityId = entityId;
  rec.deviceId = deviceId_;
  rec.clientTime = isoUtc(now);
  rec.payload = Json::object();
  if (payload.is_object()) {
    for (const auto& [key, value] : payload.items()) {
      rec.payload[key] =
          isTrimmedKey(key) && value.is_string() ? Json(trimWhitespace(value.get<std::string>())) : value;
    }
  } else {
    rec.payload = payload;
  }
  Json envelope = rec.toJson();
  if (!payload.is_object()) envelope["payload"] = payload;  // let validation name the fault
  if (auto message = validateRecord(envelope, now)) throw RecordRejected(*message);
  return {std::move(rec), std::move(envelope)};
}

Rec RecordRepository::append(const std::string& kind, const std::string& entityId, const Json& payload) {
  NewRecord made = makeRecord(kind, entityId, payload, clock_.instant());
  RowInserter(db_.db()).insert(made.envelope, made.envelope.dump(), std::nullopt);
  if (pass_) {
    pass_->unsent.push_back(db_.db().getLastInsertRowid());
    pass_->unsentIds.insert(made.rec.recordId);
  }
  state_->apply(made.envelope);
  Q_EMIT changed();
  return std::move(made.rec);
}

Rec RecordRepository::append(const RecordDraft& draft) {
  return append(draft.kind, draft.entityId, draft.payload);
}

std::vector<Rec> RecordRepository::appendAll(const std::vector<RecordDraft>& drafts) {
  // Every record is made and validated before the first is stored, and the state changes only after
  // the transaction committed, so a refusal anywhere leaves both the table and the state as they were.
  const Instant now = clock_.instant();
  std::vector<NewRecord> made;
  made.reserve(drafts.size());
  for (const RecordDraft& d : drafts) made.push_back(makeRecord(d.kind, d.entityId, d.payload, now));
  if (made.empty()) return {};
  std::vector<std::int64_t> positions;
  db_.transaction([&] {
    RowInserter inserter(db_.db());
    for (const NewRecord& m : made) {
      inserter.insert(m.envelope, m.envelope.dump(), std::nullopt);
      positions.push_back(db_.db().getLastInsertRowid());
    }
  });
  if (pass_) {
    pass_->unsent.insert(pass_->unsent.end(), positions.begin(), positions.end());
    for (const NewRecord& m : made) pass_->unsentIds.insert(m.rec.recordId);
  }
  std::vector<Rec> out;
  out.reserve(made.size());
  for (NewRecord& m : made) {
    state_->apply(m.envelope);
    out.push_back(std::move(m.rec));
  }
  Q_EMIT changed();
  return out;
}

std::vector<Rec> RecordRepository::outbox() {
  std::vector<Rec> out;
  // (pos, why) of the rows that cannot be sent as they are.
  std::vector<std::pair<std::int64_t, std::string>> unreadable;
  FastJsonReader reader;
  {
    SQLite::Statement select(
        db_.db(),
        "SELECT pos, body FROM records WHERE seq IS NULL AND rejected_reason IS NULL ORDER BY pos LIMIT ?");
    select.bind(1, outboxLimit);
    while (select.executeStep()) {
      try {
        out.push_back(Rec::fromJson(reader.parse(select.getColumn(1).getString())));
      } catch (const FastJsonError& e) {
        unreadable.emplace_back(select.getColumn(0).getInt64(), e.what());
      } catch (const std::invalid_argument& e) {
        unreadable.emplace_back(select.getColumn(0).getInt64(), e.what());
      }
    }
  }
  if (unreadable.empty()) return out;
  refuseUnreadable(db_, unreadable);
  return out;
}

std::int64_t RecordRepository::pendingCount() {
  return db_.db()
      .execAndGet("SELECT COUNT(*) FROM records WHERE seq IS NULL AND rejected_reason IS NULL")
      .getInt64();
}

bool RecordRepository::hasPending() {
  return db_.db()
             .execAndGet(
                 "SELECT EXISTS (SELECT 1 FROM records INDEXED BY records_unsent WHERE seq IS NULL AND "
                 "rejected_reason IS NULL)")
             .getInt() != 0;
}

namespace {

// The text Rec::fromJson(envelope).toJson().dump() gives, throwing what fromJson throws. A stored
// envelope already has the seven keys in envelope order with text fields, the version 1 and an object
// payload (every writer of the table writes it so); its own text is then the same, without copying
// it into a Rec and back.
std::string outgoingText(const Json& envelope) {
  bool inOrder = envelope.is_object() && envelope.size() == std::size(kEnvelopeKeys);
  if (inOrder) {
    std::size_t i = 0;
    for (auto it = envelope.begin(); inOrder && it != envelope.end(); ++it, ++i) {
      const std::string_view key = kEnvelopeKeys[i];
      if (it.key() != key) {
        inOrder = false;
      } else if (key == "v") {
        inOrder = it->is_number_integer() && it->get<std::int64_t>() == 1;
      } else if (key == "payload") {
        inOrder = it->is_object();
      } else {
        inOrder = it->is_string();
      }
    }
  }
  return inOrder ? envelope.dump() : Rec::fromJson(envelope).toJson().dump();
}

// Unsent rows from `select` (pos, body) as request text; the rows that cannot be read go to
// `unreadable` with the reason.
std::vector<RecordRepository::OutgoingRecord> readOutgoing(
    SQLite::Statement& select, std::vector<std::pair<std::int64_t, std::string>>& unreadable) {
  std::vector<RecordRepository::OutgoingRecord> out;
  FastJsonReader reader;
  while (select.executeStep()) {
    const std::int64_t pos = select.getColumn(0).getInt64();
    try {
      const Json envelope = reader.parse(select.getColumn(1).getString());
      std::string text = outgoingText(envelope);
      out.push_back({pos, envelope.at("record_id").get<std::string>(), std::move(text)});
    } catch (const FastJsonError& e) {
      unreadable.emplace_back(pos, e.what());
    } catch (const std::invalid_argument& e) {
      unreadable.emplace_back(pos, e.what());
    }
  }
  return out;
}

}  // namespace

std::vector<RecordRepository::OutgoingRecord> RecordRepository::outboxTexts() {
  std::vector<std::pair<std::int64_t, std::string>> unreadable;
  std::vector<OutgoingRecord> out;
  {
    SQLite::Statement select(db_.db(),
                             "SELECT pos, body FROM records INDEXED BY records_unsent WHERE seq IS NULL AND "
                             "rejected_reason IS NULL ORDER BY pos LIMIT ?");
    select.bind(1, outboxLimit);
    out = readOutgoing(select, unreadable);
  }
  if (unreadable.empty()) return out;
  refuseUnreadable(db_, unreadable);
  return out;
}

std::optional<std::vector<RecordRepository::OutgoingRecord>> RecordRepository::outboxTextsAfter(
    std::int64_t afterPos) {
  std::vector<std::pair<std::int64_t, std::string>> unreadable;
  SQLite::Statement select(db_.db(),
                           "SELECT pos, body FROM records INDEXED BY records_unsent WHERE seq IS NULL AND "
                           "rejected_reason IS NULL AND pos > ? ORDER BY pos LIMIT ?");
  select.bind(1, afterPos);
  select.bind(2, outboxLimit);
  auto out = readOutgoing(select, unreadable);
  if (!unreadable.empty()) return std::nullopt;
  return out;
}

std::int64_t RecordRepository::syncedCount() {
  return db_.db().execAndGet("SELECT COUNT(*) FROM records WHERE seq IS NOT NULL").getInt64();
}

std::vector<std::pair<std::string, std::string>> RecordRepository::rejected() {
  std::vector<std::pair<std::string, std::string>> out;
  SQLite::Statement select(
      db_.db(),
      "SELECT record_id, rejected_reason FROM records WHERE rejected_reason IS NOT NULL ORDER BY pos");
  while (select.executeStep())
    out.emplace_back(select.getColumn(0).getString(), select.getColumn(1).getString());
  return out;
}

std::vector<std::string> RecordRepository::storeServer(const std::vector<ChainedRecord>& batch) {
  stateMatchesTable_ = false;
  std::vector<std::string> added;
  FastJsonReader reader;
  simdjson::dom::parser parser;
  SQLite::Statement update(
      db_.db(), "UPDATE records SET body = ?, seq = ?, rejected_reason = NULL WHERE record_id = ?");
  RowInserter inserter(db_.db());
  SQLite::Statement stored(db_.db(), "SELECT body FROM records WHERE record_id = ?");
  for (const auto& record : batch) {
    const auto seq = static_cast<std::int64_t>(record.seq);
    // Most downloaded records are this device's own coming back numbered, so only the record id is
    // needed; the whole envelope is built only for a record that is new here.
    const std::optional<std::string> recordId = textMember(parser, record.body, "record_id");
    std::optional<Json> envelope;
    if (!recordId) envelope = reader.parse(record.body);
    if (pass_) {
      pass_->lowestNewSeq = std::min(pass_->lowestNewSeq, seq);
      // A record of ours folded unsent that comes back reading differently changes what was folded.
      // (Any other record stored here before has a number the pass does not allow.)
      const std::string id = recordId ? *recordId : field(*envelope, "record_id");
      if (pass_->unsentIds.contains(id)) {
        stored.reset();
        stored.bind(1, id);
        if (stored.executeStep()) {
          const std::string before = stored.getColumn(0).getString();
          if (before != record.body && !sameJson(before, record.body)) pass_->reordered = true;
        }
      }
    }
    update.reset();
    update.bindNoCopy(1, record.body);
    update.bind(2, seq);
    update.bind(3, recordId ? *recordId : field(*envelope, "record_id"));
    if (update.exec() == 0) {
      if (!envelope) envelope = reader.parse(record.body);
      inserter.insert(*envelope, record.body, seq);
      added.push_back(record.body);
    }
  }
  return added;
}

void RecordRepository::applyAccepted(const std::vector<std::pair<std::string, std::int64_t>>& accepted) {
  stateMatchesTable_ = false;
  SQLite::Statement update(db_.db(),
                           "UPDATE records SET seq = ?, rejected_reason = NULL WHERE record_id = ?");
  for (const auto& [recordId, seq] : accepted) {
    if (pass_) pass_->lowestNewSeq = std::min(pass_->lowestNewSeq, seq);
    update.reset();
    update.bind(1, seq);
    update.bind(2, recordId);
    update.exec();
  }
}

void RecordRepository::applyRejected(const std::vector<std::pair<std::string, std::string>>& rejected) {
  stateMatchesTable_ = false;
  // A record the server has already numbered is never marked refused.
  SQLite::Statement update(db_.db(),
                           "UPDATE records SET rejected_reason = ? WHERE record_id = ? AND seq IS NULL");
  for (const auto& [recordId, reason] : rejected) {
    update.reset();
    update.bind(1, reason);
    update.bind(2, recordId);
    update.exec();
  }
}

void RecordRepository::resetForRepair() {
  stateMatchesTable_ = false;
  if (pass_) pass_->reordered = true;
  SQLite::Statement drop(db_.db(), "DELETE FROM records WHERE device_id <> ? AND seq IS NOT NULL");
  drop.bind(1, deviceId_);
  drop.exec();
  SQLite::Statement unsend(db_.db(),
                           "UPDATE records SET seq = NULL WHERE device_id = ? AND rejected_reason IS NULL");
  unsend.bind(1, deviceId_);
  unsend.exec();
}

void RecordRepository::unsyncAll() {
  stateMatchesTable_ = false;
  if (pass_) pass_->reordered = true;
  db_.db().exec("UPDATE records SET seq = NULL WHERE rejected_reason IS NULL");
}

void RecordRepository::dropSynced() {
  db_.db().exec("DELETE FROM records WHERE seq IS NOT NULL");
  load();
}

void RecordRepository::eraseAll() {
  db_.transaction([&] {
    db_.db().exec("DELETE FROM records");
    db_.db().exec("DELETE FROM alert_sides");
    db_.db().exec("DELETE FROM notification_log");
  });
  load();
}

ExportResult RecordRepository::exportJson() {
  ExportResult result;
  std::string& out = result.json;
  out = R"({"format":"vantory-records","version":1,"exported_at":")" + isoUtc(clock_.instant()) +
        R"(","records":[)";
  simdjson::dom::parser parser;
  bool first = true;
  forEachBodyInLoadOrder([&](std::string_view body) {
    simdjson::dom::element element;
    if (parseWithinDepth(parser, body).get(element)) {
      ++result.unreadable;
      return;
    }
    if (!first) out += ',';
    first = false;
    out += simdjson::minify(element);
  });
  out += "]}";
  return result;
}

PreparedImport RecordRepository::prepareImport(
    std::string_view text, Instant now, const std::function<void(std::size_t, std::size_t)>& progress) {
  simdjson::dom::parser parser;
  simdjson::dom::element file;
  simdjson::dom::array records;
  std::string_view format;
  simdjson::dom::element version;
  // The elements are converted one at a time while the file is walked, so a large import never
  // holds a second full copy of the parsed file.
  if (parseWithinDepth(parser, text, WhenTooDeep::throwError).get(file) || !file.is_object() ||
      file["format"].get(format) || format != "vantory-records" || file["version"].get(version) ||
      !version.is_number() || version.get_double().value_unsafe() != 1.0 || file["records"].get(records)) {
    throw NotAnExport();
  }
  // The file's own keys are read by name: a second "records" would be a second reading of the file.
  {
    std::unordered_set<std::string_view> fileKeys;
    // A local copy: iterating `get_object().value_unsafe()` directly would walk a temporary that is
    // gone before the loop starts.
    const simdjson::dom::object fileObject = file.get_object().value_unsafe();
    for (const auto field : fileObject) {
      if (!fileKeys.insert(field.key).second) {
        throw NotAnExport("the key \"" + std::string(field.key) + "\" appears more than once");
      }
    }
  }

  PreparedImport prepared;
  const std::size_t total = records.size();
  prepared.elements.reserve(total);
  std::size_t done = 0;
  for (const simdjson::dom::element item : records) {
    PreparedImport::Element& out = prepared.elements.emplace_back();
    if (progress) progress(done, total);
    ++done;
    if (!item.is_object()) {
      out.refused = "not a record";
      continue;
    }
    Json element = toOrderedJson(item);
    const auto id = element.find("record_id");
    const std::string idText = id == element.end() ? std::string("null") : textOf(*id);
    // Validation would see one copy of a repeated key and the stored text another.
    if (const auto key = repeatedKey(item)) {
      out.refused = idText + ": the key \"" + *key + "\" appears more than once";
      continue;
    }
    if (id != element.end() && id->is_string()) out.recordId = id->get<std::string>();
    if (auto message = validateRecord(element, now)) {
      out.invalid = idText + ": " + *message;
      continue;
    }
    // The stored text is the envelope re-written in envelope key order; simdjson writes each value
    // straight from the parsed file. The parsed element is not kept: the state is folded from the
    // stored text when the import is committed, so a large file never holds a JSON tree per record.
    std::string& body = out.body;
    body.reserve(512);
    body = "{";
    for (const char* key : kEnvelopeKeys) {
      if (body.size() > 1) body += ',';
      body += '"';
      body += key;
      body += "\":";
      body += simdjson::minify(item[key].value_unsafe());
    }
    body += '}';
    out.kind = field(element, "kind");
    out.entityId = field(element, "entity_id");
    out.deviceId = field(element, "device_id");
    out.clientTime = field(element, "client_time");
  }
  if (progress) progress(total, total);
  return prepared;
}

ImportResult RecordRepository::commitImport(PreparedImport prepared) {
  std::unordered_set<std::string> known;
  {
    SQLite::Statement select(db_.db(), "SELECT record_id FROM records");
    while (select.executeStep()) known.insert(select.getColumn(0).getString());
  }
  // Imported rows come last in load order, so when the state matches the table they can be applied
  // to a copy of it instead of folding the whole log again.
  std::shared_ptr<AccountState> next = stateMatchesTable_ ? std::make_shared<AccountState>(*state_) : nullptr;
  ImportResult result;
  simdjson::dom::parser parser;
  db_.transaction([&] {
    RowInserter inserter(db_.db());
    for (PreparedImport::Element& element : prepared.elements) {
      if (element.refused) {
        result.errors.push_back(*element.refused);
        continue;
      }
      if (element.recordId && known.contains(*element.recordId)) {
        ++result.skipped;
        continue;
      }
      if (element.invalid) {
        result.errors.push_back(*element.invalid);
        continue;
      }
      inserter.insertUnsent(element);
      // A body that would not fold (it passed validation, so none should) leaves the state to a
      // full load, which skips it as it skips any damaged row.
      if (next && !applyBody(*next, parser, element.body)) next.reset();
      // A repeat later in the same file is skipped.
      if (element.recordId) known.insert(*element.recordId);
      ++result.added;
    }
  });
  // A sync pass under way folds everything again at its end.
  pass_.reset();
  if (next) {
    state_ = std::move(next);
    Q_EMIT changed();
  } else {
    load();
  }
  return result;
}

ImportResult RecordRepository::importJson(std::string_view text) {
  return commitImport(prepareImport(text, clock_.instant()));
}

}  // namespace vantory
