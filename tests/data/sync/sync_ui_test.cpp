// The sync status line, its refused-changes dialog, the rail icon and the account gate, as real
// widgets (offscreen) over a device whose sync talks to a loopback responder.

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "domain/chain.h"
#include "l10n/language.h"
#include "responder.h"
#include "sync_fixture.h"
#include "ui/desktop/account_gate.h"
#include "ui/desktop/sync_status_line.h"
#include "ui/features/account/views/gate_screens.h"

namespace vantory::testing {
namespace VANTORY_TEST_FILE_ID {

// Builds a SyncStatus from the given counts and optional times and renders it against a fixed noon
// on the same day as the test's times, so the text never depends on the wall clock; the language
// is whatever preference is current at the call.
QString line(SyncState state, std::int64_t pending, std::int64_t refused, std::optional<QDateTime> since = {},
             std::optional<QDateTime> last = {}) {
  SyncStatus s;
  s.state = state;
  s.pending = pending;
  s.refused = refused;
  s.unreachableSince = since;
  s.lastContact = last;
  const QDateTime now(QDate(2026, 12, 15), QTime(12, 0));
  return SyncStatusLine::text(s, now, Language::currentName());
}

// The language preference is global state, so the test sets English explicitly first and restores
// it at the end for the tests that follow in the same process.
TEST(SyncStatusLineText, EveryStateInBothLanguages) {
  const QDateTime today(QDate(2026, 12, 15), QTime(9, 5));
  const QDateTime earlier(QDate(2026, 12, 14), QTime(18, 30));
  Language::instance().setPreference(QStringLiteral("en"));
  // A signed-out status renders as an empty string.
  EXPECT_EQ(line(SyncState::signedOut, 0, 0), QString());
  EXPECT_EQ(line(SyncState::synced, 0, 0), QStringLiteral("✓ Synced"));
  // One pending change takes the singular form and any other count the plural.
  EXPECT_EQ(line(SyncState::pending, 1, 0), QStringLiteral("1 change waiting to sync"));
  EXPECT_EQ(line(SyncState::pending, 3, 0), QStringLiteral("3 changes waiting to sync"));
  // Unreachable with pending changes and no last contact gives only the offline-since time and the
  // count; a last contact adds the "last reached" part.
  EXPECT_EQ(line(SyncState::unreachable, 2, 0, today),
            QStringLiteral("Offline since 09:05: 2 changes waiting"));
  EXPECT_EQ(line(SyncState::unreachable, 1, 0, today, today),
            QStringLiteral("Offline since 09:05: 1 change waiting · last reached 09:05"));
  // With nothing pending the text switches to the "retrying" form; the previous day's contact is
  // checked only by prefix and by containing 18:30, leaving the day part of its format free.
  EXPECT_TRUE(line(SyncState::unreachable, 0, 0, today, earlier)
                  .startsWith(QStringLiteral("Server unreachable since 09:05, retrying · last reached ")));
  EXPECT_TRUE(line(SyncState::unreachable, 0, 0, today, earlier).contains(QStringLiteral("18:30")));
  EXPECT_EQ(line(SyncState::loginNeeded, 4, 0), QStringLiteral("Log in again to resume syncing"));
  EXPECT_EQ(line(SyncState::refused, 0, 1), QStringLiteral("1 change refused by the server"));
  EXPECT_EQ(line(SyncState::refused, 0, 2), QStringLiteral("2 changes refused by the server"));

  // The same states in Swedish, read through the same line() helper once the preference changes.
  Language::instance().setPreference(QStringLiteral("sv"));
  EXPECT_EQ(line(SyncState::synced, 0, 0), QStringLiteral("✓ Synkat"));
  EXPECT_EQ(line(SyncState::pending, 1, 0), QStringLiteral("1 ändring väntar på synk"));
  EXPECT_EQ(line(SyncState::pending, 5, 0), QStringLiteral("5 ändringar väntar på synk"));
  EXPECT_EQ(line(SyncState::unreachable, 0, 0, today),
            QStringLiteral("Servern nås inte sedan 09:05, försöker igen"));
  EXPECT_EQ(line(SyncState::unreachable, 2, 0, today, today),
            QStringLiteral("Offline sedan 09:05: 2 ändringar väntar · senast nådd 09:05"));
  EXPECT_EQ(line(SyncState::loginNeeded, 0, 0), QStringLiteral("Logga in igen för att fortsätta synka"));
  EXPECT_EQ(line(SyncState::refused, 0, 1), QStringLiteral("1 ändring nekades av servern"));
  Language::instance().setPreference(QStringLiteral("en"));
}

// Each test gets its own database in a temporary folder and a loopback Responder, with the device
// signed in for the whole test and signed out on teardown.
class SyncWidgetsTest : public ::testing::Test {
 protected:
  // The device's initializer uses dir and responder, which works only because they are declared
  // before device and so are constructed first.
  SyncWidgetsTest() : device(dir.file("d.sqlite"), responder.base()) {
    Language::instance().setPreference(QStringLiteral("en"));
    get(device.session.signIn(7, QStringLiteral("token"), QStringLiteral("someone")));
  }
  ~SyncWidgetsTest() override { get(device.session.signOut()); }

  // One pass whose answer refuses the device's one pending record.
  void refuseOne(const std::string& reason) {
    // Appends one pending record and makes the responder reject exactly that id, with no records
    // and a zero head, so the next pass ends in the refused state.
    const std::string id =
        device.records.append(portfolioCreate(newId(device.clock.instant()), "x")).recordId;
    responder.set(raw(200, Json{{"accepted", Json::object()},
                                {"rejected", Json{{id, reason}}},
                                {"records", Json::array()},
                                {"more", false},
                                {"head_seq", 0},
                                {"head_hash", std::string(zeroHash)}}
                               .dump()));
    // ASSERT_TRUE inside a void helper returns only from the helper on failure, not from the
    // calling test.
    ASSERT_TRUE(device.syncNow());
  }

  TempDir dir;
  Responder responder;
  Device device;
};

TEST_F(SyncWidgetsTest, LineAndRailIconFollowTheStatusAndOpenTheRefusedChanges) {
  QWidget window;
  auto* statusLine = new SyncStatusLine(&device.sync, &window);
  auto* icon = new SyncRailIcon(&device.sync, &window);
  window.show();
  // Before any pass the status is signed-out, so both widgets start hidden.
  EXPECT_FALSE(statusLine->isVisible());  // signed-out status before the first pass
  EXPECT_FALSE(icon->isVisible());

  refuseOne("the record is too large");
  EXPECT_EQ(device.sync.status().state, SyncState::refused);
  EXPECT_TRUE(statusLine->isVisible());
  EXPECT_EQ(statusLine->currentText(), QStringLiteral("1 change refused by the server"));
  EXPECT_EQ(icon->toolTip(), QStringLiteral("1 change refused by the server"));

  // In the refused state a click on the line opens a RefusedChangesDialog as a child of the
  // window.
  QTest::mouseClick(statusLine, Qt::LeftButton);
  auto dialogs = window.findChildren<RefusedChangesDialog*>();
  ASSERT_EQ(dialogs.size(), 1);
  EXPECT_EQ(dialogs[0]->windowTitle(), QStringLiteral("Refused by the server"));
  const auto reasons = dialogs[0]->findChildren<QLabel*>(QStringLiteral("refusedReason"));
  ASSERT_EQ(reasons.size(), 1);
  EXPECT_EQ(reasons[0]->text(), QStringLiteral("• the record is too large"));
  dialogs[0]->accept();
  // Delivers queued deferred deletions, so a dialog scheduled with deleteLater no longer counts
  // among the window's children when the icon is clicked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  icon->click();
  EXPECT_EQ(window.findChildren<RefusedChangesDialog*>().size(), 1);

  // Outside the refused state a click opens nothing.
  responder.set(raw(503, ""));
  EXPECT_FALSE(device.syncNow());
  EXPECT_TRUE(statusLine->currentText().startsWith(QStringLiteral("Server unreachable since ")));
  EXPECT_EQ(icon->toolTip(), statusLine->currentText());
  // The count is taken first because the dialog opened by the icon may still be a child; the click
  // must not raise it.
  const auto before = window.findChildren<RefusedChangesDialog*>().size();
  QTest::mouseClick(statusLine, Qt::LeftButton);
  EXPECT_EQ(window.findChildren<RefusedChangesDialog*>().size(), before);
}

TEST_F(SyncWidgetsTest, GateBlocksOnABanThenOnAPasswordChange) {
  QWidget root;
  root.resize(800, 600);
  auto* page = new QLabel(QStringLiteral("page"), &root);
  page->resize(800, 600);
  // The gate watches the session, sync, account and ban objects together to choose which screen,
  // if any, covers the page.
  auto* gate =
      new AccountGate(AccountContext{&device.session, &device.sync, &device.account, &device.ban}, &root);
  root.show();
  EXPECT_FALSE(gate->isVisible());

  // Locking takes effect at once, with no pass or event loop run in between.
  device.ban.lock(QStringLiteral("Abuse of the service"));
  EXPECT_TRUE(gate->isVisible());
  EXPECT_EQ(gate->kind(), AccountGate::Kind::banned);
  auto* lock = qobject_cast<LockScreen*>(gate->screen());
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->reason(), QStringLiteral("Abuse of the service"));
  EXPECT_EQ(gate->geometry(), root.rect());
  // A hit test at the centre lands on the gate or one of its children, never on the page beneath
  // it.
  EXPECT_EQ(root.childAt(400, 300), gate->childAt(400, 300) != nullptr ? gate->childAt(400, 300) : gate);

  device.session.setMustChangePassword(true);
  EXPECT_EQ(gate->kind(), AccountGate::Kind::banned);  // the ban wins
  // Deleting the stored ban reason and reloading clears the ban, so the gate falls back to the
  // password-change screen.
  device.database->db().exec("DELETE FROM device WHERE key = 'ban_reason'");
  device.ban.load();
  EXPECT_EQ(gate->kind(), AccountGate::Kind::mustChangePassword);
  EXPECT_NE(qobject_cast<ChangePasswordScreen*>(gate->screen()), nullptr);
  EXPECT_TRUE(gate->isVisible());
  device.session.setMustChangePassword(false);
  EXPECT_FALSE(gate->isVisible());
  // The gate keeps covering the whole root after a resize.
  root.resize(1000, 700);
  EXPECT_EQ(gate->geometry(), root.rect());
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::testing

int main(int argc, char* argv[]) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests at build time happens without a display too.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The QApplication must exist before any test creates a widget.
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
