// The account switch, log-out, deletion and the session's secure storage, against the real server
// and the private keyring the test runs under.

#include <QFile>

#include "net/http_client.h"
#include "sync_fixture.h"

namespace vantory::testing {
namespace {

std::int64_t rows(Device& d, const std::string& where) {
  return d.database->db().execAndGet("SELECT COUNT(*) FROM records WHERE " + where).getInt64();
}

TEST_F(DeviceSyncTest, AccountSwitchIsRefusedWithoutConfirmationAndDropsOnlyTheOldSyncedRecords) {
  auto bobs = signedUp("bob", QStringLiteral("bob"));
  auto d = signedUp("d", QStringLiteral("alice"));
  d->addPortfolio("alice-1");
  d->addPortfolio("alice-2");
  ASSERT_TRUE(d->syncNow());
  get(d->account.logOut());
  EXPECT_FALSE(d->session.signedIn());
  d->addPortfolio("made while signed out");

  // Without confirmation: refused, naming the previous user; nothing changes.
  auto refused = run(d->account.logIn(QStringLiteral("bob"), QStringLiteral("password-bob"), false));
  ASSERT_TRUE(refused.error);
  try {
    refused.rethrow();
  } catch (const AccountSwitchNeeded& e) {
    EXPECT_EQ(e.lastUsername(), QStringLiteral("alice"));
  }
  EXPECT_FALSE(d->session.signedIn());
  EXPECT_EQ(rows(*d, "1"), 3);

  // Confirmed: alice's synced records leave; the unsynced one goes to bob.
  logIn(*d, QStringLiteral("bob"), true);
  EXPECT_TRUE(d->session.signedIn());
  EXPECT_EQ(d->session.username(), QStringLiteral("bob"));
  EXPECT_EQ(rows(*d, "1"), 1);
  EXPECT_EQ(d->records.pendingCount(), 0);
  ASSERT_TRUE(bobs->syncNow());
  ASSERT_EQ(bobs->records.state().portfolios().size(), 1U);
  EXPECT_EQ(bobs->records.state().toJson(), d->records.state().toJson());

  // Alice's records are still on the server.
  auto other = device("alice-again");
  logIn(*other, QStringLiteral("alice"));
  EXPECT_EQ(other->records.state().portfolios().size(), 2U);
}

TEST_F(DeviceSyncTest, SameAccountOrOnlyLocalRecordsAskNothing) {
  auto d = signedUp("d", QStringLiteral("carol"));
  d->addPortfolio("synced");
  ASSERT_TRUE(d->syncNow());
  get(d->account.logOut());
  logIn(*d, QStringLiteral("carol"));
  EXPECT_EQ(rows(*d, "1"), 1);

  auto fresh = device("fresh");
  fresh->addPortfolio("never synced");
  logIn(*fresh, QStringLiteral("carol"));
  EXPECT_EQ(fresh->records.state().portfolios().size(), 2U);
  EXPECT_EQ(fresh->records.pendingCount(), 0);
}

TEST_F(DeviceSyncTest, SignUpWhileHoldingAnotherAccountFailsBeforeContactingTheServer) {
  auto d = signedUp("d", QStringLiteral("dave"));
  d->addPortfolio("synced");
  ASSERT_TRUE(d->syncNow());
  get(d->account.logOut());
  server->stop();
  auto outcome =
      run(d->account.signUp(QStringLiteral("newname"), QStringLiteral("password-x"), QString(), false));
  EXPECT_THROW(outcome.rethrow(), AccountSwitchNeeded);
  server->start();
  get(d->account.signUp(QStringLiteral("newname"), QStringLiteral("password-x"), QStringLiteral("  "), true));
  EXPECT_EQ(rows(*d, "1"), 0);
  EXPECT_EQ(d->session.lastUsername(), QStringLiteral("newname"));
}

TEST_F(DeviceSyncTest, LogOutWhileUnreachableStillSignsOutLocally) {
  auto d = signedUp("d", QStringLiteral("erin"));
  server->stop();
  get(d->account.logOut());
  EXPECT_FALSE(d->session.signedIn());
  EXPECT_EQ(d->session.lastUsername(), QStringLiteral("erin"));
  EXPECT_EQ(d->session.lastSeq(), 0);
}

TEST_F(DeviceSyncTest, DeletedAccountLeavesTheRecordsLocalAndNoLastAccount) {
  auto d = signedUp("d", QStringLiteral("frank"));
  d->addPortfolio("mine");
  ASSERT_TRUE(d->syncNow());
  get(d->account.deleteAccount(QStringLiteral("password-frank")));
  EXPECT_FALSE(d->session.signedIn());
  EXPECT_FALSE(d->session.lastAccountId().has_value());
  EXPECT_EQ(rows(*d, "seq IS NULL"), 1);
  EXPECT_EQ(d->records.state().portfolios().size(), 1U);
  // And another account may be used at once.
  auto other = signedUp("o", QStringLiteral("grace"));
  logIn(*d, QStringLiteral("grace"));
  ASSERT_TRUE(other->syncNow());
  EXPECT_EQ(other->records.state().portfolios().size(), 1U);
}

TEST_F(DeviceSyncTest, BannedOperationLocksBeforeTheCallerSeesIt) {
  auto d = signedUp("d", QStringLiteral("heidi"));
  ASSERT_EQ(server->admin({"ban-device", d->identity.banId().toStdString(), "--reason", "Chargeback"}), 0);
  auto outcome = run(d->account.me());
  EXPECT_THROW(outcome.rethrow(), Banned);
  ASSERT_TRUE(d->ban.locked());
  EXPECT_EQ(*d->ban.banReason(), QStringLiteral("Chargeback"));
}

TEST_F(DeviceSyncTest, MeListsThisDevice) {
  auto d = signedUp("d", QStringLiteral("ivan"));
  const Me me = get(d->account.me());
  EXPECT_EQ(me.username, QStringLiteral("ivan"));
  ASSERT_EQ(me.devices.size(), 1U);
  EXPECT_TRUE(me.devices[0].thisDevice);
  EXPECT_EQ(me.devices[0].deviceName, QStringLiteral("test host"));
  EXPECT_TRUE(me.devices[0].lastSeenAt.isValid());
}

TEST_F(DeviceSyncTest, TheTokenLivesInTheKeyringOnly) {
  auto d = signedUp("d", QStringLiteral("judy"));
  const QString token = *d->session.token();
  ASSERT_FALSE(token.isEmpty());
  const QString service = d->store.service();
  const std::int64_t account = *d->session.accountId();
  d.reset();
  // Nowhere in the database file (nor its write-ahead log).
  for (const std::string suffix : {"", "-wal"}) {
    QFile file(QString::fromStdString(dbPath("d") + suffix));
    if (!file.open(QIODevice::ReadOnly)) continue;
    EXPECT_FALSE(file.readAll().contains(token.toUtf8())) << suffix;
  }
  // A restart reads it back from the keyring.
  Device again(dbPath("d"), base(), service);
  EXPECT_TRUE(again.session.signedIn());
  EXPECT_EQ(again.session.token(), token);
  EXPECT_EQ(again.session.accountId(), account);
  get(again.account.logOut());
  KeychainSecureStore store(service);
  EXPECT_FALSE(get(store.read(QStringLiteral("session_token"))).has_value());
}

TEST_F(DeviceSyncTest, ServerAddressIsStoredWithoutSpacesAndTrailingSlashes) {
  auto d = device("d");
  d->session.setServerUrl(QStringLiteral("  https://sync.example.org///  "));
  EXPECT_EQ(d->session.serverUrl(), QStringLiteral("https://sync.example.org"));
  EXPECT_EQ(d->prefs.get("server_url"), "https://sync.example.org");
}

// Run by a CTest entry of its own with no Secret Service on the bus (VANTORY_EXPECT_NO_KEYRING=1);
// skipped under the keyring.
TEST(NoKeyring, SignInFailsSayingWhyAndLeavesNoToken) {
  if (qEnvironmentVariable("VANTORY_EXPECT_NO_KEYRING") != QStringLiteral("1"))
    GTEST_SKIP() << "runs without a keyring";
  TempDir dir;
  ServerProcess server(VANTORY_SERVER_PATH, Backend::sqlite);
  server.start();
  Device d(dir.file("d.sqlite"), baseOf(server.port()));
  auto outcome =
      run(d.account.signUp(QStringLiteral("nokeyring"), QStringLiteral("password-x"), QString(), false));
  ASSERT_TRUE(outcome.error);
  try {
    outcome.rethrow();
    FAIL() << "signed in without secure storage";
  } catch (const SecureStoreUnavailable& e) {
    EXPECT_NE(std::string(e.what()).find("No secure storage"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(d.session.signedIn());
  EXPECT_FALSE(d.session.accountId().has_value());
  // Nothing was created on the server: the name is still free.
  net::HttpClient http("127.0.0.1", server.port());
  const auto r =
      http.request("POST", "/v1/accounts", {{"X-Device-Id", "probe"}, {"Content-Type", "application/json"}},
                   R"({"username":"nokeyring","password":"password-x"})");
  EXPECT_EQ(r.status, 201) << r.body;
}

}  // namespace
}  // namespace vantory::testing
