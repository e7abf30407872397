#include "data/storage/state_snapshot_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/repositories/record_repository.h"
#include "domain/state_snapshot.h"
#include "ledger_generator.h"
#include "tests/support/temp_dir.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

namespace fs = std::filesystem;
using testing::TempDir;

const std::string kOtherDevice = "0190a1b2-0000-7000-8000-00000000d0d0";

std::string exportOf(const GeneratedLedger& ledger) {
  std::ostringstream out;
  writeExportFile(out, ledger);
  return out.str();
}

QDateTime dateTimeOf(Instant at) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A repository over a database file that is opened again and again, as the program starts again.
class SnapshotLoadTest : public ::testing::Test {
 protected:
  SnapshotLoadTest() : ledger_(generateLedger({.records = 1200, .seed = 21, .tickers = 30})) {
    clock_.set(dateTimeOf(ledger_.now));
  }

  void SetUp() override {
    reopen();
    repo_->importJson(exportOf(ledger_));
    // The import applied its records in place; this start applies them on top of the empty log's
    // snapshot and writes one of the whole log.
    reopen();
    ASSERT_TRUE(fs::exists(repo_->snapshotPath()));
  }

  [[nodiscard]] std::string path() const { return dir_.file("vantory.sqlite"); }

  void reopen(RecordRepository::SnapshotWrite write = RecordRepository::SnapshotWrite::atLoad) {
    repo_.reset();
    db_.reset();
    db_ = AppDatabase::open(path());
    repo_ = std::make_unique<RecordRepository>(*db_, clock_);
    repo_->setSnapshotMinRows(0);
    repo_->load(write);
    repo_->waitForSnapshot();
  }

  // The state as the whole log folds, read with the test's own statement in load order.
  std::string fullFold() {
    std::vector<Json> records;
    SQLite::Statement select(db_->db(), "SELECT body FROM records ORDER BY seq IS NULL, seq, pos");
    while (select.executeStep()) records.push_back(Json::parse(select.getColumn(0).getString()));
    return fold(std::span<const Json>(records)).toJson().dump();
  }

  // Starts again and checks the state against the full fold, and whether the snapshot served.
  void expectRestartEqualsFold(const std::string& step, bool throughSnapshot) {
    SCOPED_TRACE(step);
    reopen();
    EXPECT_EQ(repo_->loadedFromSnapshot(), throughSnapshot);
    EXPECT_EQ(repo_->state().toJson().dump(), fullFold());
  }

  std::string firstPortfolio() { return repo_->state().portfolios().begin()->key(); }
  std::string someTrade(std::size_t skip) {
    auto it = repo_->state().trades().begin();
    for (; skip > 0; --skip) ++it;
    return std::string(it->key());
  }

  Rec appendTrade(double shares) {
    clock_.advance(1000);
    return repo_->append(tradeAdd(newId(clock_.instant()), {.portfolioId = firstPortfolio(),
                                                            .ticker = "NEW.ST",
                                                            .shares = shares,
                                                            .priceNative = 101.25,
                                                            .nativeCurrency = "SEK",
                                                            .enteredPrice = 101.25,
                                                            .enteredCurrency = "SEK",
                                                            .tradeTime = isoUtc(clock_.instant()),
                                                            .priceSource = "typed"}));
  }

  // Numbers every unsent record as the server would, in one transaction.
  void acceptOutbox(std::int64_t& seq) {
    db_->transaction([&] {
      for (auto batch = repo_->outbox(); !batch.empty(); batch = repo_->outbox()) {
        std::vector<std::pair<std::string, std::int64_t>> accepted;
        for (const Rec& r : batch) accepted.emplace_back(r.recordId, ++seq);
        repo_->applyAccepted(accepted);
      }
    });
  }

  TempDir dir_;
  GeneratedLedger ledger_;
  FixedClock clock_{QDateTime::currentDateTimeUtc()};
  std::unique_ptr<AppDatabase> db_;
  std::unique_ptr<RecordRepository> repo_;
};

TEST_F(SnapshotLoadTest, EveryChangeOfTheLogLoadsLikeAFullFold) {
  expectRestartEqualsFold("nothing changed", true);

  // Appends of every trade kind come after the snapshot's last row: applied on top of it.
  appendTrade(10);
  const std::string amended = someTrade(3);
  repo_->append(tradeAmend(amended, {.shares = 7, .broker = "Avanza"}));
  repo_->append(tradeVoid(someTrade(5)));
  clock_.advance(1000);
  repo_->append(portfolioCreate(newId(clock_.instant()), "Later"));
  expectRestartEqualsFold("appends, an amendment and a void", true);
  repo_->append(portfolioDelete(firstPortfolio()));
  appendTrade(3);  // into the deleted portfolio: the recovered one
  expectRestartEqualsFold("a deleted portfolio", true);

  const GeneratedLedger more = generateLedger({.records = 300, .seed = 22, .tickers = 10});
  clock_.set(std::max(clock_.now(), dateTimeOf(more.now)));
  repo_->importJson(exportOf(more));
  expectRestartEqualsFold("an import", true);

  // A sync pass numbers the unsent records: the load order changes, so the log folds anew once.
  std::int64_t seq = 0;
  acceptOutbox(seq);
  expectRestartEqualsFold("records accepted by the server", false);
  expectRestartEqualsFold("started again after the sync", true);

  // Records of another device, downloaded and numbered after ours.
  db_->transaction([&] {
    std::vector<ChainedRecord> batch;
    for (int i = 0; i < 3; ++i) {
      clock_.advance(1000);
      const Rec r = portfolioCreate(newId(clock_.instant()), "Theirs " + std::to_string(i))
                        .toRec(newId(clock_.instant()), kOtherDevice, clock_.instant());
      batch.push_back({static_cast<std::uint64_t>(++seq), r.toJson().dump()});
    }
    repo_->storeServer(batch);
  });
  expectRestartEqualsFold("downloaded records", false);

  // A refusal changes no state and no order.
  const Rec refused = appendTrade(1);
  expectRestartEqualsFold("an unsent trade", true);
  db_->transaction([&] { repo_->applyRejected({{refused.recordId, "refused"}}); });
  expectRestartEqualsFold("a refused record", true);

  db_->transaction([&] { repo_->resetForRepair(); });
  expectRestartEqualsFold("reset for a chain repair", false);
  acceptOutbox(seq);
  expectRestartEqualsFold("numbered again", false);
  repo_->unsyncAll();
  expectRestartEqualsFold("everything unsent again", false);
  acceptOutbox(seq);
  appendTrade(2);
  // These two load by themselves; that load folded the changed log and wrote its snapshot.
  repo_->dropSynced();
  EXPECT_FALSE(repo_->loadedFromSnapshot());
  expectRestartEqualsFold("synchronised records dropped", true);
  repo_->eraseAll();
  EXPECT_FALSE(repo_->loadedFromSnapshot());
  expectRestartEqualsFold("everything erased", true);
}

// After a sync pass the state must be the fold of the table in its new load order. A pass that numbers
// this device's records and stores others' after them is applied to the state as it is; one that
// changes the order of what was folded folds everything again.
TEST_F(SnapshotLoadTest, ASyncPassLeavesTheStateOfAFullFold) {
  std::int64_t seq = 0;
  // Another device's records, numbered next.
  const auto theirs = [&](int count) {
    std::vector<ChainedRecord> batch;
    for (int i = 0; i < count; ++i) {
      clock_.advance(1000);
      const Rec r = portfolioCreate(newId(clock_.instant()), "Theirs " + std::to_string(seq))
                        .toRec(newId(clock_.instant()), kOtherDevice, clock_.instant());
      batch.push_back({static_cast<std::uint64_t>(++seq), r.toJson().dump()});
    }
    return batch;
  };
  const auto store = [&](const std::vector<ChainedRecord>& batch) {
    db_->transaction([&] { repo_->storeServer(batch); });
  };
  // Runs `pass` between the two ends of a pass; then the state must equal the full fold, and be the
  // same object when it was brought forward in place.
  const auto expectPass = [&](const std::string& step, bool inPlace, const std::function<void()>& pass) {
    SCOPED_TRACE(step);
    repo_->beginPass();
    const AccountState* before = &repo_->state();
    pass();
    repo_->reloadAfterPass();
    EXPECT_EQ(&repo_->state() == before, inPlace);
    EXPECT_EQ(repo_->state().toJson().dump(), fullFold());
  };

  expectPass("the imported records numbered, others' records after them", true, [&] {
    acceptOutbox(seq);
    store(theirs(3));
  });
  expectPass("a trade logged during the pass, numbered with the one before it", true, [&] {
    appendTrade(5);
    appendTrade(-2);
    acceptOutbox(seq);
    store(theirs(1));
  });
  expectPass("others' records only, while a trade waits unsent", false, [&] {
    appendTrade(1);
    store(theirs(2));
  });
  expectPass("that trade numbered after the others' records", true, [&] { acceptOutbox(seq); });
  expectPass("others' records numbered before ours", false, [&] {
    appendTrade(4);
    store(theirs(2));
    acceptOutbox(seq);
  });
  expectPass("our record back with its keys in another order", true, [&] {
    const Rec mine = appendTrade(6);
    Json reordered = Json::object();
    const Json envelope = mine.toJson();
    for (auto it = envelope.rbegin(); it != envelope.rend(); ++it) reordered[it.key()] = it.value();
    store({{static_cast<std::uint64_t>(++seq), reordered.dump()}});
  });
  expectPass("our record back reading differently", false, [&] {
    const Rec mine = appendTrade(7);
    Json changed = mine.toJson();
    changed["payload"]["shares"] = 70;
    store({{static_cast<std::uint64_t>(++seq), changed.dump()}});
  });
  expectPass("a repair", false, [&] {
    db_->transaction([&] { repo_->resetForRepair(); });
    seq = 0;
    acceptOutbox(seq);
  });
  // Without the pass's beginning the whole log is folded.
  const AccountState* before = &repo_->state();
  acceptOutbox(seq);
  repo_->reloadAfterPass();
  EXPECT_NE(&repo_->state(), before);
  EXPECT_EQ(repo_->state().toJson().dump(), fullFold());
}

TEST_F(SnapshotLoadTest, ASnapshotLeftForLaterIsWrittenWhenAskedWithTheStateAsItIsThen) {
  constexpr auto kLater = RecordRepository::SnapshotWrite::whenAsked;
  const std::string file = repo_->snapshotPath();
  // The snapshot a load that folds anew writes at once, to compare against.
  const auto writtenAtLoad = [&] {
    fs::remove(file);
    reopen();
    return readBytes(file);
  };
  std::int64_t seq = 0;
  acceptOutbox(seq);
  const std::string afterSync = writtenAtLoad();

  // A start that folds anew leaves the file alone until asked.
  fs::remove(file);
  reopen(kLater);
  EXPECT_FALSE(repo_->loadedFromSnapshot());
  EXPECT_TRUE(repo_->snapshotDue());
  EXPECT_FALSE(fs::exists(file));
  repo_->saveSnapshot();
  repo_->waitForSnapshot();
  EXPECT_FALSE(repo_->snapshotDue());
  EXPECT_EQ(readBytes(file), afterSync);

  // A start through a current snapshot owes nothing. Records appended afterwards are in the snapshot
  // written at the end, keyed like the one a fresh fold of the longer log writes, so the next start
  // takes them from it and does not apply them a second time.
  reopen(kLater);
  EXPECT_TRUE(repo_->loadedFromSnapshot());
  EXPECT_FALSE(repo_->snapshotDue());
  appendTrade(4);
  repo_->append(tradeVoid(someTrade(2)));
  repo_->saveSnapshot();
  repo_->waitForSnapshot();
  const std::string atEnd = readBytes(file);
  const auto keyOf = [](const std::string& bytes) {
    const auto opened = StateSnapshot::open(bytes);
    return opened ? opened->key : std::string("(unreadable)");
  };
  EXPECT_EQ(keyOf(atEnd), keyOf(writtenAtLoad()));
  writeBytes(file, atEnd);
  expectRestartEqualsFold("appends written at the end", true);

  // A sync pass that has not been folded yet: the state is behind the table, so nothing is written.
  appendTrade(1);
  acceptOutbox(seq);
  repo_->saveSnapshot();
  repo_->waitForSnapshot();
  EXPECT_EQ(readBytes(file), atEnd);
  expectRestartEqualsFold("a sync pass before the end", false);
}

TEST_F(SnapshotLoadTest, ADamagedOldOrForeignSnapshotIsIgnoredAndMadeAgain) {
  const std::string file = repo_->snapshotPath();
  const std::string good = readBytes(file);
  ASSERT_TRUE(StateSnapshot::open(good));

  // The snapshot of another database (another device's log).
  std::string foreign;
  {
    TempDir other;
    FixedClock clock(clock_.now());
    auto db = AppDatabase::open(other.file("vantory.sqlite"));
    RecordRepository repo(*db, clock);
    repo.setSnapshotMinRows(0);
    repo.load();
    repo.importJson(exportOf(generateLedger({.records = 500, .seed = 3, .tickers = 10})));
    repo.load();
    repo.waitForSnapshot();
    foreign = readBytes(repo.snapshotPath());
    ASSERT_TRUE(StateSnapshot::open(foreign));
  }
  std::string older = good;
  const std::uint32_t version = StateSnapshot::kFormatVersion - 1;
  std::memcpy(older.data() + 8, &version, sizeof version);
  std::string flipped = good;
  flipped[good.size() * 2 / 3] = static_cast<char>(flipped[good.size() * 2 / 3] ^ 0x01);

  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"one byte short", good.substr(0, good.size() - 1)},
      {"a flipped bit", flipped},
      {"an older format version", older},
      {"another device's log", foreign},
      {"empty", ""},
      {"not a snapshot", "SQLite format 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(file, c.bytes);
    reopen();
    EXPECT_FALSE(repo_->loadedFromSnapshot());
    EXPECT_EQ(repo_->state().toJson().dump(), fullFold());
    // The load that folded wrote a sound snapshot again.
    EXPECT_EQ(readBytes(file), good);
  }
  fs::remove(file);
  expectRestartEqualsFold("no snapshot at all", false);
  expectRestartEqualsFold("made again", true);
}

TEST_F(SnapshotLoadTest, ASnapshotOfAnotherVersionOfTheSameLogIsNotUsed) {
  // A backup of the database is put back after the log went on: the same device, the same number
  // of rows and the same positions, but a different last record.
  repo_.reset();
  db_.reset();
  fs::copy_file(path(), dir_.file("backup.sqlite"));
  reopen();
  appendTrade(5);
  reopen();  // the snapshot now includes the trade of 5
  const std::string withFive = readBytes(repo_->snapshotPath());
  repo_.reset();
  db_.reset();
  fs::remove(path() + "-wal");
  fs::remove(path() + "-shm");
  fs::copy_file(dir_.file("backup.sqlite"), path(), fs::copy_options::overwrite_existing);
  reopen();
  appendTrade(-2);
  writeBytes(repo_->snapshotPath(), withFive);
  expectRestartEqualsFold("the log of the backup", false);
}

// A snapshot of megabytes is read into a buffer of its own kind (large pages, never zero-filled):
// whole it serves the load, and cut short at a page boundary or a byte before the end it is refused.
TEST(StateSnapshotStoreTest, ASnapshotOfMegabytesServesWholeAndIsRefusedCutShort) {
  TempDir dir;
  const GeneratedLedger ledger = generateLedger({.records = 24000, .seed = 5, .tickers = 80});
  FixedClock clock(dateTimeOf(ledger.now));
  const std::string path = dir.file("vantory.sqlite");
  const auto start = [&](std::optional<bool> throughSnapshot, const char* step) {
    SCOPED_TRACE(step);
    auto db = AppDatabase::open(path);
    RecordRepository repo(*db, clock);
    repo.setSnapshotMinRows(0);
    repo.load();
    repo.waitForSnapshot();
    if (throughSnapshot) {
      EXPECT_EQ(repo.loadedFromSnapshot(), *throughSnapshot);
    }
    return repo.state().toJson().dump();
  };
  {
    auto db = AppDatabase::open(path);
    RecordRepository repo(*db, clock);
    repo.setSnapshotMinRows(0);
    repo.load();
    repo.importJson(exportOf(ledger));
  }
  // This start writes the snapshot of the whole log; how it got its state other tests tell.
  const std::string folded = start(std::nullopt, "first start");
  const std::string file = path + ".state";
  const std::string good = readBytes(file);
  ASSERT_GT(good.size(), (std::size_t{2} << 20) + 4096) << "the ledger must make a snapshot of megabytes";

  const struct {
    const char* name;
    std::string bytes;
    bool serves;
  } cases[] = {
      {"whole", good, true},
      {"cut at a 2 MiB boundary", good.substr(0, std::size_t{2} << 20), false},
      {"one byte short", good.substr(0, good.size() - 1), false},
  };
  for (const auto& c : cases) {
    writeBytes(file, c.bytes);
    EXPECT_EQ(start(c.serves, c.name), folded) << c.name;
  }
}

TEST(StateSnapshotStoreTest, SmallLogsAndInMemoryDatabasesKeepNoSnapshot) {
  TempDir dir;
  FixedClock clock(QDateTime::fromString(QStringLiteral("2025-06-01T12:00:00Z"), Qt::ISODate));
  {
    auto db = AppDatabase::open(dir.file("vantory.sqlite"));
    RecordRepository repo(*db, clock);
    repo.load();
    clock.advance(1000);
    repo.append(portfolioCreate(newId(clock.instant()), "Main"));
    repo.load();
    repo.waitForSnapshot();
    EXPECT_EQ(repo.snapshotPath(), dir.file("vantory.sqlite") + ".state");
    EXPECT_FALSE(fs::exists(repo.snapshotPath())) << "a log below the default size";
  }
  auto db = AppDatabase::open(":memory:");
  RecordRepository repo(*db, clock);
  repo.setSnapshotMinRows(0);
  repo.load();
  EXPECT_EQ(repo.snapshotPath(), "");
  EXPECT_FALSE(repo.loadedFromSnapshot());
}

// Stored rows written as they are, the way a damaged or foreign copy of the log could hold them.
void insertRow(AppDatabase& db, const std::string& recordId, const std::string& body,
               std::optional<std::int64_t> seq) {
  SQLite::Statement insert(
      db.db(),
      "INSERT INTO records (record_id, kind, entity_id, device_id, client_time, body, seq)"
      " VALUES (?, 'x', 'x', 'x', 'x', ?, ?)");
  insert.bind(1, recordId);
  insert.bind(2, body);
  if (seq) {
    insert.bind(3, *seq);
  } else {
    insert.bind(3);
  }
  insert.exec();
}

std::string body(int n, const std::string& kind, const std::string& entity, const std::string& payload) {
  return R"({"record_id":")" + std::to_string(n) + R"(","kind":")" + kind + R"(","entity_id":")" + entity +
         R"(","device_id":"d","client_time":"2025-06-01T10:00:00.000Z","v":1,"payload":)" + payload + "}";
}

// A load reads each kind straight from the stored text. Whatever a body holds - a key given twice, a
// null, a value of another type - it must mean what the same text means to the JSON reader, and the
// rows must be taken in load order whichever order they were stored in.
TEST(StateSnapshotStoreTest, ALoadMeansWhatTheStoredTextsSayInLoadOrder) {
  const std::string p = "0190a1b2-0000-7000-8000-000000000001";
  const std::string t = "0190a1b2-0000-7000-8000-000000000002";
  struct Row {
    std::string body;
    std::optional<std::int64_t> seq;
  };
  const std::vector<std::pair<std::string, std::vector<Row>>> cases = {
      {"keys given twice and nulls",
       {{body(1, "portfolio.create", p, R"({"name":"First","name":"Second"})"), {}},
        {body(2, "portfolio.set_deduction_mode", p, R"({"mode":"global","mode":7})"), {}},
        {body(
             3, "ticker.track", "e",
             R"({"ticker":"A.ST","currency":"SEK","alert_on_moves":true,"alert_on_moves":"yes","name":null})"),
         {}},
        {body(4, "ticker.pin", "e", R"({"ticker":"A.ST","pinned":false,"pinned":true})"), {}},
        {body(5, "deduction.set", "d1",
              R"({"portfolio_id":")" + p + R"(","pool":"tax","pct":30,"pct":null,"fixed":2.50})"),
         {}},
        {body(6, "deduction.set", "d2",
              R"({"portfolio_id":7,"pool":"before","ticker":"A.ST","ticker":null,"fixed":1})"),
         {}},
        {body(7, "setting.set", "s", R"({"key":"reference_currency","value":"USD","value":true})"), {}},
        {body(8, "setting.set", "s2", R"({"key":"k","value":3})"), {}},
        {body(
             9, "alert.set", "a",
             R"({"ticker":"A.ST","condition":"above","price":10,"price":10.5,"currency":"SEK","armed":null,"repeat":"every","min_interval_minutes":null})"),
         {}},
        {body(10, "alert.fired", "a", R"({"fired_at":"2025-06-01T10:00:00.000Z","fired_at":null})"), {}},
        {body(11, "reminder.set", "r",
              R"({"text":"Look","due_time":"2025-07-01T10:00:00.000Z","repeat":"weekly","repeat":null})"),
         {}},
        {body(
             12, "trade.add", t,
             R"({"portfolio_id":")" + p +
                 R"(","ticker":"A.ST","shares":10,"shares":12.0,"price_native":100,"native_currency":"SEK","trade_time":"2025-05-02T09:00:00Z","broker":null})"),
         {}},
        {body(13, "trade.amend", t, R"({"broker":"Avanza","broker":null,"entered_currency":"USD"})"), {}}}},
      {"a downloaded record stored after an unsent one comes first",
       {{body(1, "portfolio.create", p, R"({"name":"Main"})"), 1},
        {body(2, "portfolio.rename", p, R"({"name":"Unsent"})"), {}},
        {body(3, "portfolio.rename", p, R"({"name":"Downloaded"})"), 2}}},
      {"downloaded records stored out of sequence order",
       {{body(1, "portfolio.create", p, R"({"name":"Main"})"), 1},
        {body(2, "portfolio.rename", p, R"({"name":"Third"})"), 3},
        {body(3, "portfolio.rename", p, R"({"name":"Second"})"), 2},
        {body(4, "portfolio.rename", p, R"({"name":"Unsent"})"), {}}}},
      {"downloaded records in sequence order, then unsent ones",
       {{body(1, "portfolio.create", p, R"({"name":"Main"})"), 1},
        {body(2, "portfolio.rename", p, R"({"name":"Second"})"), 2},
        {body(3, "portfolio.rename", p, R"({"name":"Unsent"})"), {}},
        {body(4, "portfolio.rename", p, R"({"name":"Unsent again"})"), {}}}},
  };
  FixedClock clock(QDateTime::fromString(QStringLiteral("2025-06-01T12:00:00Z"), Qt::ISODate));
  for (const auto& [name, rows] : cases) {
    SCOPED_TRACE(name);
    TempDir dir;
    auto db = AppDatabase::open(dir.file("vantory.sqlite"));
    std::vector<Json> inLoadOrder;
    int id = 0;
    for (const Row& r : rows) insertRow(*db, "row-" + std::to_string(++id), r.body, r.seq);
    SQLite::Statement select(db->db(), "SELECT body FROM records ORDER BY seq IS NULL, seq, pos");
    while (select.executeStep()) inLoadOrder.push_back(Json::parse(select.getColumn(0).getString()));
    const std::string expected = fold(std::span<const Json>(inLoadOrder)).toJson().dump();
    // Folded in full, then through the snapshot that load wrote.
    for (const bool throughSnapshot : {false, true}) {
      RecordRepository repo(*db, clock);
      repo.setSnapshotMinRows(0);
      repo.load();
      repo.waitForSnapshot();
      EXPECT_EQ(repo.loadedFromSnapshot(), throughSnapshot);
      EXPECT_EQ(repo.state().toJson().dump(), expected);
    }
    // With no snapshot file and the snapshot left for later, the load finds the order as it reads;
    // the snapshot written when asked serves the next load.
    {
      RecordRepository repo(*db, clock);
      repo.setSnapshotMinRows(0);
      fs::remove(repo.snapshotPath());
      repo.load(RecordRepository::SnapshotWrite::whenAsked);
      EXPECT_FALSE(repo.loadedFromSnapshot());
      EXPECT_EQ(repo.state().toJson().dump(), expected);
      EXPECT_TRUE(repo.snapshotDue());
      repo.saveSnapshot();
      repo.waitForSnapshot();
    }
    RecordRepository again(*db, clock);
    again.setSnapshotMinRows(0);
    again.load(RecordRepository::SnapshotWrite::whenAsked);
    EXPECT_TRUE(again.loadedFromSnapshot());
    EXPECT_EQ(again.state().toJson().dump(), expected);
  }
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
