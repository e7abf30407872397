#include "data/repositories/record_repository.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>
#include <limits>

#include "data/storage/fast_json.h"
#include "ledger_generator.h"
#include "tests/support/temp_dir.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::TempDir;

const QDateTime kNow = QDateTime::fromString(QStringLiteral("2025-06-01T12:00:00Z"), Qt::ISODate);
const std::string kOtherDevice = "0190a1b2-0000-7000-8000-00000000d0d0";

// An instant on the test's day, 2025-06-01.
Instant at(const std::string& time) {
  return parseIsoInstant("2025-06-01T" + time + "Z").value();
}

class RecordRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override { reopen(); }

  void reopen() {
    repo_.reset();
    db_.reset();
    db_ = AppDatabase::open(dir_.file("vantory.sqlite"));
    repo_ = std::make_unique<RecordRepository>(*db_, clock_);
    repo_->load();
  }

  Rec createPortfolio(const std::string& name) {
    clock_.advance(1000);
    return repo_->append(portfolioCreate(newId(clock_.instant()), name));
  }

  // A record as another device made it and the server numbered it.
  std::string foreignBody(const std::string& name) {
    return portfolioCreate(newId(clock_.instant()), name)
        .toRec(newId(clock_.instant()), kOtherDevice, clock_.instant())
        .toJson()
        .dump();
  }

  std::vector<std::string> portfolioNames() {
    std::vector<std::string> names;
    for (const auto& p : repo_->state().portfolios()) names.push_back(p.value.name);
    return names;
  }

  TempDir dir_;
  FixedClock clock_{kNow};
  std::unique_ptr<AppDatabase> db_;
  std::unique_ptr<RecordRepository> repo_;
};

TEST_F(RecordRepositoryTest, AppendTrimsValidatesStoresAppliesAndNotifies) {
  QSignalSpy changed(repo_.get(), &RecordRepository::changed);
  const Rec rec = createPortfolio("  Main  ");
  EXPECT_EQ(rec.payload["name"], "Main");
  EXPECT_EQ(rec.deviceId, repo_->deviceId());
  EXPECT_EQ(rec.clientTime, "2025-06-01T12:00:01.000Z");
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(portfolioNames(), std::vector<std::string>{"Main"});
  EXPECT_EQ(repo_->pendingCount(), 1);
  // Stored as the envelope in key order, and it survives a restart.
  EXPECT_EQ(db_->db().execAndGet("SELECT body FROM records").getString(), rec.toJson().dump());
  reopen();
  EXPECT_EQ(portfolioNames(), std::vector<std::string>{"Main"});
}

TEST_F(RecordRepositoryTest, ARejectedAppendChangesNothingAndTellsNobody) {
  createPortfolio("Main");
  QSignalSpy changed(repo_.get(), &RecordRepository::changed);
  try {
    repo_->append(portfolioCreate(newId(clock_.instant()), "   "));
    FAIL() << "a blank name was accepted";
  } catch (const RecordRejected& e) {
    EXPECT_EQ(e.message(), "payload.name: must be 1-64 printable characters");
  }
  EXPECT_THROW(repo_->append(portfolioCreate("not-a-uuid", "X")), RecordRejected);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(repo_->pendingCount(), 1);
  EXPECT_EQ(repo_->state().portfolios().size(), 1U);
}

// Moving a trade to another portfolio: its void and its copy in the target, appended as one batch.
class AppendAllTest : public RecordRepositoryTest {
 protected:
  void SetUp() override {
    RecordRepositoryTest::SetUp();
    from_ = createPortfolio("From").entityId;
    to_ = createPortfolio("To").entityId;
    trade_ = repo_
                 ->append(tradeAdd(newId(clock_.instant()), {.portfolioId = from_,
                                                             .ticker = "AAPL",
                                                             .shares = 10,
                                                             .priceNative = 190.5,
                                                             .nativeCurrency = "USD",
                                                             .enteredPrice = 190.5,
                                                             .enteredCurrency = "USD",
                                                             .tradeTime = "2025-05-30T09:00:00.000Z",
                                                             .priceSource = "typed",
                                                             .broker = "  SEB "}))
                 .entityId;
  }

  [[nodiscard]] const Trade& trade(const std::string& id) const { return *repo_->state().trades().find(id); }

  std::vector<RecordDraft> move(const std::string& copyId) const {
    return {tradeVoid(trade_), tradeAddCopy(copyId, trade(trade_), to_)};
  }

  [[nodiscard]] int rows() const { return db_->db().execAndGet("SELECT COUNT(*) FROM records").getInt(); }

  // Nothing of a refused batch is anywhere: not in the table, not in the state, not after a reload.
  void expectUnmoved(int rowsBefore, const Json& stateBefore) {
    EXPECT_EQ(rows(), rowsBefore);
    EXPECT_EQ(repo_->state().toJson(), stateBefore);
    EXPECT_FALSE(trade(trade_).voided);
    EXPECT_EQ(trade(trade_).portfolioId, from_);
    reopen();
    EXPECT_EQ(repo_->state().toJson(), stateBefore);
  }

  std::string from_;
  std::string to_;
  std::string trade_;
};

TEST_F(AppendAllTest, ABatchLandsInOrderWithOneNotice) {
  const int before = rows();
  QSignalSpy changed(repo_.get(), &RecordRepository::changed);
  const std::string copyId = newId(clock_.instant());
  const std::vector<Rec> made = repo_->appendAll(move(copyId));
  EXPECT_EQ(changed.count(), 1);
  ASSERT_EQ(made.size(), 2U);
  EXPECT_EQ(made[0].kind, "trade.void");
  EXPECT_EQ(made[1].entityId, copyId);
  EXPECT_NE(made[0].recordId, made[1].recordId);
  EXPECT_EQ(made[1].payload["broker"], "SEB");  // trimmed like any append

  EXPECT_TRUE(trade(trade_).voided);
  EXPECT_EQ(trade(copyId).portfolioId, to_);
  EXPECT_EQ(trade(copyId).shares, 10);
  EXPECT_EQ(rows(), before + 2);
  EXPECT_EQ(repo_->pendingCount(), before + 2);
  // Stored after the earlier records, in batch order, as the envelopes that were returned.
  {
    SQLite::Statement bodies(db_->db(), "SELECT body FROM records ORDER BY pos DESC LIMIT 2");
    ASSERT_TRUE(bodies.executeStep());
    EXPECT_EQ(bodies.getColumn(0).getString(), made[1].toJson().dump());
    ASSERT_TRUE(bodies.executeStep());
    EXPECT_EQ(bodies.getColumn(0).getString(), made[0].toJson().dump());
  }

  const Json state = repo_->state().toJson();
  reopen();
  EXPECT_EQ(repo_->state().toJson(), state);

  QSignalSpy none(repo_.get(), &RecordRepository::changed);
  EXPECT_TRUE(repo_->appendAll({}).empty());
  EXPECT_EQ(none.count(), 0);
}

TEST_F(AppendAllTest, ARefusedAddLeavesTheTradeWhereItWas) {
  const int before = rows();
  const Json state = repo_->state().toJson();
  QSignalSpy changed(repo_.get(), &RecordRepository::changed);
  // The copy names no portfolio that validation accepts; the void ahead of it must not land either.
  std::vector<RecordDraft> batch = {tradeVoid(trade_),
                                    tradeAddCopy(newId(clock_.instant()), trade(trade_), "nowhere")};
  try {
    repo_->appendAll(batch);
    FAIL() << "a copy into no portfolio was accepted";
  } catch (const RecordRejected& e) {
    EXPECT_EQ(e.message(), "payload.portfolio_id: not a canonical UUID");
  }
  EXPECT_EQ(changed.count(), 0);
  expectUnmoved(before, state);
}

TEST_F(AppendAllTest, AnAddTheStoreRefusesLeavesTheTradeWhereItWas) {
  const int before = rows();
  const Json state = repo_->state().toJson();
  // The store fails on the second row, after the first was written inside the transaction.
  db_->db().exec(
      "CREATE TEMP TRIGGER refuse_adds BEFORE INSERT ON records WHEN NEW.kind = 'trade.add'"
      " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  QSignalSpy changed(repo_.get(), &RecordRepository::changed);
  EXPECT_THROW(repo_->appendAll(move(newId(clock_.instant()))), SQLite::Exception);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(repo_->state().toJson(), state);
  EXPECT_FALSE(trade(trade_).voided);
  // The failed batch left no transaction open: the next one commits, and only it is in the file.
  db_->db().exec("DROP TRIGGER refuse_adds");
  EXPECT_EQ(repo_->appendAll(move(newId(clock_.instant()))).size(), 2U);
  reopen();
  EXPECT_EQ(rows(), before + 2);
  EXPECT_TRUE(trade(trade_).voided);
}

TEST_F(RecordRepositoryTest, TheDeviceIdIsMadeOnceAndKept) {
  const std::string id = repo_->deviceId();
  EXPECT_TRUE(isUuid(id));
  reopen();
  EXPECT_EQ(repo_->deviceId(), id);
  repo_->eraseAll();
  EXPECT_EQ(repo_->deviceId(), id);
}

TEST_F(RecordRepositoryTest, OutboxGivesTheOldest500UnsentAndNeverRejected) {
  std::vector<Rec> made;
  db_->transaction([&] {
    for (int i = 0; i < 750; ++i) made.push_back(createPortfolio("P" + std::to_string(i)));
  });
  repo_->applyRejected({{made[0].recordId, "no"}, {made[1].recordId, "no"}});
  const auto outbox = repo_->outbox();
  ASSERT_EQ(outbox.size(), 500U);
  EXPECT_EQ(outbox.front().recordId, made[2].recordId);
  EXPECT_EQ(outbox.back().recordId, made[501].recordId);
  EXPECT_EQ(repo_->pendingCount(), 748);
  EXPECT_EQ(repo_->rejected(), (std::vector<std::pair<std::string, std::string>>{{made[0].recordId, "no"},
                                                                                 {made[1].recordId, "no"}}));
}

// Unsent rows whose bodies cannot be sent as they are: not JSON, not an envelope, a repeated key.
TEST_F(RecordRepositoryTest, OutboxLeavesOutUnreadableRowsAndReportsThemAsRefused) {
  std::vector<Rec> made;
  for (int i = 0; i < 5; ++i) made.push_back(createPortfolio("P" + std::to_string(i)));
  const std::string ownBody = made[3].toJson().dump();
  const std::vector<std::pair<const Rec*, std::string>> damage = {
      {&made[1], R"({"record_id": "cut off)"},
      {&made[2], R"({"kind": "portfolio.create"})"},
      {&made[3], R"({"payload": {"name": ""},)" + ownBody.substr(1)},
  };
  for (const auto& [rec, body] : damage) {
    SQLite::Statement update(db_->db(), "UPDATE records SET body = ? WHERE record_id = ?");
    update.bind(1, body);
    update.bind(2, rec->recordId);
    ASSERT_EQ(update.exec(), 1);
  }

  const auto outbox = repo_->outbox();
  ASSERT_EQ(outbox.size(), 2U);
  EXPECT_EQ(outbox[0].recordId, made[0].recordId);
  EXPECT_EQ(outbox[1].recordId, made[4].recordId);
  // Reported with the refused records, in log order, and no longer waiting to be sent.
  const auto refused = repo_->rejected();
  ASSERT_EQ(refused.size(), 3U);
  for (std::size_t i = 0; i < refused.size(); ++i) {
    EXPECT_EQ(refused[i].first, damage[i].first->recordId);
    EXPECT_NE(refused[i].second.find("could not be read on this device"), std::string::npos)
        << refused[i].second;
  }
  EXPECT_NE(refused[2].second.find("\"payload\" appears more than once"), std::string::npos)
      << refused[2].second;
  EXPECT_EQ(repo_->pendingCount(), 2);
  EXPECT_EQ(repo_->outbox().size(), 2U);
  EXPECT_EQ(repo_->rejected().size(), 3U);
}

TEST_F(RecordRepositoryTest, ServerRecordsUpdateOwnRowsInsertOthersAndLoadInSequenceOrder) {
  const Rec own = createPortfolio("Own");
  const Rec later = createPortfolio("Unsent");
  const std::string foreign = foreignBody("Theirs");
  // The server's text of our record: same record, other key order and spacing.
  const std::string ownAsServer = R"({"payload": {"name": "Own"}, "v": 1, "record_id": ")" + own.recordId +
                                  R"(", "kind": "portfolio.create", "entity_id": ")" + own.entityId +
                                  R"(", "device_id": ")" + own.deviceId + R"(", "client_time": ")" +
                                  own.clientTime + R"("})";
  std::vector<std::string> added;
  db_->transaction([&] { added = repo_->storeServer({{1, foreign}, {2, ownAsServer}}); });
  EXPECT_EQ(added, std::vector<std::string>{foreign});
  EXPECT_EQ(repo_->syncedCount(), 2);
  EXPECT_EQ(repo_->pendingCount(), 1);
  EXPECT_EQ(db_->db().execAndGet("SELECT body FROM records WHERE seq = 2").getString(), ownAsServer);
  repo_->load();
  // Numbered records first in sequence order, then the unsent ones.
  EXPECT_EQ(portfolioNames(), (std::vector<std::string>{"Theirs", "Own", "Unsent"}));
  (void)later;
}

// Downloaded bodies are matched to stored rows by their record id without reading them in full; the
// outcome must be what reading them in full gives.
TEST_F(RecordRepositoryTest, ServerBodiesAreMatchedByRecordIdAsTheFullReaderReadsThem) {
  const Rec own = createPortfolio("Own");
  // The record id written with an escape is the same id.
  std::string escaped = own.toJson().dump();
  const auto idAt = escaped.find(own.recordId);
  ASSERT_NE(idAt, std::string::npos);
  escaped.replace(idAt, 1,
                  "\\u00" + std::to_string(static_cast<int>(own.recordId[0]) / 16) +
                      std::to_string(static_cast<int>(own.recordId[0]) % 16));
  std::vector<std::string> added;
  db_->transaction([&] { added = repo_->storeServer({{1, escaped}}); });
  EXPECT_TRUE(added.empty()) << "our own record came back and was taken for a new one";
  EXPECT_EQ(repo_->syncedCount(), 1);
  EXPECT_EQ(repo_->pendingCount(), 0);

  // Bodies the full reader refuses are refused, and nothing of their batch is stored.
  const std::string good = foreignBody("Theirs");
  const std::string twiceId = R"({"record_id":"a","record_id":")" + own.recordId + R"(","kind":"x"})";
  const std::string twiceDeep = good.substr(0, good.size() - 2) + R"(,"name":"again"}})";
  const struct {
    const char* name;
    std::string body;
  } refused[] = {
      {"record id given twice", twiceId},
      {"a key given twice inside the payload", twiceDeep},
      {"not JSON", "{\"record_id\":"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(db_->transaction([&] { repo_->storeServer({{2, good}, {3, c.body}}); }), FastJsonError);
    EXPECT_EQ(repo_->syncedCount(), 1);
  }
}

TEST_F(RecordRepositoryTest, AcceptedAndRejectedMarks) {
  const Rec a = createPortfolio("A");
  const Rec b = createPortfolio("B");
  repo_->applyAccepted({{a.recordId, 5}});
  repo_->applyRejected({{a.recordId, "too late"}, {b.recordId, "bad"}});
  EXPECT_EQ(repo_->rejected(), (std::vector<std::pair<std::string, std::string>>{{b.recordId, "bad"}}));
  EXPECT_EQ(repo_->syncedCount(), 1);
  EXPECT_EQ(repo_->pendingCount(), 0);
  // Rejected records still count on this device.
  repo_->load();
  EXPECT_EQ(portfolioNames(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(RecordRepositoryTest, RepairUnsyncAndDropSynced) {
  const Rec own = createPortfolio("Own");
  const Rec refused = createPortfolio("Refused");
  repo_->storeServer({{1, foreignBody("Theirs")}});
  repo_->applyAccepted({{own.recordId, 2}});
  repo_->applyRejected({{refused.recordId, "no"}});

  repo_->resetForRepair();
  EXPECT_EQ(repo_->syncedCount(), 0);
  EXPECT_EQ(repo_->pendingCount(), 1);  // own, not rejected
  EXPECT_EQ(repo_->rejected().size(), 1U);
  repo_->load();
  EXPECT_EQ(portfolioNames(), (std::vector<std::string>{"Own", "Refused"}));

  repo_->storeServer({{1, foreignBody("Theirs")}});
  repo_->applyAccepted({{own.recordId, 2}});
  repo_->unsyncAll();
  EXPECT_EQ(repo_->syncedCount(), 0);
  EXPECT_EQ(repo_->pendingCount(), 2);

  repo_->applyAccepted({{own.recordId, 3}});
  QSignalSpy changed(repo_.get(), &RecordRepository::changed);
  repo_->dropSynced();
  EXPECT_EQ(changed.count(), 1);
  // Only the numbered record went; the others stay in insertion order.
  EXPECT_EQ(portfolioNames(), (std::vector<std::string>{"Refused", "Theirs"}));
}

TEST_F(RecordRepositoryTest, EraseAllKeepsDeviceAndPreferences) {
  createPortfolio("A");
  db_->db().exec("INSERT INTO prefs VALUES ('theme', 'dark')");
  db_->db().exec("INSERT INTO alert_sides VALUES ('a', 'inside', 1)");
  db_->db().exec("INSERT INTO notification_log VALUES ('k', 'alert', NULL, '2025-6-1', 1, 1)");
  repo_->eraseAll();
  EXPECT_EQ(repo_->state().portfolios().size(), 0U);
  for (const char* table : {"records", "alert_sides", "notification_log"}) {
    EXPECT_EQ(db_->db().execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt(), 0) << table;
  }
  EXPECT_EQ(db_->db().execAndGet("SELECT COUNT(*) FROM prefs").getInt(), 1);
}

TEST_F(RecordRepositoryTest, ExportThenImportOnAnEmptyDeviceRestoresEverything) {
  createPortfolio("Ålandsfonden");
  const Rec b = createPortfolio("B");
  repo_->storeServer({{1, foreignBody("Theirs")}});
  repo_->applyRejected({{b.recordId, "no"}});
  repo_->load();
  const Json before = repo_->state().toJson();
  const ExportResult exported = repo_->exportJson();
  EXPECT_EQ(exported.unreadable, 0U);
  const std::string& file = exported.json;
  const Json parsed = Json::parse(file);
  EXPECT_EQ(parsed["format"], "vantory-records");
  EXPECT_EQ(parsed["version"], 1);
  EXPECT_EQ(parsed["exported_at"], isoUtc(clock_.instant()));
  EXPECT_EQ(parsed["records"].size(), 3U);
  EXPECT_EQ(file.find(' '), std::string::npos);

  TempDir other;
  auto otherDb = AppDatabase::open(other.file("vantory.sqlite"));
  RecordRepository fresh(*otherDb, clock_);
  fresh.load();
  const ImportResult first = fresh.importJson(file);
  EXPECT_EQ(first.added, 3);
  EXPECT_EQ(first.skipped, 0);
  EXPECT_TRUE(first.errors.empty());
  EXPECT_EQ(fresh.state().toJson(), before);
  EXPECT_EQ(fresh.pendingCount(), 3);  // all unsent on the new device
  const ImportResult second = fresh.importJson(file);
  EXPECT_EQ(second.added, 0);
  EXPECT_EQ(second.skipped, 3);
}

TEST_F(RecordRepositoryTest, ExportCountsTheRowsItCouldNotRead) {
  createPortfolio("Kept");
  const Rec damaged = createPortfolio("Damaged");
  createPortfolio("Also kept");
  SQLite::Statement update(db_->db(), "UPDATE records SET body = '{\"kind\": ' WHERE record_id = ?");
  update.bind(1, damaged.recordId);
  ASSERT_EQ(update.exec(), 1);
  const ExportResult exported = repo_->exportJson();
  EXPECT_EQ(exported.unreadable, 1U);
  EXPECT_EQ(Json::parse(exported.json)["records"].size(), 2U);
}

TEST_F(RecordRepositoryTest, ImportLeavesTheSameStateAsFoldingTheWholeLog) {
  const Rec own = createPortfolio("Own");
  createPortfolio("Second");
  // Numbering our first record moves it in load order without a reload.
  repo_->storeServer({{1, foreignBody("Theirs")}});
  repo_->applyAccepted({{own.recordId, 2}});
  const Json imported = portfolioRename(own.entityId, "Renamed")
                            .toRec(newId(clock_.instant()), kOtherDevice, at("10:00:00"))
                            .toJson();
  const Json file = {
      {"format", "vantory-records"}, {"version", 1}, {"exported_at", "x"}, {"records", {imported}}};
  QSignalSpy changed(repo_.get(), &RecordRepository::changed);
  EXPECT_EQ(repo_->importJson(file.dump()).added, 1);
  EXPECT_EQ(changed.count(), 1);
  const Json afterImport = repo_->state().toJson();
  repo_->load();
  EXPECT_EQ(afterImport, repo_->state().toJson());
  EXPECT_EQ(portfolioNames(), (std::vector<std::string>{"Theirs", "Renamed", "Second"}));
  // And again with the state in step with the table: applied to a copy, same result.
  const Json second = portfolioRename(own.entityId, "Again")
                          .toRec(newId(clock_.instant()), kOtherDevice, at("10:00:01"))
                          .toJson();
  const auto before = repo_->stateHandle();
  repo_->importJson(
      Json{{"format", "vantory-records"}, {"version", 1}, {"exported_at", "x"}, {"records", {second}}}
          .dump());
  EXPECT_NE(repo_->stateHandle(), before);  // a new state object, as after a load
  const Json incremental = repo_->state().toJson();
  repo_->load();
  EXPECT_EQ(incremental, repo_->state().toJson());
}

// A generated ledger of every kind goes in whole through the export file format, and the stored log
// folds to the same state as the records themselves.
TEST_F(RecordRepositoryTest, AGeneratedExportImportsWholeAndFoldsAlike) {
  const GeneratedLedger ledger = generateLedger({.records = 3000, .seed = 11, .tickers = 40});
  std::ostringstream file;
  writeExportFile(file, ledger);
  clock_.set(QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(ledger.now.time_since_epoch()).count(), Qt::UTC));
  const ImportResult r = repo_->importJson(file.str());
  EXPECT_EQ(r.added, 3000);
  EXPECT_EQ(r.errors, std::vector<std::string>{});
  const Json expected = fold(std::span<const Json>(ledger.records)).toJson();
  EXPECT_EQ(repo_->state().toJson(), expected);
  reopen();
  EXPECT_EQ(repo_->state().toJson(), expected);
}

TEST_F(RecordRepositoryTest, ImportRefusesElementsOneByOne) {
  const Json good = portfolioCreate(newId(clock_.instant()), "Imported")
                        .toRec(newId(clock_.instant()), kOtherDevice, at("10:00:00"))
                        .toJson();
  Json bad = good;
  bad["record_id"] = newId(clock_.instant());
  bad["payload"]["name"] = "";
  Json noId = good;
  noId.erase("record_id");
  const Json file = {{"format", "vantory-records"},
                     {"version", 1},
                     {"exported_at", "2025-06-01T11:00:00Z"},
                     {"records", Json::array({good, 42, bad, noId, good})}};
  const ImportResult r = repo_->importJson(file.dump());
  EXPECT_EQ(r.added, 1);
  EXPECT_EQ(r.skipped, 1);  // the repeat later in the same file
  EXPECT_EQ(
      r.errors,
      (std::vector<std::string>{
          "not a record",
          bad["record_id"].get<std::string>() + ": payload.name: must be 1-64 printable characters",
          "null: record must have exactly: client_time, device_id, entity_id, kind, payload, record_id, v"}));
  // Imported records are kept exactly as given (no trimming), in envelope order.
  EXPECT_EQ(db_->db().execAndGet("SELECT body FROM records").getString(), good.dump());
}

// Validation reads the last copy of a repeated key and the stored text would keep the first: an
// element that repeats a key anywhere is refused whole, naming the key.
TEST_F(RecordRepositoryTest, ImportRefusesElementsThatRepeatAKey) {
  createPortfolio("Before");
  const Json before = repo_->state().toJson();
  const auto good = [&](const std::string& name) {
    clock_.advance(1);
    return portfolioCreate(newId(clock_.instant()), name)
        .toRec(newId(clock_.instant()), kOtherDevice, at("10:00:00"))
        .toJson();
  };
  // Inserts `member` as the first member of the object that starts at `at` in `text`.
  const auto withFirst = [](std::string text, std::size_t at, const std::string& member) {
    return text.insert(at + 1, member + ",");
  };
  struct Case {
    const char* name;
    Json record;
    std::function<std::string(const std::string&)> edit;
    const char* key;
  };
  const std::vector<Case> cases = {
      {"an unchecked payload before the valid one", good("Valid"),
       [&](const std::string& t) { return withFirst(t, 0, R"("payload":{"name":""})"); }, "payload"},
      {"the kind twice", good("Kind"),
       [&](const std::string& t) { return withFirst(t, 0, R"("kind":"trade.void")"); }, "kind"},
      {"a name twice inside the payload", good("Inner"),
       [&](const std::string& t) { return withFirst(t, t.find(R"("payload":{)") + 10, R"("name":"  ")"); },
       "name"},
      {"an escaped spelling of the same key", good("Escaped"),
       [&](const std::string& t) { return withFirst(t, 0, R"("pay\u006coad":{"name":"x"})"); }, "payload"},
  };
  for (const Case& c : cases) {
    const std::string element = c.edit(c.record.dump());
    const std::string file =
        R"({"format":"vantory-records","version":1,"exported_at":"x","records":[)" + element + "]}";
    const ImportResult r = repo_->importJson(file);
    EXPECT_EQ(r.added, 0) << c.name;
    EXPECT_EQ(r.errors, std::vector<std::string>{c.record["record_id"].get<std::string>() + ": the key \"" +
                                                 c.key + "\" appears more than once"})
        << c.name;
  }
  EXPECT_EQ(repo_->pendingCount(), 1);
  EXPECT_EQ(repo_->state().toJson(), before);

  // The file's own keys as well: which "records" would be imported?
  try {
    repo_->importJson(R"({"format":"vantory-records","version":1,"records":[],"records":[)" +
                      good("Hidden").dump() + "]}");
    ADD_FAILURE() << "a file with two record lists was read";
  } catch (const NotAnExport& e) {
    EXPECT_STREQ(e.what(), "not a Vantory export: the key \"records\" appears more than once");
  }
  EXPECT_EQ(repo_->pendingCount(), 1);
}

TEST_F(RecordRepositoryTest, AFileThatIsNotAnExportChangesNothing) {
  createPortfolio("A");
  const std::vector<std::string> files = {
      "not json at all",
      "[]",
      R"({"format":"vantory-records","version":2,"records":[]})",
      R"({"format":"other","version":1,"records":[]})",
      R"({"format":"vantory-records","version":1,"records":{}})",
      R"({"format":"vantory-records","version":"1","records":[]})",
  };
  for (const auto& text : files) {
    try {
      repo_->importJson(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const NotAnExport& e) {
      EXPECT_STREQ(e.what(), "not a Vantory export");
    }
  }
  EXPECT_EQ(repo_->pendingCount(), 1);
}

// `body` with a payload member "x" nesting `depth` levels of arrays.
std::string withDeepPayloadMember(std::string body, std::size_t depth) {
  const std::string payload = R"("payload":{)";
  return body.insert(body.find(payload) + payload.size(),
                     R"("x":)" + std::string(depth, '[') + std::string(depth, ']') + ",");
}

TEST_F(RecordRepositoryTest, AFileNestedTooDeepIsRefusedWithTheReasonAndChangesNothing) {
  createPortfolio("A");
  // 100 levels is within what the JSON parser reads by itself, 20000 beyond it.
  for (const std::size_t depth : {100U, 20000U}) {
    SCOPED_TRACE(depth);
    const std::string text = R"({"format":"vantory-records","version":1,"exported_at":"x","records":[)" +
                             withDeepPayloadMember(foreignBody("Deep"), depth) + "]}";
    try {
      repo_->importJson(text);
      ADD_FAILURE() << "imported";
    } catch (const FastJsonError& e) {
      EXPECT_STREQ(e.what(), "JSON nested deeper than 64 levels");
    }
  }
  EXPECT_EQ(portfolioNames(), std::vector<std::string>{"A"});
  EXPECT_EQ(repo_->pendingCount(), 1);
}

TEST_F(RecordRepositoryTest, BodiesNestedTooDeepAreNeitherStoredFromTheServerNorLoaded) {
  createPortfolio("Own");
  const std::string deep = withDeepPayloadMember(foreignBody("Deep"), 100);
  try {
    db_->transaction([&] { repo_->storeServer({{1, deep}}); });
    ADD_FAILURE() << "stored";
  } catch (const FastJsonError& e) {
    EXPECT_STREQ(e.what(), "JSON nested deeper than 64 levels");
  }
  EXPECT_EQ(repo_->syncedCount(), 0);

  // A row that is already in the table, as a file written elsewhere could hold it: skipped like a
  // damaged one, the rest of the log loads.
  const Json envelope = Json::parse(foreignBody("Deep"));
  SQLite::Statement insert(
      db_->db(),
      "INSERT INTO records (record_id, kind, entity_id, device_id, client_time, body, seq)"
      " VALUES (?, ?, ?, ?, ?, ?, 1)");
  insert.bind(1, envelope["record_id"].get<std::string>());
  insert.bind(2, envelope["kind"].get<std::string>());
  insert.bind(3, envelope["entity_id"].get<std::string>());
  insert.bind(4, envelope["device_id"].get<std::string>());
  insert.bind(5, envelope["client_time"].get<std::string>());
  insert.bind(6, withDeepPayloadMember(envelope.dump(), 100));
  insert.exec();
  repo_->load();
  EXPECT_EQ(portfolioNames(), std::vector<std::string>{"Own"});
}

// A state's trade groups in order, each with its trades, then each portfolio's groups.
std::vector<std::string> groupsOf(const AccountState& s) {
  std::vector<std::string> out;
  for (const TradeGroup& g : s.tradeGroups()) {
    std::string line = s.portfolioOfKey(g.portfolioKey) + "/" + s.tickerOfKey(g.tickerKey) + ":";
    for (const std::uint32_t place : g.trades) line += " " + std::to_string(place);
    out.push_back(std::move(line));
  }
  for (std::uint32_t p = 0; p < s.portfolioKeyCount(); ++p) {
    std::string line = s.portfolioOfKey(p) + " has";
    for (const std::uint32_t g : s.groupsOfPortfolio(p)) line += " " + std::to_string(g);
    out.push_back(std::move(line));
  }
  return out;
}

// A large log with unreadable rows among its records, at its start and at its end: the load skips
// exactly those and folds every other record in order, as folding the records themselves does.
TEST_F(RecordRepositoryTest, ALoadSkipsUnreadableBodiesAndFoldsTheRestInOrder) {
  const GeneratedLedger ledger = generateLedger({.records = 3000, .seed = 5, .tickers = 30});
  const std::string firstPortfolio = ledger.records[1]["entity_id"].get<std::string>();
  ASSERT_EQ(ledger.records[1]["kind"], "portfolio.create");
  // Each would change the state if it were read as a record.
  const std::vector<std::string> unreadable = {
      "not json",
      R"([{"kind":"portfolio.delete","entity_id":")" + firstPortfolio + R"(","payload":{}}])",
      R"({"kind":"portfolio.delete","entity_id":")" + firstPortfolio + R"(","payload":[]})",
      R"({"kind":"portfolio.delete","entity_id":7,"payload":{}})",
      R"({"kind":"portfolio.delete","payload":{}})",
      R"({"kind":null,"entity_id":")" + firstPortfolio + R"(","payload":{}})",
      withDeepPayloadMember(
          R"({"kind":"portfolio.delete","entity_id":")" + firstPortfolio + R"(","payload":{}})", 100),
      R"({"kind":"portfolio.delete","entity_id":")" + firstPortfolio + R"(","payload":{})",
  };
  SQLite::Statement insert(db_->db(),
                           "INSERT INTO records (record_id, kind, entity_id, device_id, client_time, body)"
                           " VALUES (?, ?, ?, ?, ?, ?)");
  int damaged = 0;
  auto insertUnreadable = [&] {
    insert.reset();
    insert.bind(1, "unreadable-" + std::to_string(damaged));
    insert.bind(2, "portfolio.delete");
    insert.bind(3, firstPortfolio);
    insert.bind(4, kOtherDevice);
    insert.bind(5, "2025-06-01T10:00:00Z");
    insert.bind(6, unreadable[static_cast<std::size_t>(damaged) % unreadable.size()]);
    insert.exec();
    ++damaged;
  };
  db_->transaction([&] {
    insertUnreadable();
    for (std::size_t i = 0; i < ledger.records.size(); ++i) {
      const Json& r = ledger.records[i];
      insert.reset();
      for (int column = 1; const char* key : {"record_id", "kind", "entity_id", "device_id", "client_time"})
        insert.bind(column++, r[key].get<std::string>());
      insert.bind(6, r.dump());
      insert.exec();
      // One after a run of trades, one between two records that follow each other closely.
      if (i % 97 == 3) insertUnreadable();
    }
  });
  ASSERT_GT(damaged, static_cast<int>(2 * unreadable.size()));
  const Json expected = fold(std::span<const Json>(ledger.records)).toJson();
  repo_->setSnapshotMinRows(std::numeric_limits<std::int64_t>::max());
  repo_->load();
  EXPECT_FALSE(repo_->loadedFromSnapshot());
  EXPECT_EQ(repo_->state().toJson(), expected);
  // The trade groups, which a load fills in one pass, as applying the records one at a time makes them.
  AccountState oneByOne;
  for (const Json& r : ledger.records) oneByOne.apply(r);
  EXPECT_EQ(groupsOf(repo_->state()), groupsOf(oneByOne));
  // The same with an unreadable row last.
  insertUnreadable();
  repo_->load();
  EXPECT_EQ(repo_->state().toJson(), expected);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
