// vantory-cli account and sync against a real vantory-server on loopback, run as a person or a
// scheduled job would: inside a private bus with an unlocked keyring (see with-keyring), password on
// standard input.

#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "cli_runner.h"
#include "server_process.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// Each test gets its own scratch folder from CliTest and a fresh server with a SQLite backend. A
// "device" is a database file named after it in that folder, so several devices can share one
// server within a test.
class AccountCliTest : public CliTest {
 protected:
  // CliTest::SetUp runs first so that dir_ exists. The server is started before any test body
  // runs, so url() always has a port to report.
  void SetUp() override {
    CliTest::SetUp();
    server = std::make_unique<testing::ServerProcess>(VANTORY_SERVER_PATH, testing::Backend::sqlite);
    server->start();
  }
  // The server is stopped before CliTest::TearDown removes the scratch folder, which is the
  // reverse of the order SetUp used.
  void TearDown() override {
    server.reset();
    CliTest::TearDown();
  }

  // Builds a loopback address from the port the running server reports. The program refuses
  // addresses that are not loopback, as PasswordsAndAddressesAreChecked expects.
  std::string url() const { return "http://127.0.0.1:" + std::to_string(server->port()); }
  // Maps a device name to its database option, single-quoted for the shell. For example, "a"
  // becomes --db '<dir>/a.sqlite'.
  std::string db(const std::string& name) const {
    return "--db '" + (dir_ / (name + ".sqlite")).string() + "'";
  }
  // on() passes --server explicitly. onStored() leaves it out, so the program must fall back to
  // the address an earlier signup or login stored in that database.
  CliRun on(const std::string& device, const std::string& args, const std::string& stdinText = "") {
    return run(args + " " + db(device) + " --server " + url(), stdinText);
  }
  CliRun onStored(const std::string& device, const std::string& args, const std::string& stdinText = "") {
    return run(args + " " + db(device), stdinText);
  }
  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a void function. If the
  // command printed no JSON, parse throws and the test fails there.
  nlohmann::json state(const std::string& device) {
    const CliRun r = onStored(device, "state --json");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return nlohmann::json::parse(r.out);
  }
  // Goes through `add` without --server, so the portfolio lands only in the local ledger. After a
  // signup it counts as one pending change until the next sync.
  void addPortfolio(const std::string& device, const std::string& id, const std::string& name) {
    const CliRun r = onStored(device, "add portfolio.create " + id + " '{\"name\":\"" + name + "\"}'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // Runs `statement` on the device's database, as another program (or an older version) would.
  void sql(const std::string& device, const std::string& statement) {
    sqlite3* handle = nullptr;
    // sqlite3_open creates the file if it is missing. The handle is closed even when the statement
    // fails, because EXPECT does not leave the function.
    ASSERT_EQ(sqlite3_open((dir_ / (device + ".sqlite")).c_str(), &handle), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(handle, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << statement;
    sqlite3_close(handle);
  }
  // Returns the value of the first row for `key` in prefs, or an empty optional when there is no
  // such row. The key is bound as a parameter, so it needs no quoting.
  std::optional<std::string> pref(const std::string& device, const std::string& key) {
    sqlite3* handle = nullptr;
    EXPECT_EQ(sqlite3_open((dir_ / (device + ".sqlite")).c_str(), &handle), SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(handle, "SELECT value FROM prefs WHERE key = ?", -1, &select, nullptr);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the key text.
    sqlite3_bind_text(select, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    std::optional<std::string> value;
    if (sqlite3_step(select) == SQLITE_ROW)
      value = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
    sqlite3_finalize(select);
    sqlite3_close(handle);
    return value;
  }

  std::unique_ptr<testing::ServerProcess> server;
};

// The signup with --server stores the address, so every later onStored run reaches the same
// server. "Pending 1" counts only the second portfolio, because the first was pushed by the
// signup's own sync.
TEST_F(AccountCliTest, SignUpSyncAndASecondDevicePullsTheLedger) {
  addPortfolio("a", "0190a1b2-0000-7000-8000-000000000101", "Main");
  CliRun r = on("a", "account signup alice --email alice@example.org", "a long password\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Signed up as alice on " + url()), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("✓ Synced"), std::string::npos) << r.out;

  addPortfolio("a", "0190a1b2-0000-7000-8000-000000000102", "Second");
  r = onStored("a", "account status");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("alice"), std::string::npos);
  EXPECT_NE(r.out.find(url()), std::string::npos) << "the given address was stored:\n" << r.out;
  EXPECT_NE(r.out.find("Pending       1"), std::string::npos) << r.out;

  r = onStored("a", "sync");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "✓ Synced\n");

  r = on("b", "account login alice", "a long password\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Device b never added anything itself, so equal state shows that login pulled the whole ledger
  // from the server.
  EXPECT_EQ(state("b"), state("a"));
  EXPECT_EQ(state("b")["portfolios"].size(), 2U);
}

// The status line speaks the language the program speaks on this database: the stored choice,
// else the system's.
TEST_F(AccountCliTest, TheSyncLineFollowsTheProgramsLanguage) {
  // The signup leaves a stored account and server address, which every sync below relies on.
  ASSERT_EQ(on("a", "account signup dora", "password-dora\n").exitCode, 0);
  // Each case sets the stored locale row and the environment words, then gives the exact line sync
  // must print. An empty string stores a row with an empty value, while nullptr stores no row at
  // all. Both of those cases expect the line that matches the system language, and a de_DE system
  // expects the English line.
  const struct {
    const char* stored;  // nullptr: no choice stored
    const char* system;
    const char* line;
  } cases[] = {
      {"sv", "LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8", "✓ Synkat\n"},
      {"en", "LANG=sv_SE.UTF-8 LC_ALL=sv_SE.UTF-8", "✓ Synced\n"},
      {"", "LANG=sv_SE.UTF-8 LC_ALL=sv_SE.UTF-8", "✓ Synkat\n"},
      {nullptr, "LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8", "✓ Synced\n"},
  };
  for (const auto& c : cases) {
    // The row is deleted first so each case starts with no stored choice before its own insert.
    sql("a", "DELETE FROM prefs WHERE key = 'locale'");
    if (c.stored != nullptr) sql("a", std::string("INSERT INTO prefs VALUES ('locale', '") + c.stored + "')");
    // Calls run() directly because only run() takes the environment words. With no --server given,
    // the stored address is used.
    const CliRun r = run("sync " + db("a"), "", c.system);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.line) << (c.stored != nullptr ? c.stored : "(none)") << " " << c.system;
  }
  // A count takes the language's plural form.
  sql("a", "INSERT OR REPLACE INTO prefs VALUES ('locale', 'sv')");
  // Exactly one pending change reaches the failing sync, so the Swedish singular form "1 ändring
  // väntar" is what gets checked. Stopping the server makes the sync exit 1 with the offline line.
  addPortfolio("a", "0190a1b2-0000-7000-8000-000000000111", "Ett");
  server->stop();
  const CliRun r = onStored("a", "sync");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("Offline sedan "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(": 1 ändring väntar · senast nådd "), std::string::npos) << r.out;
}

// Device x only creates bob's account on the server. Device a then holds alice's synced ledger and
// logs out. Logging in as bob is refused, naming alice and --replace, and leaves the ledger and
// the signed-out state alone. With --replace, the local ledger becomes bob's, which is empty.
TEST_F(AccountCliTest, AccountSwitchNeedsReplace) {
  ASSERT_EQ(on("x", "account signup bob", "password-bob\n").exitCode, 0);
  ASSERT_EQ(on("a", "account signup alice", "password-alice\n").exitCode, 0);
  addPortfolio("a", "0190a1b2-0000-7000-8000-000000000101", "AliceMain");
  ASSERT_EQ(onStored("a", "sync").exitCode, 0);
  ASSERT_EQ(onStored("a", "account logout").exitCode, 0);

  CliRun r = onStored("a", "account login bob", "password-bob\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("\"alice\""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--replace"), std::string::npos) << r.err;
  EXPECT_EQ(state("a")["portfolios"].size(), 1U);
  EXPECT_NE(onStored("a", "account status").out.find("signed out"), std::string::npos);

  r = onStored("a", "account login bob --replace", "password-bob\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(state("a")["portfolios"].size(), 0U);
}

// Usage errors (a password given as an argument, a non-loopback server) exit 2. Failures at run
// time (wrong credentials, not signed in) exit 1.
TEST_F(AccountCliTest, PasswordsAndAddressesAreChecked) {
  CliRun r = on("a", "account login alice --password secret");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("never taken from the command line"), std::string::npos) << r.err;
  r = on("a", "account login nobody", "wrong password\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("wrong user name or password"), std::string::npos) << r.err;
  // run() is called with an explicit non-loopback --server, so the refusal comes from the address
  // rule.
  r = run("account status " + db("a") + " --server http://example.org");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("loopback"), std::string::npos) << r.err;
  // Device a never signed in successfully above, so there is no account to sync with.
  r = onStored("a", "sync");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("not signed in"), std::string::npos) << r.err;
}

// The offline report goes to standard output while the exit code is 1. `logout --erase` still
// succeeds with the server down and drops the local portfolio.
TEST_F(AccountCliTest, SyncWhileTheServerIsDownSaysSoAndFails) {
  ASSERT_EQ(on("a", "account signup carol", "password-carol\n").exitCode, 0);
  addPortfolio("a", "0190a1b2-0000-7000-8000-000000000101", "Offline");
  server->stop();
  CliRun r = onStored("a", "sync");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("Offline since "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(": 1 change waiting · last reached "), std::string::npos) << r.out;
  r = onStored("a", "account logout --erase");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(state("a")["portfolios"].size(), 0U);
}

// With neither --server nor VANTORY_SERVER_URL, signup goes to the built-in address and fails. The
// second command sets the variable for the program alone and reads the password from a file. The
// later sync without --server succeeding shows the address was stored.
TEST_F(AccountCliTest, ServerAddressFromTheEnvironment) {
  const CliRun r = run("account signup dave " + db("a"), "password-dave\n");
  EXPECT_NE(r.exitCode, 0);  // the built-in address is not this test's server
  const std::string cmd = "VANTORY_SERVER_URL=" + url() + " '" + VANTORY_CLI_PATH + "' account signup erin " +
                          db("e") + " < '" + write("pw", "password-erin\n").string() + "' > /dev/null 2>&1";
  // std::system returns a raw wait status, which is 0 only for a normal exit with code 0.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(onStored("e", "sync").exitCode, 0);
}

// "Log out and erase" leaves a first run: the preferences a first run sets go with the records.
TEST_F(AccountCliTest, LogOutAndEraseLeavesAFirstRun) {
  // A signed-in device with one portfolio, plus three first-run preferences and a theme. After the
  // erase, the three keys must be gone and the theme must survive, which shows the erase removes
  // only that set of preferences.
  ASSERT_EQ(on("a", "account signup lena", "password-lena\n").exitCode, 0);
  addPortfolio("a", "0190a1b2-0000-7000-8000-000000000101", "Mine");
  sql("a",
      "INSERT INTO prefs VALUES ('welcomed', 'true'), "
      "('selected_portfolio', '0190a1b2-0000-7000-8000-000000000101'), ('last_broker', 'Avanza'), "
      "('theme', 'dark')");
  const CliRun r = onStored("a", "account logout --erase");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* key : {"welcomed", "selected_portfolio", "last_broker"})
    EXPECT_FALSE(pref("a", key)) << key;
  EXPECT_EQ(pref("a", "theme"), "dark");
  EXPECT_EQ(state("a")["portfolios"].size(), 0U);
}

// A stored address that breaks the rules is refused by name and never used; status shows why.
TEST_F(AccountCliTest, AStoredAddressThatBreaksTheRulesIsRefused) {
  // The signup stored server_url. Overwriting it with a non-loopback address makes sync exit 2 and
  // name the preference, while status still exits 0 and gives the reason.
  ASSERT_EQ(on("a", "account signup omar", "password-omar\n").exitCode, 0);
  sql("a", "UPDATE prefs SET value = 'http://sync.example.org' WHERE key = 'server_url'");
  CliRun r = onStored("a", "sync");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("the stored server address (server_url)"), std::string::npos) << r.err;
  r = onStored("a", "account status");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("(refused, see below)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("loopback"), std::string::npos) << r.out;
  // A good address given again replaces it.
  EXPECT_EQ(on("a", "sync").exitCode, 0);
}

// Logging out while the keyring does not answer: signed out here, but the token may still be in the
// keyring, and that is said, with a failing exit. The next run with the keyring removes it.
TEST_F(AccountCliTest, ATokenLeftInTheKeyringIsReported) {
  // Pointing DBUS_SESSION_BUS_ADDRESS at a socket that does not exist cuts off the keyring for
  // this one run only. Logout must exit 1 with the keyring message, yet status afterwards reports
  // signed out.
  ASSERT_EQ(on("a", "account signup pia", "password-pia\n").exitCode, 0);
  const CliRun r =
      run("account logout " + db("a"), "", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/vantory-no-bus");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("could not be removed from the system keyring"), std::string::npos) << r.err;
  // The device was signed in, so this logout must not print the message meant for a device that is
  // already signed out.
  EXPECT_EQ(r.out.find("Not signed in"), std::string::npos) << r.out;
  EXPECT_NE(onStored("a", "account status").out.find("signed out"), std::string::npos);
}

// The program's background entry point: one pass without a window, exit 0 or 1.
TEST_F(AccountCliTest, BackgroundSyncOfTheProgram) {
#ifndef VANTORY_APP_PATH
  // The test is skipped when VANTORY_APP_PATH was not defined at compile time.
  GTEST_SKIP() << "the desktop program is not part of this build";
#else
  // Signed out: nothing to do, and nothing wrong.
  addPortfolio("a", "0190a1b2-0000-7000-8000-000000000100", "Local");
  // VANTORY_DB names the database for the desktop program. Its output is discarded, so only the
  // exit status, extracted with WEXITSTATUS, is checked.
  const std::string signedOut = "VANTORY_DB='" + (dir_ / "a.sqlite").string() + "' '" + VANTORY_APP_PATH +
                                "' --background-sync > /dev/null 2>&1";
  EXPECT_EQ(WEXITSTATUS(std::system(signedOut.c_str())), 0);
  ASSERT_EQ(on("a", "account signup gina", "password-gina\n").exitCode, 0);
  addPortfolio("a", "0190a1b2-0000-7000-8000-000000000101", "Background");
  // This local string hides the member run() for the rest of the block, so the commands below go
  // through std::system.
  const std::string run = "VANTORY_DB='" + (dir_ / "a.sqlite").string() + "' '" + VANTORY_APP_PATH +
                          "' --background-sync > /dev/null 2>&1";
  EXPECT_EQ(WEXITSTATUS(std::system(run.c_str())), 0);
  // "Pending 0" after the pass shows the background sync pushed the portfolio added after signup.
  EXPECT_NE(onStored("a", "account status").out.find("Pending       0"), std::string::npos);
  server->stop();
  addPortfolio("a", "0190a1b2-0000-7000-8000-000000000102", "Offline");
  // With the server stopped and one new change waiting, the background pass must exit 1.
  EXPECT_EQ(WEXITSTATUS(std::system(run.c_str())), 1);
#endif
}

// Without a Secret Service on the bus: signing in fails with the reason, and nothing is stored.
TEST_F(AccountCliTest, NoKeyringNoSignIn) {
  // Standard output and standard error are sent to files in the scratch folder, and the error file
  // is read back with slurp. A status of signed out afterwards shows signup stored nothing.
  const std::string cmd = "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/vantory-no-bus '" +
                          std::string(VANTORY_CLI_PATH) + "' account signup frank " + db("f") + " --server " +
                          url() + " < '" + write("pw", "password-frank\n").string() + "' > '" +
                          (dir_ / "o").string() + "' 2> '" + (dir_ / "e").string() + "'";
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string err = slurp(dir_ / "e");
  EXPECT_NE(err.find("No secure storage for the session token"), std::string::npos) << err;
  EXPECT_NE(onStored("f", "account status").out.find("signed out"), std::string::npos);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
