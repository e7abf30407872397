// The account switch, log-out, deletion and the session's secure storage, against the real server
// and the private keyring the test runs under.

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>

#include "data/services/endpoints.h"
#include "net/http_client.h"
#include "responder.h"
#include "sync_fixture.h"

namespace vantory::testing {
namespace VANTORY_TEST_FILE_ID {

std::int64_t rows(Device& d, const std::string& where) {
  return d.database->db().execAndGet("SELECT COUNT(*) FROM records WHERE " + where).getInt64();
}

// The keyring the test runs under, refusing to delete while `refuseRemoval` is set.
class StubbornKeyring final : public SecureStore {
 public:
  explicit StubbornKeyring(QString service) : real_(std::move(service)) {}
  QCoro::Task<std::optional<QString>> read(QString key) override { return real_.read(std::move(key)); }
  QCoro::Task<> write(QString key, QString value) override {
    return real_.write(std::move(key), std::move(value));
  }
  QCoro::Task<> remove(QString key) override {
    if (refuseRemoval) throw SecureStoreUnavailable("the keyring refused to delete the entry");
    co_await real_.remove(std::move(key));
  }

  bool refuseRemoval = false;

 private:
  KeychainSecureStore real_;
};

// Takes every connection and never answers. dropAll() ends the held connections and every later one,
// so a client that would wait for ever comes back.
class SilentServer {
 public:
  SilentServer() {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        if (dropped_) socket->abort();
      }
    });
  }
  void dropAll() {
    dropped_ = true;
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>()) socket->abort();
  }
  [[nodiscard]] std::uint16_t port() const { return server_.serverPort(); }
  [[nodiscard]] int connections() const { return connections_; }

 private:
  QTcpServer server_;
  int connections_ = 0;
  bool dropped_ = false;
};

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

// A server that takes the connection and never answers holds up log-out by at most
// ApiClient::kLogOutTimeout per request, however long the client's ordinary time-out: the device is
// signed out and its token gone. (Should log-out wait on the server regardless, the watchdog ends the
// connections after a minute and the test fails instead of hanging.)
TEST_F(DeviceSyncTest, LogOutDoesNotWaitOnAServerThatNeverAnswers) {
  static_assert(ApiClient::kLogOutTimeout <= std::chrono::seconds(5), "a few seconds at most");
  auto d = signedUp("d", QStringLiteral("mia"));
  const QString service = d->store.service();
  SilentServer silent;
  d->session.setServerUrl(baseOf(silent.port()));
  d->api.setTimeout(std::chrono::hours(1));
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&silent] {
    ADD_FAILURE() << "log-out was still waiting on the server after a minute";
    silent.dropAll();
  });
  watchdog.start(std::chrono::minutes(1));
  const LogOutResult result = get(d->account.logOut());
  watchdog.stop();
  EXPECT_TRUE(result.complete()) << result.tokenKept.toStdString();
  EXPECT_GE(silent.connections(), 1);  // it was asked, and said nothing
  EXPECT_FALSE(d->session.signedIn());
  EXPECT_EQ(d->session.lastUsername(), QStringLiteral("mia"));
  KeychainSecureStore store(service);
  EXPECT_FALSE(get(store.read(QStringLiteral("session_token"))).has_value());
}

// A token the keyring will not delete is reported, not passed over; the device signs out all the
// same, and the next start removes the token it finds without an account.
TEST_F(DeviceSyncTest, ATokenTheKeyringKeepsIsReportedAndGoesAtTheNextStart) {
  StubbornKeyring keyring(QStringLiteral("Vantory test ") + QUuid::createUuid().toString());
  NoPushTokens tokens;
  SystemClock clock;
  const auto start = [&] {
    return std::make_unique<TestDevice>(
        dbPath("d"), clock,
        DeviceOptions{.secrets = &keyring,
                      .account = AccountOptions{.identity = testIdentity(),
                                                .defaultServerUrl = QStringLiteral("https://unused.invalid"),
                                                .pushTokens = &tokens},
                      .server = base()});
  };
  auto d = start();
  get(d->account().accountService().signUp(QStringLiteral("nina"), QStringLiteral("password-nina"), QString(),
                                           false));
  ASSERT_TRUE(d->account().session().signedIn());

  keyring.refuseRemoval = true;
  const LogOutResult result = get(d->account().accountService().logOut());
  EXPECT_FALSE(result.complete());
  EXPECT_TRUE(result.tokenKept.contains(QStringLiteral("refused to delete")))
      << result.tokenKept.toStdString();
  EXPECT_FALSE(d->account().session().signedIn());
  EXPECT_TRUE(get(keyring.read(QStringLiteral("session_token"))).has_value());

  keyring.refuseRemoval = false;
  d.reset();
  d = start();
  EXPECT_FALSE(d->account().session().signedIn());
  EXPECT_FALSE(get(keyring.read(QStringLiteral("session_token"))).has_value());
}

// "Log out and erase" leaves what a first run finds: no records, no last account, and none of the
// preferences a first run sets. Other preferences stay.
TEST_F(DeviceSyncTest, LogOutAndEraseLeavesAFirstRun) {
  auto d = signedUp("d", QStringLiteral("lena"));
  const std::string portfolio = d->addPortfolio("mine");
  ASSERT_TRUE(d->syncNow());
  d->prefs.set("welcomed", "true");
  d->prefs.set("selected_portfolio", portfolio);
  d->prefs.set("last_broker", "Avanza");
  d->prefs.set("theme", "dark");
  const QString service = d->store.service();
  const LogOutResult result = get(d->account.logOutAndErase());
  EXPECT_TRUE(result.complete()) << result.tokenKept.toStdString();
  EXPECT_FALSE(d->session.signedIn());
  EXPECT_FALSE(d->session.lastAccountId().has_value());
  EXPECT_EQ(rows(*d, "1"), 0);
  d.reset();
  Device again(dbPath("d"), base(), service);
  for (const char* key : {"welcomed", "selected_portfolio", "last_broker"}) {
    EXPECT_FALSE(again.prefs.get(key).has_value()) << key;
  }
  EXPECT_EQ(again.prefs.get("theme"), "dark");
  EXPECT_TRUE(again.records.state().portfolios().empty());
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

// The session token goes wherever the stored address points, so a stored address obeys the rules a
// typed one does (https, or plain http to a loopback address, no user, query or fragment). Typed,
// a bad one is refused and nothing stored; found stored, it is refused and no request leaves.
TEST(ServerAddress, AnAddressThatBreaksTheRulesIsNeverUsed) {
  TempDir dir;
  Responder responder;
  Device d(dir.file("d.sqlite"), responder.base());
  for (const char* typed : {"http://sync.example.org", "ftp://sync.example.org", "sync.example.org"}) {
    EXPECT_THROW(d.session.setServerUrl(QString::fromLatin1(typed)), endpoints::EndpointError) << typed;
  }
  EXPECT_EQ(d.prefs.get("server_url"), responder.base().toStdString());

  get(d.session.signIn(1, QStringLiteral("tok-secret"), QStringLiteral("someone")));
  const std::string port = std::to_string(QUrl(responder.base()).port());
  for (const std::string& stored :
       {std::string("http://sync.example.org"), "http://user:pw@127.0.0.1:" + port,
        "http://127.0.0.1:" + port + "/?via=1"}) {
    d.prefs.set("server_url", stored);
    EXPECT_THROW((void)d.session.serverUrl(), endpoints::EndpointError) << stored;
    const auto outcome = run(d.api.get(QStringLiteral("/v1/me"), d.session.token()));
    try {
      outcome.rethrow();
      ADD_FAILURE() << stored << " was used";
    } catch (const Unreachable& e) {
      EXPECT_NE(std::string(e.what()).find("server_url"), std::string::npos) << stored << ": " << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << stored << ": " << e.what();
    }
  }
  EXPECT_EQ(responder.count(), 0);
  get(d.session.signOut());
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

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::testing
