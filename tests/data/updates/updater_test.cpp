/*
 * Exercises Updater::run, which takes an UpdateCheck's offer, downloads the named file from a
 * local FeedServer into a folder under a temporary directory, reports progress fractions, checks
 * size and SHA-256, and then starts a RecordingInstaller and calls the exit callback. Offers are
 * built without a feed by giving UpdateCheck a fetcher that returns a prepared manifest. failureOf
 * runs the updater to completion and turns the outcome into a message, so cases compare plain
 * text. Failure cases expect that no file stays behind, no installer starts and the exit callback
 * does not run. The last test builds a real package, publishes it with the project's script and
 * runs the whole loop through the real feed fetcher.
 */
#include "data/services/updater.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/services/endpoints.h"
#include "data/services/update_check.h"
#include "feed_server.h"
#include "platform/update_installer.h"
#include "tests/data/updates/recording_installer.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::FeedServer;
using testing::RecordingInstaller;

// Wraps a prepared manifest in a QCoro task so it fits where UpdateCheck expects a fetcher. The
// parameter is taken by value, so the coroutine frame owns its own copy.
QCoro::Task<Json> give(Json manifest) {
  co_return manifest;
}

// QByteArray::toHex yields lower-case hex, the form the manifest check accepts.
std::string sha256Of(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

// A package-sized body that is not all one byte.
std::string packageBytes(std::size_t size) {
  std::string bytes(size, '\0');
  // Byte i is (i*131+7) mod 251, so i=0 gives 7, i=1 gives 138 and i=2 gives 18. The values vary
  // from byte to byte, so a misplaced or missing chunk changes the digest.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131U + 7U) % 251U);
  return bytes;
}

class UpdaterTest : public ::testing::Test {
 protected:
  // The updater downloads under the temporary directory and counts each exit request in exits.
  // Every member it uses is declared above it, which the declaration-order initialisation of
  // members requires.
  UpdaterTest()
      : updater(http, QString::fromStdString(temp.path().string()), installer, [this] { ++exits; }) {}

  // An offer as the check would hold it after reading this manifest.
  std::unique_ptr<UpdateCheck> offer(const QString& url, const std::string& sha256, std::int64_t size,
                                     const std::string& version = "0.9.12") {
    Json manifest = {{"version", version}, {"url", url.toStdString()}, {"sha256", sha256}, {"size", size}};
    // The lambda copies the manifest and calls give on each fetch, so every check gets a new task
    // over the same data.
    auto check =
        std::make_unique<UpdateCheck>([manifest] { return give(manifest); }, QStringLiteral("0.9.11"));
    // Runs the check before returning, so the caller receives an object that already holds the
    // offer if the manifest passes. UpdateCheck is a QObject and cannot be copied or moved, hence
    // the unique_ptr.
    testing::get(check->check());
    return check;
  }

  std::string failureOf(const UpdateCheck& check) {
    // Records every progress fraction into the shared fractions vector, and testing::run captures
    // any thrown error in the outcome.
    const auto outcome = testing::run(updater.run(check, [this](double f) { fractions.push_back(f); }));
    if (!outcome.error) return "no failure";
    try {
      outcome.rethrow();
    } catch (const UpdateFailed& e) {
      // The what() text of UpdateFailed is expected to be its message prefixed with the type name.
      // Returning the bare message lets cases compare only the message.
      EXPECT_EQ(std::string(e.what()), "UpdateFailed: " + e.message());
      return e.message();
    } catch (const std::exception& e) {
      // Any other exception type becomes a distinct string, so a comparison fails with a readable
      // reason.
      return std::string("not an UpdateFailed: ") + e.what();
    }
    // Reached only if rethrow returns without throwing.
    return "unreachable";
  }

  [[nodiscard]] QString target() const {
    // The local file is named after the offered version, not after the download address, so this
    // path fits any 0.9.12 offer whatever file it is served from.
    return QDir(updater.folder()).filePath(QStringLiteral("vantory_0.9.12_amd64.deb"));
  }

  testing::TempDir temp;
  FeedServer server;
  QNetworkAccessManager http;
  RecordingInstaller installer;
  int exits = 0;
  Updater updater;
  // Never cleared, so it gathers fractions from every run in a test; the refusal test relies on it
  // staying empty.
  std::vector<double> fractions;
};

TEST_F(UpdaterTest, AVerifiedDownloadGoesToTheInstallerAndTheProgramEnds) {
  const std::string bytes = packageBytes(300 * 1024 + 17);
  server.setFile("v.deb", bytes);
  const auto check = offer(server.fileUrl("v.deb"), sha256Of(bytes), static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(failureOf(*check), "no failure");

  ASSERT_EQ(installer.started.size(), 1U);
  EXPECT_EQ(installer.started[0], target());
  // The installer is expected to receive a path inside a fixed subfolder of the temporary
  // directory.
  EXPECT_TRUE(installer.started[0].startsWith(QString::fromStdString(temp.path().string()) +
                                              QStringLiteral("/Vantory-update/")));
  EXPECT_EQ(installer.contents, QByteArray::fromStdString(bytes)) << "the installer gets the whole file";
  EXPECT_EQ(exits, 1);
  // Fractions must start at exactly 0, end at exactly 1 and never go down.
  ASSERT_GE(fractions.size(), 2U);
  EXPECT_EQ(fractions.front(), 0.0);
  EXPECT_EQ(fractions.back(), 1.0);
  for (std::size_t i = 1; i < fractions.size(); ++i) EXPECT_GE(fractions[i], fractions[i - 1]);
}

TEST_F(UpdaterTest, WhatDoesNotMatchFailsAndLeavesNoFile) {
  const std::string bytes = packageBytes(64 * 1024);
  const auto size = static_cast<std::int64_t>(bytes.size());
  server.setFile("exact.deb", bytes);
  // onemore.deb is one byte over the announced size, short.deb is one byte under, and the last two
  // answer with error statuses.
  server.setFile("onemore.deb", bytes + "x");
  server.setFile("short.deb", bytes.substr(0, bytes.size() - 1));
  server.setFile("gone.deb", "", 404);
  server.setFile("broken.deb", "oops", 500);
  struct Case {
    const char* name;
    QString url;
    std::string sha256;
    std::int64_t size;
    std::string failure;
  };
  // The oversized file fails with its own message even though its digest is correct for those
  // bytes, so size is enforced apart from the digest. The short file carries the digest of the
  // full bytes and fails the match.
  const Case cases[] = {
      {"one byte more than announced", server.fileUrl("onemore.deb"), sha256Of(bytes + "x"), size,
       "larger than announced"},
      {"a wrong digest", server.fileUrl("exact.deb"), std::string(64, 'b'), size, "the file does not match"},
      {"one byte short", server.fileUrl("short.deb"), sha256Of(bytes), size, "the file does not match"},
      {"a 404", server.fileUrl("gone.deb"), sha256Of(bytes), size, "the server answered 404"},
      {"a 500", server.fileUrl("broken.deb"), sha256Of(bytes), size, "the server answered 500"},
      {"nobody listening", QStringLiteral("http://127.0.0.1:1/v.deb"), sha256Of(bytes), size,
       "the download stopped"},
  };
  for (const Case& c : cases) {
    // Every case offers version 0.9.12 and so writes to the same target, so checking it after each
    // case shows every failure removes its file.
    const auto check = offer(c.url, c.sha256, c.size);
    ASSERT_TRUE(check->hasOffer()) << c.name;
    EXPECT_EQ(failureOf(*check), c.failure) << c.name;
    EXPECT_FALSE(QFile::exists(target())) << c.name << ": the file is deleted";
  }
  EXPECT_TRUE(installer.started.empty());
  EXPECT_EQ(exits, 0);
}

TEST_F(UpdaterTest, NoOfferOrAnUnsafeOneIsRefusedBeforeAnyDownload) {
  // An empty JSON object fails the manifest check, so the updater has no offer to act on.
  UpdateCheck none([] { return give(Json::object()); }, QStringLiteral("0.9.11"));
  EXPECT_EQ(failureOf(none), "no update offered");
  // A version that would name a file outside the download folder.
  const std::string bytes = "abc";
  server.setFile("v.deb", bytes);
  // The version's first parts read as 1.0, which is newer than 0.9.11, so the check offers it. The
  // updater still refuses it before downloading because the file name would leave the folder, and
  // the empty fractions confirm no download began.
  const auto escaping = offer(server.fileUrl("v.deb"), sha256Of(bytes), 3, "1.0/../../../../evil");
  ASSERT_TRUE(escaping->hasOffer());
  EXPECT_EQ(failureOf(*escaping), "no update offered");
  EXPECT_TRUE(fractions.empty());
  EXPECT_TRUE(installer.started.empty());
}

TEST_F(UpdaterTest, AnInstallerThatCannotStartKeepsTheProgramRunning) {
  const std::string bytes = packageBytes(1000);
  server.setFile("v.deb", bytes);
  // The refusal text is expected to be appended after a fixed prefix in the failure message.
  installer.refusal = QStringLiteral("pkexec is not installed");
  const auto check = offer(server.fileUrl("v.deb"), sha256Of(bytes), 1000);
  EXPECT_EQ(failureOf(*check), "the installer could not be started: pkexec is not installed");
  EXPECT_EQ(exits, 0);
  // Even after a full, verified download the file is removed when the installer cannot start.
  EXPECT_FALSE(QFile::exists(target()));
}

TEST_F(UpdaterTest, AConnectionDroppedMidBodyStopsTheDownload) {
  // The project's server always sends whole bodies; this one announces 4096 bytes, sends 1000 and
  // hangs up.
  QTcpServer dropping;
  // Listens on any free loopback port, which the offer reads back through serverPort.
  ASSERT_TRUE(dropping.listen(QHostAddress::LocalHost));
  QObject::connect(&dropping, &QTcpServer::newConnection, &dropping, [&dropping] {
    QTcpSocket* socket = dropping.nextPendingConnection();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
      // Answers only once a read contains the blank line that ends the request headers.
      if (!socket->readAll().contains("\r\n\r\n")) return;
      // The headers promise 4096 bytes, but only 1000 are sent before the connection closes.
      socket->write(
          "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 4096\r\n\r\n");
      socket->write(QByteArray(1000, 'v'));
      socket->flush();
      socket->disconnectFromHost();
    });
  });
  // The digest can be anything, since the download must fail before a digest check would matter.
  const auto check = offer(QStringLiteral("http://127.0.0.1:%1/v.deb").arg(dropping.serverPort()),
                           std::string(64, 'c'), 4096);
  EXPECT_EQ(failureOf(*check), "the download stopped");
  EXPECT_FALSE(QFile::exists(target()));
  EXPECT_TRUE(installer.started.empty());
  ASSERT_FALSE(fractions.empty());
  // Some progress is reported, but the last fraction stays below 1 because the body never
  // completed.
  EXPECT_LT(fractions.back(), 1.0);
}

// The loop a release goes through: a package, its manifest written by scripts/publish-release,
// both served on loopback, the check offering it, the updater verifying it and handing it over.
TEST_F(UpdaterTest, APublishedPackageIsOfferedDownloadedAndHandedOver) {
  const std::filesystem::path pkg = temp.path() / "pkg";
  // Builds the minimal tree dpkg-deb needs: a DEBIAN folder holding a control file.
  std::filesystem::create_directories(pkg / "DEBIAN");
  {
    QFile control(QString::fromStdString((pkg / "DEBIAN" / "control").string()));
    ASSERT_TRUE(control.open(QIODevice::WriteOnly));
    control.write(
        "Package: vantory\nVersion: 99.1.0\nArchitecture: amd64\nMaintainer: Test <t@example.org>\n"
        "Description: a package for the update loop\n");
  }
  const QString deb = QString::fromStdString((temp.path() / "vantory_99.1.0_amd64.deb").string());
  const QString out = QString::fromStdString((temp.path() / "site").string());
  // Needs dpkg-deb on the path; a non-zero exit code stops the test here.
  ASSERT_EQ(QProcess::execute(QStringLiteral("dpkg-deb"),
                              {QStringLiteral("--build"), QString::fromStdString(pkg.string()), deb}),
            0);
  QProcess publish;
  // The notes hold a quote and a newline, so the assertion further down shows they survive the
  // script's JSON writing and the check's JSON reading.
  publish.start(QStringLiteral(VANTORY_SOURCE_DIR "/scripts/publish-release"),
                {deb, out, QStringLiteral("--base"), server.base(), QStringLiteral("--notes"),
                 QStringLiteral("Faster \"sync\"\nand more")});
  // Waits up to 30 seconds for the script, then prints its standard error on failure.
  ASSERT_TRUE(publish.waitForFinished(30000));
  ASSERT_EQ(publish.exitCode(), 0) << publish.readAllStandardError().toStdString();

  QFile manifest(out + QStringLiteral("/dl/vantory/linux/latest.json"));
  QFile package(out + QStringLiteral("/dl/vantory/linux/vantory_99.1.0_amd64.deb"));
  ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
  ASSERT_TRUE(package.open(QIODevice::ReadOnly));
  const QByteArray bytes = package.readAll();
  server.setManifestJson(manifest.readAll().toStdString());
  // The server answers with the exact manifest and package the script wrote, so the offered
  // address and digest are the script's own.
  server.setFile("vantory_99.1.0_amd64.deb", bytes.toStdString());

  // Uses the real feed fetcher here, unlike the prepared manifests above, with version 99.1.0 well
  // above the running 0.9.11.
  UpdateCheck check(updateFeedFetcher(http, QUrl(server.base() + QLatin1String(endpoints::kUpdateFeedPath))),
                    QStringLiteral("0.9.11"));
  testing::get(check.check());
  ASSERT_TRUE(check.hasOffer());
  EXPECT_EQ(*check.version(), QStringLiteral("99.1.0"));
  EXPECT_EQ(check.notes(), QStringLiteral("Faster \"sync\"\nand more"));
  EXPECT_EQ(*check.size(), bytes.size());

  EXPECT_EQ(failureOf(check), "no failure");
  ASSERT_EQ(installer.started.size(), 1U);
  EXPECT_TRUE(installer.started[0].endsWith(QStringLiteral("/Vantory-update/vantory_99.1.0_amd64.deb")));
  EXPECT_EQ(installer.contents, bytes);
  EXPECT_EQ(exits, 1);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
