// What a sync request carries: the outbox written as request text from the stored envelopes, the
// next batch read ahead, and the check for unsent rows, each against what the log says.

#include <algorithm>

#include "sync_fixture.h"

namespace vantory::testing {
namespace VANTORY_TEST_FILE_ID {

// A row written behind the repository's back, as an older version or another writer could have left
// it; returns its record id.
std::string insertRow(AppDatabase& db, const Rec& rec, const std::string& body) {
  SQLite::Statement insert(
      db.db(),
      "INSERT INTO records (record_id, kind, entity_id, device_id, client_time, body) VALUES (?,?,?,?,?,?)");
  insert.bind(1, rec.recordId);
  insert.bind(2, rec.kind);
  insert.bind(3, rec.entityId);
  insert.bind(4, rec.deviceId);
  insert.bind(5, rec.clientTime);
  insert.bind(6, body);
  insert.exec();
  return rec.recordId;
}

std::string exportOf(const std::vector<std::string>& elements) {
  std::string text =
      R"({"format":"vantory-records","version":1,"exported_at":"2024-01-01T00:00:00.000Z","records":[)";
  for (std::size_t i = 0; i < elements.size(); ++i) text += (i ? "," : "") + elements[i];
  return text + "]}";
}

// Every stored form of an unsent record goes out as the text the record's envelope writes: rows the
// repository wrote, imported elements whose numbers and escapes were written another way, and rows
// with another key order or spacing.
TEST_F(DeviceSyncTest, OutboxTextIsTheEnvelopeAsItsRecordWritesIt) {
  auto d = device("texts");
  d->addPortfolio("Plain");
  d->addPortfolio("Göteborg \"fonder\"");
  const auto now = d->clock.instant();
  const Rec base = portfolioCreate(newId(now), "base").toRec(newId(now), "other-device", now);
  const auto element = [&](const std::string& v, const std::string& payload) {
    return R"({"payload":)" + payload + R"(,"v":)" + v + R"(,"client_time":")" + base.clientTime +
           R"(","device_id":"other-device","entity_id":")" + newId(now) +
           R"(","kind":"portfolio.create","record_id":")" + newId(now) + R"("})";
  };
  const ImportResult imported = d->records.importJson(exportOf({
      element("1.0", R"({"name":"Version written as a real number"})"),
      element("1", R"({"name":"Escaped \u00e5\u00e4\u00f6 and \/ slash"})"),
      element("1e0", R"({"name":"Exponent"})"),
  }));
  ASSERT_TRUE(imported.errors.empty()) << imported.errors.front();
  ASSERT_EQ(imported.added, 3);
  // Spacing and another key order in the stored text itself.
  const Rec spaced = portfolioCreate(newId(now), "Spaced").toRec(newId(now), "other-device", now);
  insertRow(*d->database, spaced, spaced.toJson().dump(1));
  Json reordered = Json::object();
  const Rec moved = portfolioCreate(newId(now), "Reordered").toRec(newId(now), "other-device", now);
  const Json envelope = moved.toJson();
  for (auto it = envelope.rbegin(); it != envelope.rend(); ++it) reordered[it.key()] = it.value();
  insertRow(*d->database, moved, reordered.dump());

  const std::vector<Rec> expected = d->records.outbox();
  const auto texts = d->records.outboxTexts();
  ASSERT_EQ(texts.size(), expected.size());
  ASSERT_EQ(texts.size(), 7U);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].text, expected[i].toJson().dump()) << i;
    EXPECT_EQ(texts[i].recordId, expected[i].recordId) << i;
    if (i > 0) {
      EXPECT_GT(texts[i].pos, texts[i - 1].pos);
    }
  }
  // Read ahead from any row: the rows after it, as the outbox gives them.
  for (std::size_t from = 0; from < texts.size(); ++from) {
    const auto after = d->records.outboxTextsAfter(texts[from].pos);
    ASSERT_TRUE(after.has_value());
    ASSERT_EQ(after->size(), texts.size() - from - 1);
    for (std::size_t i = 0; i < after->size(); ++i) EXPECT_EQ((*after)[i].text, texts[from + 1 + i].text);
  }
}

// A damaged unsent row: the read-ahead declines and changes nothing; the outbox reports it refused as
// before and sends the rest.
TEST_F(DeviceSyncTest, ADamagedRowStopsTheReadAheadAndIsRefusedByTheOutbox) {
  auto d = device("damaged");
  d->addPortfolio("first");
  const std::string damaged = d->addPortfolio("damaged");
  d->addPortfolio("last");
  SQLite::Statement update(d->database->db(), "UPDATE records SET body = '{\"kind\": ' WHERE entity_id = ?");
  update.bind(1, damaged);
  ASSERT_EQ(update.exec(), 1);

  EXPECT_FALSE(d->records.outboxTextsAfter(0).has_value());
  EXPECT_EQ(d->records.rejected().size(), 0U);
  const auto texts = d->records.outboxTexts();
  EXPECT_EQ(texts.size(), 2U);
  ASSERT_EQ(d->records.rejected().size(), 1U);
  EXPECT_NE(d->records.rejected()[0].second.find("could not be read on this device"), std::string::npos);
  const auto after = d->records.outboxTextsAfter(0);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->size(), 2U);
}

// The pending check agrees with the count whatever mix of sent, refused and unsent rows the log holds.
TEST_F(DeviceSyncTest, PendingCheckAgreesWithTheCount) {
  auto d = device("pending");
  const auto agree = [&](const char* when) {
    EXPECT_EQ(d->records.hasPending(), d->records.pendingCount() > 0) << when;
  };
  agree("empty log");
  d->addPortfolio("one");
  d->addPortfolio("two");
  agree("unsent rows");
  d->database->db().exec(
      "UPDATE records SET rejected_reason = 'refused' WHERE pos = (SELECT MIN(pos) FROM records)");
  agree("one refused, one unsent");
  EXPECT_TRUE(d->records.hasPending());
  d->database->db().exec("UPDATE records SET seq = 1 WHERE rejected_reason IS NULL");
  agree("one refused, one sent");
  EXPECT_FALSE(d->records.hasPending());
}

// Several full batches with refusals and a damaged row among them: the pass goes on with each next
// batch read while the one before travels (or read again where the read-ahead cannot stand), and the server
// ends up with every good record in the order they were made, once.
TEST_F(DeviceSyncTest, ManyBatchesWithRefusalsArriveInLogOrderOnce) {
  auto a = signedUp("a", QStringLiteral("batches"));
  const auto now = a->clock.instant();
  std::vector<std::string> forged;
  a->database->transaction([&] {
    for (int i = 0; i < 1700; ++i) {
      if (i == 10 || i == 499 || i == 500 || i == 1200) {
        const Rec rec = portfolioCreate(newId(now), "forged").toRec(newId(now), "server-alerts", now);
        forged.push_back(insertRow(*a->database, rec, rec.toJson().dump()));
      } else {
        a->addPortfolio("P" + std::to_string(i));
      }
    }
  });
  // A damaged row in the third batch: refused on this device when the outbox reaches it.
  SQLite::Statement damage(a->database->db(),
                           "UPDATE records SET body = '{' WHERE pos = (SELECT MIN(pos) + 1100 FROM records)");
  ASSERT_EQ(damage.exec(), 1);
  EXPECT_TRUE(a->syncNow());
  EXPECT_EQ(a->sync.lastRoundTrips(), 4);
  EXPECT_EQ(a->records.pendingCount(), 0);
  EXPECT_EQ(a->sync.status().refused, 5);
  EXPECT_EQ(a->session.lastSeq(), 1700 - 5);

  // Every record the server numbered is here with its number, in the order this device made them.
  SQLite::Statement order(a->database->db(), "SELECT seq FROM records WHERE seq IS NOT NULL ORDER BY pos");
  std::int64_t expected = 1;
  while (order.executeStep()) EXPECT_EQ(order.getColumn(0).getInt64(), expected++);
  EXPECT_EQ(expected, 1700 - 5 + 1);
  for (const auto& [id, reason] : a->sync.refused()) {
    if (std::find(forged.begin(), forged.end(), id) == forged.end()) {
      EXPECT_NE(reason.find("could not be read"), std::string::npos) << reason;
    } else {
      EXPECT_NE(reason.find("reserved"), std::string::npos) << reason;
    }
  }

  auto b = device("b");
  logIn(*b, QStringLiteral("batches"));
  EXPECT_EQ(b->session.lastHash(), a->session.lastHash());
  EXPECT_EQ(b->records.state().portfolios().size(), 1700U - 5U);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::testing
