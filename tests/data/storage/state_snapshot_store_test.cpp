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
namespace {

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

  void reopen() {
    repo_.reset();
    db_.reset();
    db_ = AppDatabase::open(path());
    repo_ = std::make_unique<RecordRepository>(*db_, clock_);
    repo_->setSnapshotMinRows(0);
    repo_->load();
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
    return it->key();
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

}  // namespace
}  // namespace vantory
