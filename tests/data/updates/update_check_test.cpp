/*
 * Checks the update feed logic by its expected outcomes: a version comparison against the running
 * version, the rule for which download addresses are allowed, and UpdateCheck. UpdateCheck fetches
 * a manifest through the callable that updateFeedFetcher builds and holds an offer only for a
 * well-formed manifest naming a newer version. The fixture wires a local FeedServer, one
 * QNetworkAccessManager and one UpdateCheck pinned to running version 0.9.11. Each test sets the
 * server's manifest first, then drives check() to completion through testing::get, so every
 * assertion reads the state left by one finished check. Signal spies count changed emissions to
 * pin down when an offer counts as new, and the last test sets and clears the environment override
 * for the feed address.
 */
#include "data/services/update_check.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <cstdlib>
#include <string>

#include "data/services/endpoints.h"
#include "feed_server.h"
#include "tests/support/run_task.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::FeedServer;

// Sixty-four lower-case hex characters, the form a SHA-256 digest must take in a manifest; later
// cases vary its case, length and characters to probe the digest rule.
const std::string kDigest = std::string(64, 'a');

TEST(IsNewerVersion, ComparesNumericPartsAgainstTheRunningVersion) {
  struct Case {
    const char* version;
    bool newer;
  };
  const Case cases[] = {
      {"0.9.12", true},     {"0.10", true},    {"0.9.11.1", true},  {"1", true},
      {"0.9.11-rc", false}, {"0.9.11", false}, {"0.9.11.0", false}, {"0.9.10", false},
      {"0.9", false},       {"", false},       {"abc", false},      {"0.9.12beta", true},
  };
  for (const Case& c : cases) {
    // Streaming c.version labels the failing row in the gtest output, since the loop itself gives
    // no case name.
    EXPECT_EQ(isNewerVersion(QString::fromLatin1(c.version), QStringLiteral("0.9.11")), c.newer) << c.version;
  }
  // A part is read up to its first non-digit, so a pre-release of a later version is newer.
  EXPECT_TRUE(isNewerVersion(QStringLiteral("0.9.12-rc1"), QStringLiteral("0.9.11")));
  // Parts too long for a number do not wrap around into small ones.
  EXPECT_TRUE(isNewerVersion(QStringLiteral("0.99999999999999999999999"), QStringLiteral("0.9")));
}

TEST(AllowedUpdateUrl, HttpsAnywherePlainHttpOnlyOnLoopback) {
  struct Case {
    const char* address;
    bool allowed;
  };
  const Case cases[] = {
      {"https://vantory.app/dl/vantory_1.0_amd64.deb", true},
      {"http://127.0.0.1:8080/x.deb", true},
      {"http://localhost/x.deb", true},
      {"http://vantory.app/x.deb", false},
      {"http://10.0.0.1/x.deb", false},
      {"http://127.0.0.2/x.deb", false},
      {"ftp://vantory.app/x.deb", false},
      {"file:///tmp/x.deb", false},
      {"https:///x.deb", false},
      {"not an address", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(allowedUpdateUrl(QString::fromLatin1(c.address)), c.allowed) << c.address;
  }
}

class UpdateCheckTest : public ::testing::Test {
 protected:
  // check is built from http and from server's base address, so both must be declared before
  // check. Members initialise in declaration order, and moving check above them would hand the
  // fetcher objects that are not yet constructed.
  UpdateCheckTest() : check(updateFeedFetcher(http, feedUrl()), QStringLiteral("0.9.11")) {}

  QUrl feedUrl() const { return QUrl(server.base() + QLatin1String(endpoints::kUpdateFeedPath)); }

  // Splices raw JSON fragments, so callers pass text already quoted and numbers bare. That lets a
  // case put a number where text belongs or text where a number belongs. extra goes in just before
  // the closing brace and must start with a comma, e.g. manifest("\"0.9.12\"", url, digest,
  // "1234") gives {"version":"0.9.12","url":...,"sha256":...,"size":1234}.
  std::string manifest(const std::string& version, const std::string& url, const std::string& sha256,
                       const std::string& size, const std::string& extra = "") const {
    return R"({"version":)" + version + R"(,"url":)" + url + R"(,"sha256":)" + sha256 + R"(,"size":)" + size +
           extra + "}";
  }
  // Adds quotes without escaping, so it is only fit for text that holds no quote or backslash.
  std::string quoted(const std::string& text) const { return "\"" + text + "\""; }
  std::string localUrl() const { return quoted(server.fileUrl("vantory_0.9.12_amd64.deb").toStdString()); }

  // Blocks until the fixture's check has finished, so the next line sees its final offer.
  void runCheck() { testing::get(check.check()); }

  FeedServer server;
  QNetworkAccessManager http;
  UpdateCheck check;
};

TEST_F(UpdateCheckTest, AcceptsOnlyAWellFormedManifestForANewerVersion) {
  struct Case {
    const char* name;
    std::string body;
    bool offered;
  };
  const std::string digest = quoted(kDigest);
  const std::string url = localUrl();
  // A case passes only with a 64-character lower-case hex digest, a positive whole JSON number as
  // size, an allowed address and a version given as text that is newer than 0.9.11. An https
  // address on a remote host is accepted, while plain http to a public host is not.
  const Case cases[] = {
      {"well formed", manifest(R"("0.9.12")", url, digest, "1234"), true},
      {"https elsewhere", manifest(R"("0.9.12")", R"("https://cdn.example.com/v.deb")", digest, "1"), true},
      {"upper-case digest", manifest(R"("0.9.12")", url, quoted(std::string(64, 'A')), "1234"), false},
      {"digest one short", manifest(R"("0.9.12")", url, quoted(std::string(63, 'a')), "1234"), false},
      {"digest not hex", manifest(R"("0.9.12")", url, quoted(std::string(64, 'g')), "1234"), false},
      {"size 0", manifest(R"("0.9.12")", url, digest, "0"), false},
      {"size negative", manifest(R"("0.9.12")", url, digest, "-5"), false},
      {"size fractional", manifest(R"("0.9.12")", url, digest, "12.5"), false},
      {"size as text", manifest(R"("0.9.12")", url, digest, R"("1234")"), false},
      {"http on a public host", manifest(R"("0.9.12")", R"("http://vantory.app/v.deb")", digest, "1234"),
       false},
      {"the running version", manifest(R"("0.9.11")", url, digest, "1234"), false},
      {"an older version", manifest(R"("0.9.3")", url, digest, "1234"), false},
      {"a pre-release of the running version", manifest(R"("0.9.11-rc2")", url, digest, "1234"), false},
      {"version as a number", manifest("1", url, digest, "1234"), false},
      {"no url", R"({"version":"0.9.12","sha256":)" + digest + R"(,"size":5})", false},
      {"an array", "[1,2]", false},
      {"not JSON", "<html>", false},
  };
  for (const Case& c : cases) {
    // A fresh UpdateCheck per row keeps an offer from an earlier row from leaking into the next;
    // the fixture's own check stays untouched here.
    UpdateCheck fresh(updateFeedFetcher(http, feedUrl()), QStringLiteral("0.9.11"));
    server.setManifestJson(c.body);
    testing::get(fresh.check());
    EXPECT_EQ(fresh.hasOffer(), c.offered) << c.name;
  }
}

TEST_F(UpdateCheckTest, AnOfferCarriesTheManifestAndEmptyNotesWhenItHasNone) {
  server.setManifestJson(manifest(R"("0.9.12")", localUrl(), quoted(kDigest), "1234"));
  runCheck();
  ASSERT_TRUE(check.hasOffer());
  EXPECT_EQ(*check.version(), QStringLiteral("0.9.12"));
  EXPECT_EQ(*check.url(), server.fileUrl("vantory_0.9.12_amd64.deb"));
  EXPECT_EQ(*check.sha256(), QString::fromStdString(kDigest));
  EXPECT_EQ(*check.size(), 1234);
  EXPECT_TRUE(check.notes().isEmpty());

  // A newer version replaces the held offer, so size and notes now come from this manifest, with
  // extra adding the notes field.
  server.setManifestJson(
      manifest(R"("0.9.13")", localUrl(), quoted(kDigest), "99", R"(,"notes":"Faster sync")"));
  runCheck();
  EXPECT_EQ(*check.version(), QStringLiteral("0.9.13"));
  EXPECT_EQ(*check.size(), 99);
  EXPECT_EQ(check.notes(), QStringLiteral("Faster sync"));
}

TEST_F(UpdateCheckTest, NotifiesOnlyWhenTheOfferChanges) {
  QSignalSpy changed(&check, &UpdateCheck::changed);
  // No manifest and no offer: nothing changes.
  runCheck();
  // With no manifest set the check holds no offer before or after, so there is nothing to
  // announce.
  EXPECT_EQ(changed.count(), 0);

  server.setManifestJson(manifest(R"("0.9.12")", localUrl(), quoted(kDigest), "1234"));
  runCheck();
  runCheck();
  EXPECT_EQ(changed.count(), 1) << "the same version and address twice notify once";

  // The same version and address with other details is still the same offer.
  server.setManifestJson(manifest(R"("0.9.12")", localUrl(), quoted(std::string(64, 'b')), "77"));
  // Only a different version or address counts as a new offer. Here the digest and size differ,
  // yet the held offer keeps its first details: size stays 1234.
  runCheck();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(*check.size(), 1234);

  // Another address for the same version replaces it.
  server.setManifestJson(
      manifest(R"("0.9.12")", quoted(server.fileUrl("mirror.deb").toStdString()), quoted(kDigest), "1234"));
  runCheck();
  EXPECT_EQ(changed.count(), 2);

  // A later invalid manifest, or a failed fetch, withdraws the offer.
  server.setManifestJson(manifest(R"("0.9.12")", localUrl(), quoted(std::string(64, 'A')), "1234"));
  // The upper-case digest makes this manifest invalid, so the offer is dropped and every field
  // reads empty, which is a change and emits once more.
  runCheck();
  EXPECT_EQ(changed.count(), 3);
  EXPECT_FALSE(check.hasOffer());
  EXPECT_FALSE(check.url().has_value());
  EXPECT_FALSE(check.size().has_value());

  server.setManifestJson(manifest(R"("0.9.12")", localUrl(), quoted(kDigest), "1234"));
  runCheck();
  EXPECT_EQ(changed.count(), 4);
  // A server error on the feed withdraws the re-offered 0.9.12, giving the fifth emission.
  server.setManifest(net::Response::error(500, "internal", "down"));
  runCheck();
  EXPECT_EQ(changed.count(), 5);
  EXPECT_FALSE(check.hasOffer());
}

TEST_F(UpdateCheckTest, TheFeedFailsWithItsStatus) {
  server.setManifest(net::Response::error(404, "not_found", "none"));
  // Calls the fetcher directly rather than through UpdateCheck. testing::run keeps the error in
  // the outcome instead of throwing, and the ASSERT guarantees the rethrow below throws, so the
  // catch runs.
  const auto outcome = testing::run(updateFeedFetcher(http, feedUrl())());
  ASSERT_TRUE(outcome.error);
  try {
    outcome.rethrow();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "update feed 404");
  }
  // An unreachable feed fails too, and the check stays quiet about it.
  UpdateCheck nowhere(updateFeedFetcher(http, QUrl(QStringLiteral("http://127.0.0.1:1/latest.json"))),
                      QStringLiteral("0.9.11"));
  // Port 1 on loopback refuses the connection; the check still completes and simply ends with no
  // offer.
  testing::get(nowhere.check());
  EXPECT_FALSE(nowhere.hasOffer());
}

TEST_F(UpdateCheckTest, StartChecksAtOnceAndKeepsOneSixHourTimer) {
  server.setManifestJson(manifest(R"("0.9.12")", localUrl(), quoted(kDigest), "1234"));
  QSignalSpy changed(&check, &UpdateCheck::changed);
  check.start();
  // start() is expected to check at once, so changed arrives without waiting for the timer; the
  // wait gives up after ten seconds.
  ASSERT_TRUE(changed.wait(10000));
  EXPECT_TRUE(check.hasOffer());
  EXPECT_TRUE(check.timerRunning());
  EXPECT_EQ(UpdateCheck::kInterval, std::chrono::seconds(6 * 3600));
  // Keeps the timer's address so the second start can be shown to reuse this very object rather
  // than make another.
  const QTimer* timer = check.findChild<QTimer*>();
  // A second start checks at once again (a newer version is offered, so the wait ends with that
  // check and nothing is left in flight) and keeps the timer it has.
  server.setManifestJson(manifest(R"("0.9.13")", localUrl(), quoted(kDigest), "1234"));
  check.start();
  ASSERT_TRUE(changed.wait(10000));
  EXPECT_EQ(check.version(), std::optional<QString>(QStringLiteral("0.9.13")));
  EXPECT_EQ(check.findChild<QTimer*>(), timer) << "a second start keeps the timer it has";
  // dispose() stops the timer, so no check runs after the object is done with.
  check.dispose();
  EXPECT_FALSE(check.timerRunning());
}

TEST(UpdateFeedUrl, NamesThePlatformAndTakesAnOverrideOnlyWhenSafe) {
  ::unsetenv(endpoints::kUpdateBaseVariable);
  // With the variable unset the default https base is used, with the feed path appended.
  EXPECT_EQ(endpoints::updateFeedUrl().toString(),
            QStringLiteral("https://vantory.app/dl/vantory/linux/latest.json"));
  ::setenv(endpoints::kUpdateBaseVariable, "http://127.0.0.1:4321/", 1);
  EXPECT_EQ(endpoints::updateFeedUrl().toString(),
            QStringLiteral("http://127.0.0.1:4321/dl/vantory/linux/latest.json"));
  ::setenv(endpoints::kUpdateBaseVariable, "https://mirror.example.org/base", 1);
  // An https override keeps its own path, and the feed path is appended after it.
  EXPECT_EQ(endpoints::updateFeedUrl().toString(),
            QStringLiteral("https://mirror.example.org/base/dl/vantory/linux/latest.json"));
  ::setenv(endpoints::kUpdateBaseVariable, "http://mirror.example.org", 1);
  // A plain http override on a public host is rejected with EndpointError. setenv changes the
  // environment of the whole process, which is why the variable is cleared afterwards, before
  // other tests read it.
  EXPECT_THROW(endpoints::updateFeedUrl(), endpoints::EndpointError);
  ::unsetenv(endpoints::kUpdateBaseVariable);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
