// The rail's update button and its dialog as real widgets, downloading from the project's own HTTP
// server on loopback; the system's installer is stood in for.

#include "ui/desktop/update_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "data/services/update_check.h"
#include "data/services/updater.h"
#include "l10n/language.h"
#include "platform/update_installer.h"
#include "tests/data/updates/feed_server.h"
#include "tests/data/updates/recording_installer.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"
#include "ui/core/kit/button.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using testing::FeedServer;
using testing::RecordingInstaller;

// Receives what the dialog asks the system browser to open.
class BrowserStandIn : public QObject {
  Q_OBJECT

 public:
  // Registers this object for both web schemes, so QDesktopServices::openUrl calls the open slot,
  // looked up by name through Qt's meta-object system, and records the URL.
  BrowserStandIn() {
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
  }
  // Unsets both handlers, so a later openUrl never reaches a destroyed object.
  ~BrowserStandIn() override {
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  }
  std::vector<QUrl> opened;

 public Q_SLOTS:
  // Must be a slot, since setUrlHandler calls it by name; this needs the moc include at the end of
  // the file.
  void open(const QUrl& url) { opened.push_back(url); }
};

// A coroutine that completes at once with the given manifest, which is the task shape
// UpdateCheck's fetch callback returns.
QCoro::Task<Json> give(Json manifest) {
  co_return manifest;
}

// A 40000-byte package whose digest and size the manifest announces.
const std::string kPackage(40000, 'p');

// Lower-case hex SHA-256 of the bytes, the form the manifest's sha256 field carries.
std::string sha256Of(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

class UpdateButtonTest : public ::testing::Test {
 protected:
  // Members are constructed in declaration order, so temp, http and installer exist before updater
  // receives them. The exit callback only counts calls, so the process keeps running.
  UpdateButtonTest()
      : updater(http, QString::fromStdString(temp.path().string()), installer, [this] { ++exits; }) {}

  void offer(Json manifest) {
    // A fresh check, running at a lower version than the manifest's, is run to completion before
    // offer returns.
    check = std::make_unique<UpdateCheck>([manifest] { return give(manifest); }, QStringLiteral("0.9.11"));
    testing::get(check->check());
  }
  void offerPackage(const std::string& notes = "") {
    // The download points at the loopback server's file, with kPackage's digest and size. The
    // served bytes are set separately, so they can differ from what is announced.
    Json manifest = {{"version", "0.9.12"},
                     {"url", server.fileUrl("v.deb").toStdString()},
                     {"sha256", sha256Of(kPackage)},
                     {"size", kPackage.size()}};
    if (!notes.empty()) manifest["notes"] = notes;
    offer(manifest);
  }
  static void waitForState(UpdateDialog& dialog, UpdateDialog::State state) {
    QSignalSpy changed(&dialog, &UpdateDialog::stateChanged);
    while (dialog.state() != state) ASSERT_TRUE(changed.wait(10000));
  }
  template <class T>
  static T* child(const QWidget& parent, const char* name) {
    return parent.findChild<T*>(QString::fromLatin1(name));
  }
  static bool shown(const QWidget& parent, const char* name) {
    auto* widget = child<QWidget>(parent, name);
    // A missing widget counts as not shown.
    return widget != nullptr && widget->isVisible();
  }

  testing::TempDir temp;
  FeedServer server;
  QNetworkAccessManager http;
  RecordingInstaller installer;
  int exits = 0;
  Updater updater;
  std::unique_ptr<UpdateCheck> check;
};

TEST_F(UpdateButtonTest, ShownOnlyWhileAnOfferExists) {
  Json manifest = Json::object();
  // The lambda captures manifest by reference, so each check sees its current value.
  UpdateCheck changing([&manifest] { return give(manifest); }, QStringLiteral("0.9.11"));
  QWidget rail;
  auto* button = new UpdateButton(&changing, &updater, &rail);
  rail.show();
  EXPECT_FALSE(button->isVisible());

  manifest = {{"version", "0.9.12"},
              {"url", "https://vantory.app/dl/vantory_0.9.12_amd64.deb"},
              {"sha256", std::string(64, 'e')},
              {"size", 10}};
  testing::get(changing.check());
  EXPECT_TRUE(button->isVisible());
  EXPECT_EQ(button->toolTip(), QStringLiteral("Vantory 0.9.12 is available"));

  // A later check without a valid manifest withdraws it.
  manifest["size"] = 0;
  // A size of zero makes the manifest invalid, so this check withdraws the offer and hides the
  // button.
  testing::get(changing.check());
  EXPECT_FALSE(button->isVisible());
}

TEST_F(UpdateButtonTest, TheDialogShowsTheNotesOnlyWhenThereAreSome) {
  server.setFile("v.deb", kPackage);
  offerPackage("Faster sync.\nA new chart.");
  QWidget window;
  auto* button = new UpdateButton(check.get(), &updater, &window);
  window.show();
  QTest::mouseClick(button, Qt::LeftButton);
  // The click creates the dialog, and dialog() returns it.
  UpdateDialog* dialog = button->dialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Vantory 0.9.12 is available"));
  EXPECT_EQ(child<QLabel>(*dialog, "updateNotesHeading")->text(), QStringLiteral("What's new"));
  EXPECT_TRUE(shown(*dialog, "updateNotes"));
  EXPECT_EQ(child<QLabel>(*dialog, "updateNotes")->text(), QStringLiteral("Faster sync.\nA new chart."));
  EXPECT_EQ(child<PcButton>(*dialog, "updateNow")->text(), QStringLiteral("Update now"));
  EXPECT_TRUE(shown(*dialog, "updateLater"));
  EXPECT_FALSE(shown(*dialog, "updateBrowser"));
  EXPECT_FALSE(shown(*dialog, "updateFailure"));
  EXPECT_FALSE(shown(*dialog, "updateProgress"));

  QTest::mouseClick(child<PcButton>(*dialog, "updateLater"), Qt::LeftButton);
  // The Later button hides the dialog.
  EXPECT_FALSE(dialog->isVisible());

  offerPackage();
  // A second offer without notes, shown in a new dialog, hides both the notes and their heading.
  UpdateDialog plain(check.get(), &updater);
  plain.show();
  EXPECT_FALSE(shown(plain, "updateNotesHeading"));
  EXPECT_FALSE(shown(plain, "updateNotes"));
}

TEST_F(UpdateButtonTest, AWrongDigestFailsThenTryAgainInstalls) {
  // The server first hands out a file that does not match the announced digest.
  std::string tampered = kPackage;
  // One changed byte keeps the size but fails the SHA-256 comparison.
  tampered[100] = 'X';
  server.setFile("v.deb", tampered);
  offerPackage();
  BrowserStandIn browser;
  UpdateDialog dialog(check.get(), &updater);
  dialog.show();

  QTest::mouseClick(child<PcButton>(dialog, "updateNow"), Qt::LeftButton);
  EXPECT_EQ(dialog.state(), UpdateDialog::State::downloading);
  EXPECT_TRUE(shown(dialog, "updateDownloading"));
  EXPECT_EQ(child<QLabel>(dialog, "updateDownloading")->text(), QStringLiteral("Downloading the update…"));
  EXPECT_TRUE(shown(dialog, "updateProgress"));
  EXPECT_FALSE(shown(dialog, "updateNow")) << "no buttons while downloading";
  EXPECT_FALSE(shown(dialog, "updateLater"));
  // Rejecting the dialog while it downloads is ignored.
  dialog.reject();
  EXPECT_TRUE(dialog.isVisible()) << "the download is not left half-way";

  waitForState(dialog, UpdateDialog::State::failed);
  EXPECT_TRUE(shown(dialog, "updateFailure"));
  EXPECT_EQ(child<QLabel>(dialog, "updateFailure")->text(),
            QStringLiteral("The download failed. Try again, or download it in the browser."));
  EXPECT_EQ(child<PcButton>(dialog, "updateNow")->text(), QStringLiteral("Try again"));
  EXPECT_TRUE(shown(dialog, "updateLater"));
  ASSERT_TRUE(shown(dialog, "updateBrowser"));
  EXPECT_EQ(child<PcButton>(dialog, "updateBrowser")->text(), QStringLiteral("Download in browser"));
  // The failed package is not left in the updater's folder, and nothing is handed to the
  // installer.
  EXPECT_FALSE(QFile::exists(QDir(updater.folder()).filePath(QStringLiteral("vantory_0.9.12_amd64.deb"))));
  EXPECT_TRUE(installer.started.empty());

  QTest::mouseClick(child<PcButton>(dialog, "updateBrowser"), Qt::LeftButton);
  ASSERT_EQ(browser.opened.size(), 1U);
  // The browser receives the manifest's package URL.
  EXPECT_EQ(browser.opened[0], QUrl(server.fileUrl("v.deb")));

  // The server now has the right file: "Try again" clears the failure and installs.
  server.setFile("v.deb", kPackage);
  QSignalSpy changed(&dialog, &UpdateDialog::stateChanged);
  QTest::mouseClick(child<PcButton>(dialog, "updateNow"), Qt::LeftButton);
  // Try again hides the failure text and the browser button at once, before the download ends.
  EXPECT_FALSE(shown(dialog, "updateFailure"));
  EXPECT_FALSE(shown(dialog, "updateBrowser"));
  // Polls the event loop for up to ten seconds until the exit callback has run once.
  QTRY_COMPARE_WITH_TIMEOUT(exits, 1, 10000);
  EXPECT_EQ(installer.started.size(), 1U);
  EXPECT_EQ(dialog.progress(), 1.0);
  EXPECT_EQ(child<QProgressBar>(dialog, "updateProgress")->value(),
            child<QProgressBar>(dialog, "updateProgress")->maximum());
  // The state stays at downloading, because after installing, the exit callback is what ends a
  // real run.
  EXPECT_EQ(dialog.state(), UpdateDialog::State::downloading) << "a successful run ends the program instead";
}

TEST_F(UpdateButtonTest, WithoutAnUpdaterTheDialogShowsTheFailure) {
  offerPackage();
  // With no updater the download cannot start, so the dialog goes straight to failed.
  UpdateDialog dialog(check.get(), nullptr);
  dialog.show();
  QTest::mouseClick(child<PcButton>(dialog, "updateNow"), Qt::LeftButton);
  waitForState(dialog, UpdateDialog::State::failed);
  EXPECT_TRUE(shown(dialog, "updateFailure"));
  EXPECT_TRUE(shown(dialog, "updateBrowser"));
}

TEST_F(UpdateButtonTest, SpeaksSwedishWhenTheLanguageSwitches) {
  offerPackage("Snabbare synk.");
  QWidget window;
  auto* button = new UpdateButton(check.get(), nullptr, &window);
  window.show();
  UpdateDialog dialog(check.get(), nullptr);
  dialog.show();
  // Language is a process-wide singleton, and processEvents delivers the change to the open
  // widgets.
  Language::instance().setPreference(QStringLiteral("sv"));
  QApplication::processEvents();
  EXPECT_EQ(button->toolTip(), QStringLiteral("Vantory 0.9.12 finns tillgänglig"));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Vantory 0.9.12 finns tillgänglig"));
  EXPECT_EQ(child<QLabel>(dialog, "updateNotesHeading")->text(), QStringLiteral("Nyheter"));
  EXPECT_EQ(child<PcButton>(dialog, "updateNow")->text(), QStringLiteral("Uppdatera nu"));
  EXPECT_EQ(child<PcButton>(dialog, "updateLater")->text(), QStringLiteral("Senare"));
  QTest::mouseClick(child<PcButton>(dialog, "updateNow"), Qt::LeftButton);
  waitForState(dialog, UpdateDialog::State::failed);
  EXPECT_EQ(child<QLabel>(dialog, "updateFailure")->text(),
            QStringLiteral("Nedladdningen misslyckades. Försök igen, eller ladda ner den i webbläsaren."));
  EXPECT_EQ(child<PcButton>(dialog, "updateNow")->text(), QStringLiteral("Försök igen"));
  EXPECT_EQ(child<PcButton>(dialog, "updateBrowser")->text(), QStringLiteral("Ladda ner i webbläsaren"));
  // Switched back to English so the remaining tests in this binary see English texts.
  Language::instance().setPreference(QStringLiteral("en"));
  QApplication::processEvents();
  EXPECT_EQ(child<PcButton>(dialog, "updateNow")->text(), QStringLiteral("Try again"));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory

int main(int argc, char* argv[]) {
  ::testing::InitGoogleTest(&argc, argv);
  // Uses the offscreen platform unless one is already set, so the tests need no display. Flags for
  // Google Test are taken from argv before QApplication sees it.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication must exist before any test creates a widget.
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

#include "update_button_test.moc"
