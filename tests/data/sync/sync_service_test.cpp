// Sync passes between real devices and a real server: convergence, batching, repair after the
// server's data went back in time, the status and the arrival hook.

#include <QSignalSpy>
#include <chrono>
#include <filesystem>

#include "data/services/sync_answer.h"
#include "responder.h"
#include "sync_fixture.h"

namespace vantory::testing {
namespace VANTORY_TEST_FILE_ID {

namespace fs = std::filesystem;

std::int64_t count(AppDatabase& db, const std::string& where) {
  return db.db().execAndGet("SELECT COUNT(*) FROM records WHERE " + where).getInt64();
}

TEST_F(DeviceSyncTest, TwoDevicesConvergeAndAThirdPullsEverything) {
  auto a = signedUp("a", QStringLiteral("alice"));
  auto b = device("b");
  logIn(*b, QStringLiteral("alice"));
  for (int i = 0; i < 5; ++i) a->addPortfolio("A" + std::to_string(i));
  for (int i = 0; i < 7; ++i) b->addPortfolio("B" + std::to_string(i));

  EXPECT_TRUE(a->syncNow());
  EXPECT_TRUE(b->syncNow());
  EXPECT_TRUE(a->syncNow());
  EXPECT_EQ(a->records.state().toJson(), b->records.state().toJson());
  EXPECT_EQ(a->records.state().portfolios().size(), 12U);
  EXPECT_EQ(a->sync.status().state, SyncState::synced);
  EXPECT_EQ(b->sync.status().pending, 0);
  EXPECT_EQ(a->session.lastHash(), b->session.lastHash());

  auto c = device("c");
  QSignalSpy arrived(&c->sync, &SyncService::recordsArrived);
  logIn(*c, QStringLiteral("alice"));  // log-in runs a pass
  EXPECT_EQ(c->records.state().toJson(), a->records.state().toJson());
  EXPECT_EQ(c->session.lastSeq(), 12);
  ASSERT_EQ(arrived.count(), 1);
  EXPECT_EQ(arrived.at(0).at(0).value<QList<QByteArray>>().size(), 12);
  // Nothing new: no arrival and no round trip beyond one.
  EXPECT_TRUE(c->syncNow());
  EXPECT_EQ(arrived.count(), 1);
  EXPECT_EQ(c->sync.lastRoundTrips(), 1);
}

TEST_F(DeviceSyncTest, SixHundredPendingGoAsFiveHundredThenOneHundredInOnePass) {
  auto a = signedUp("a", QStringLiteral("bulk"));
  a->database->transaction([&] {
    for (int i = 0; i < 600; ++i) a->addPortfolio("P" + std::to_string(i));
  });
  EXPECT_EQ(a->records.pendingCount(), 600);
  EXPECT_TRUE(a->syncNow());
  EXPECT_EQ(a->sync.lastRoundTrips(), 2);
  EXPECT_EQ(a->records.pendingCount(), 0);
  EXPECT_EQ(a->session.lastSeq(), 600);
  EXPECT_EQ(count(*a->database, "seq IS NOT NULL"), 600);
  EXPECT_EQ(a->sync.status().state, SyncState::synced);
}

TEST_F(DeviceSyncTest, RoundTripsPerPassAreBoundedAndTheNextPassGoesOn) {
  auto a = signedUp("a", QStringLiteral("bounded"));
  a->database->transaction([&] {
    for (int i = 0; i < 1200; ++i) a->addPortfolio("P" + std::to_string(i));
  });
  a->sync.setMaxRoundTrips(2);
  EXPECT_TRUE(a->syncNow());
  EXPECT_EQ(a->sync.lastRoundTrips(), 2);
  EXPECT_EQ(a->records.pendingCount(), 200);
  EXPECT_EQ(a->sync.status().state, SyncState::pending);
  EXPECT_EQ(a->sync.status().pending, 200);
  EXPECT_TRUE(a->syncNow());
  EXPECT_EQ(a->records.pendingCount(), 0);
}

TEST_F(DeviceSyncTest, ServerRestoredFromAnEarlierCopyIsRepairedWithinOnePass) {
  auto a = signedUp("a", QStringLiteral("restore"));
  auto b = device("b");
  logIn(*b, QStringLiteral("restore"));
  for (int i = 0; i < 3; ++i) a->addPortfolio("early" + std::to_string(i));
  ASSERT_TRUE(a->syncNow());

  // The operator's backup: the data folder as it is now.
  const fs::path data = fs::path(server->storeArgs().at(1));
  const fs::path backup = dir.path() / "backup";
  server->stop();
  fs::copy(data, backup, fs::copy_options::recursive);
  server->start();

  // Life goes on: both devices add records and sync them.
  for (int i = 0; i < 4; ++i) a->addPortfolio("late-a" + std::to_string(i));
  ASSERT_TRUE(a->syncNow());
  for (int i = 0; i < 2; ++i) b->addPortfolio("late-b" + std::to_string(i));
  ASSERT_TRUE(b->syncNow());
  ASSERT_EQ(b->session.lastSeq(), 9);

  // The server's disk is replaced by the backup: it has forgotten six records.
  server->stop();
  fs::remove_all(data);
  fs::copy(backup, data, fs::copy_options::recursive);
  server->start();

  // Device a is ahead of the server: the server asks for repair; a sends its records again.
  EXPECT_TRUE(a->syncNow());
  // Device b's position now names records the server holds differently: it repairs too.
  EXPECT_TRUE(b->syncNow());
  EXPECT_TRUE(a->syncNow());
  EXPECT_EQ(a->records.state().toJson(), b->records.state().toJson());
  EXPECT_EQ(a->records.state().portfolios().size(), 9U);  // nothing either device made is lost
  EXPECT_EQ(a->records.pendingCount(), 0);
  EXPECT_EQ(b->records.pendingCount(), 0);
  EXPECT_EQ(a->session.lastHash(), b->session.lastHash());
  EXPECT_EQ(a->session.lastSeq(), 9);
}

TEST_F(DeviceSyncTest, DamagedLocalChainIsRebuiltWithinTheSamePass) {
  auto a = signedUp("a", QStringLiteral("diverge"));
  a->addPortfolio("one");
  ASSERT_TRUE(a->syncNow());
  // The local copy of the chain is damaged: same seq, another hash. The server answers "repair" and
  // the device rebuilds its copy in the same round trip, keeping the record it sent meanwhile.
  a->session.savePosition(a->session.lastSeq(), std::string(64, 'a'));
  a->addPortfolio("two");
  EXPECT_TRUE(a->syncNow());
  EXPECT_EQ(a->sync.status().state, SyncState::synced);
  EXPECT_EQ(a->session.lastSeq(), 2);
  EXPECT_EQ(a->records.pendingCount(), 0);
  EXPECT_EQ(a->records.state().portfolios().size(), 2U);
  EXPECT_EQ(count(*a->database, "1"), 2);
}

TEST_F(DeviceSyncTest, TwoCallsTogetherShareOnePass) {
  auto a = signedUp("a", QStringLiteral("joiner"));
  a->addPortfolio("x");
  auto first = a->sync.syncNow();
  EXPECT_TRUE(a->sync.passInFlight());
  auto second = a->sync.syncNow();
  EXPECT_TRUE(get(std::move(first)));
  EXPECT_TRUE(get(std::move(second)));
  EXPECT_EQ(a->session.lastSeq(), 1);
  EXPECT_FALSE(a->sync.passInFlight());
}

TEST_F(DeviceSyncTest, RefusedRecordsAreCountedAndNeverSentAgain) {
  auto a = signedUp("a", QStringLiteral("refused"));
  // A record another installation claimed to make for the server's own writer: refused.
  const auto now = a->clock.instant();
  const Rec forged = portfolioCreate(newId(now), "forged").toRec(newId(now), "server-alerts", now);
  const std::string body = forged.toJson().dump();
  SQLite::Statement insert(
      a->database->db(),
      "INSERT INTO records (record_id, kind, entity_id, device_id, client_time, body) VALUES (?,?,?,?,?,?)");
  insert.bind(1, forged.recordId);
  insert.bind(2, forged.kind);
  insert.bind(3, forged.entityId);
  insert.bind(4, forged.deviceId);
  insert.bind(5, forged.clientTime);
  insert.bind(6, body);
  insert.exec();
  a->addPortfolio("fine");
  EXPECT_TRUE(a->syncNow());
  EXPECT_EQ(a->sync.status().state, SyncState::refused);
  EXPECT_EQ(a->sync.status().refused, 1);
  const auto refused = a->sync.refused();
  ASSERT_EQ(refused.size(), 1U);
  EXPECT_EQ(refused[0].first, forged.recordId);
  EXPECT_NE(refused[0].second.find("reserved"), std::string::npos);
  EXPECT_TRUE(a->records.outbox().empty());
}

// An unsent row that cannot be read joins the refused records; the other records still reach the
// server, and every later pass goes on as before.
TEST_F(DeviceSyncTest, ADamagedUnsentRowIsReportedAndStopsNoPass) {
  auto a = signedUp("a", QStringLiteral("damaged"));
  a->addPortfolio("before");
  const std::string damaged = a->addPortfolio("damaged");
  a->addPortfolio("after");
  SQLite::Statement update(a->database->db(), "UPDATE records SET body = '{\"kind\": ' WHERE entity_id = ?");
  update.bind(1, damaged);
  ASSERT_EQ(update.exec(), 1);

  EXPECT_TRUE(a->syncNow());
  EXPECT_EQ(a->sync.status().state, SyncState::refused);
  EXPECT_EQ(a->sync.status().refused, 1);
  EXPECT_EQ(a->sync.status().pending, 0);
  const auto refused = a->sync.refused();
  ASSERT_EQ(refused.size(), 1U);
  EXPECT_NE(refused[0].second.find("could not be read on this device"), std::string::npos)
      << refused[0].second;
  a->addPortfolio("later");
  EXPECT_TRUE(a->syncNow());
  EXPECT_EQ(a->sync.status().refused, 1);

  auto b = device("b");
  logIn(*b, QStringLiteral("damaged"));
  EXPECT_EQ(b->records.state().portfolios().size(), 3U);
}

// A downloaded record the device could read two ways (a repeated key) is refused with its page
// before anything of the page is stored, even when the chain and the head agree with it.
TEST(SyncAnswerCheck, ARecordRepeatingAKeyIsRefusedBeforeAnythingIsStored) {
  TempDir dir;
  Responder responder;
  Device d(dir.file("d.sqlite"), responder.base());
  get(d.session.signIn(1, QStringLiteral("token"), QStringLiteral("someone")));
  const auto now = d.clock.instant();
  const std::string valid =
      portfolioCreate(newId(now), "Seen").toRec(newId(now), "other-device", now).toJson().dump();
  const std::string body = R"({"payload":{"name":""},)" + valid.substr(1);
  const Json answer = {{"accepted", Json::object()},
                       {"records", Json::array({Json{{"seq", 1}, {"body", body}}})},
                       {"more", false},
                       {"head_seq", 1},
                       {"head_hash", nextHash(zeroHash, 1, body)}};
  responder.set(raw(200, answer.dump()));
  const auto outcome = run(d.sync.syncNow());
  try {
    outcome.rethrow();
    ADD_FAILURE() << "the page was taken";
  } catch (const MalformedAnswer& e) {
    EXPECT_NE(std::string(e.what()).find("record 1: the key \"payload\" appears more than once"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(count(*d.database, "1"), 0);
  EXPECT_EQ(d.session.lastSeq(), 0);
  get(d.session.signOut());
}

TEST_F(DeviceSyncTest, SignedOutPassesPublishSignedOut) {
  auto d = device("solo");
  d->addPortfolio("local");
  EXPECT_FALSE(d->syncNow());
  EXPECT_EQ(d->sync.status().state, SyncState::signedOut);
  EXPECT_EQ(d->sync.status().pending, 0);
}

TEST_F(DeviceSyncTest, UnreachableServerIsPublishedWithTheOutageKeptAcrossFailuresAndRestarts) {
  auto a = signedUp("a", QStringLiteral("outage"));
  const auto contact = a->session.lastContact();
  ASSERT_TRUE(contact.has_value());
  a->addPortfolio("offline");
  server->stop();
  QSignalSpy published(&a->sync, &SyncService::statusChanged);
  EXPECT_FALSE(a->syncNow());
  EXPECT_EQ(published.count(), 1);
  EXPECT_EQ(a->sync.status().state, SyncState::unreachable);
  EXPECT_EQ(a->sync.status().pending, 1);
  EXPECT_EQ(a->sync.failures(), 1);
  const auto since = a->sync.status().unreachableSince;
  ASSERT_TRUE(since.has_value());
  EXPECT_EQ(a->sync.status().lastContact, contact);
  EXPECT_FALSE(a->syncNow());
  EXPECT_EQ(a->sync.failures(), 2);
  EXPECT_EQ(a->sync.status().unreachableSince, since);  // the first failure of the outage

  // A restart shows the outage at once.
  const QString service = a->store.service();
  a.reset();
  Device again(dbPath("a"), base(), service);
  EXPECT_EQ(again.sync.status().state, SyncState::unreachable);
  EXPECT_EQ(again.sync.status().unreachableSince, since);

  server->start();
  EXPECT_TRUE(again.syncNow());
  EXPECT_EQ(again.sync.status().state, SyncState::synced);
  EXPECT_FALSE(again.sync.status().unreachableSince.has_value());
  EXPECT_EQ(again.sync.failures(), 0);
}

TEST_F(DeviceSyncTest, ExpiredSessionAsksToLogInAgainAndKeepsTheSession) {
  auto a = signedUp("a", QStringLiteral("expired"));
  a->addPortfolio("waiting");
  ASSERT_EQ(server->admin({"force-password-change", "expired"}), 0);  // ends every session
  EXPECT_FALSE(a->syncNow());
  EXPECT_EQ(a->sync.status().state, SyncState::loginNeeded);
  EXPECT_EQ(a->sync.status().pending, 1);
  EXPECT_EQ(a->sync.failures(), 0);
  EXPECT_TRUE(a->session.signedIn());
}

TEST_F(DeviceSyncTest, SessionUnusedForAMonthOnTheServersClockAsksToLogInAgain) {
  auto a = signedUp("a", QStringLiteral("idle"));
  a->addPortfolio("synced");
  ASSERT_TRUE(a->syncNow());
  a->addPortfolio("written while away");
  server->moveClock(std::chrono::hours(24 * 31));
  EXPECT_FALSE(a->syncNow());
  EXPECT_EQ(a->sync.status().state, SyncState::loginNeeded);
  EXPECT_EQ(a->sync.status().pending, 1);
  EXPECT_TRUE(a->session.signedIn());
  // An expired session is no ban: the start-up probe leaves the program open.
  get(a->ban.check());
  EXPECT_FALSE(a->ban.locked());
  // Logging in again sends what waited.
  logIn(*a, QStringLiteral("idle"));
  EXPECT_EQ(a->sync.status().state, SyncState::synced);
  EXPECT_EQ(a->sync.status().pending, 0);
  EXPECT_EQ(a->records.state().portfolios().size(), 2U);
}

TEST_F(DeviceSyncTest, BanReachesTheCallbackWithTheServersReasonAndSurvivesARestartWhileUnreachable) {
  auto a = signedUp("a", QStringLiteral("banned"));
  ASSERT_EQ(
      server->admin({"ban-device", a->identity.banId().toStdString(), "--reason", "Abuse of the service"}),
      0);
  const SyncStatus before = a->sync.status();
  EXPECT_FALSE(a->syncNow());
  ASSERT_TRUE(a->ban.banReason().has_value());
  EXPECT_EQ(*a->ban.banReason(), QStringLiteral("Abuse of the service"));
  EXPECT_EQ(a->sync.status(), before);  // the status is left as it was

  // Restart while the server is down: still locked.
  const QString service = a->store.service();
  const std::string bannedId = a->identity.banId().toStdString();
  a.reset();
  server->stop();
  {
    Device again(dbPath("a"), base(), service);
    get(again.ban.check());
    ASSERT_TRUE(again.ban.locked());
    EXPECT_EQ(*again.ban.banReason(), QStringLiteral("Abuse of the service"));
  }
  // Lifted at the first start-up whose probes get through without a ban.
  server->start();
  ASSERT_EQ(server->admin({"unban-device", bannedId}), 0);
  Device later(dbPath("a"), base(), service);
  EXPECT_TRUE(later.ban.locked());
  get(later.ban.check());
  EXPECT_FALSE(later.ban.locked());
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::testing
