// The desktop services against the real thing: the autostart entry on disk, the single-instance
// lock and socket, and two real program processes on one database.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "../support/test_device.h"
#include "app/app.h"
#include "data/storage/clock.h"
#include "domain/ids.h"
#include "platform/linux/systemd_user_timers.h"
#include "platform/linux/xdg_autostart.h"
#include "platform/single_instance.h"
#include "vantory_version.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

QString readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

void writeFile(const QString& path, const QString& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.toUtf8());
}

// Switching on writes an entry that starts this program hidden; switching off removes it; the state
// is what the file says.
TEST(XdgAutostartTest, WritesAndReadsBackTheEntry) {
  const QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  XdgAutostart autostart(QStringLiteral("/opt/Vantory/bin/vantory"), config.path());
  EXPECT_EQ(autostart.entryPath(), config.path() + QStringLiteral("/autostart/vantory.desktop"));
  EXPECT_FALSE(autostart.enabled());

  ASSERT_TRUE(autostart.set(true));
  EXPECT_TRUE(autostart.enabled());
  const QString entry = readAll(autostart.entryPath());
  EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n"))) << entry.toStdString();
  EXPECT_TRUE(entry.contains(QStringLiteral("\nType=Application\n")));
  EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"/opt/Vantory/bin/vantory\" --hidden\n")))
      << entry.toStdString();

  // Another copy of the program at another place does not count as this one starting.
  EXPECT_FALSE(XdgAutostart(QStringLiteral("/usr/bin/vantory"), config.path()).enabled());

  ASSERT_TRUE(autostart.set(false));
  EXPECT_FALSE(QFile::exists(autostart.entryPath()));
  EXPECT_FALSE(autostart.enabled());
  // Switching off what is already off succeeds.
  EXPECT_TRUE(autostart.set(false));
}

// The desktop's own switches turn an entry off without removing it.
TEST(XdgAutostartTest, EntriesSwitchedOffByTheDesktopReadAsOff) {
  const QTemporaryDir config;
  XdgAutostart autostart(QStringLiteral("/opt/vantory"), config.path());
  struct Case {
    const char* extra;
    bool enabled;
  };
  for (const Case c : {Case{"", true}, Case{"Hidden=true\n", false},
                       Case{"X-GNOME-Autostart-enabled=false\n", false}, Case{"Hidden=false\n", true}}) {
    SCOPED_TRACE(c.extra);
    writeFile(autostart.entryPath(),
              QStringLiteral("[Desktop Entry]\nType=Application\nExec=\"/opt/vantory\" --hidden\n") +
                  QString::fromLatin1(c.extra));
    EXPECT_EQ(autostart.enabled(), c.enabled);
  }
  // An Exec key in another group is not the entry's.
  writeFile(autostart.entryPath(),
            QStringLiteral(
                "[Desktop Entry]\nType=Application\n[Desktop Action x]\nExec=\"/opt/vantory\" --hidden\n"));
  EXPECT_FALSE(autostart.enabled());
}

// A path with spaces, quotes and dollar signs is quoted so the desktop runs exactly that file.
TEST(XdgAutostartTest, QuotesTheExecutablePath) {
  const QTemporaryDir config;
  XdgAutostart autostart(QStringLiteral("/home/a b/\"x\"/$v\\w/vantory"), config.path());
  EXPECT_EQ(autostart.command(),
            QStringLiteral("\"/home/a b/\\\\\"x\\\\\"/\\\\$v\\\\\\\\w/vantory\" --hidden"));
  ASSERT_TRUE(autostart.set(true));
  EXPECT_TRUE(autostart.enabled());
}

// Where the entry cannot be written, switching on fails and the state stays off.
TEST(XdgAutostartTest, AFolderThatCannotBeWrittenReadsAsOff) {
  const QTemporaryDir config;
  // A file where the autostart folder belongs.
  writeFile(config.path() + QStringLiteral("/autostart"), QStringLiteral("not a folder"));
  XdgAutostart autostart(QStringLiteral("/opt/vantory"), config.path());
  EXPECT_FALSE(autostart.set(true));
  EXPECT_FALSE(autostart.enabled());
}

// Without an explicit folder, XDG_CONFIG_HOME decides; a relative one is ignored.
TEST(XdgAutostartTest, FollowsXdgConfigHome) {
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", "/tmp/vantory-config-home");
  EXPECT_EQ(XdgAutostart(QStringLiteral("/opt/vantory")).entryPath(),
            QStringLiteral("/tmp/vantory-config-home/autostart/vantory.desktop"));
  qputenv("XDG_CONFIG_HOME", "relative/config");
  EXPECT_EQ(XdgAutostart(QStringLiteral("/opt/vantory")).entryPath(),
            QDir::homePath() + QStringLiteral("/.config/autostart/vantory.desktop"));
  if (saved.isNull()) {
    qunsetenv("XDG_CONFIG_HOME");
  } else {
    qputenv("XDG_CONFIG_HOME", saved);
  }
}

// One claim per database file; another file is independent; the same file by another path is not.
// Scheduled work through `systemctl --user`. This machine's tests run without a user manager, so a
// stand-in systemctl keeps the units' state in files: which are installed, which enabled, and whether
// it refuses (as systemctl does without a session bus).
class SystemdTimersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // clang-format off
    writeFile(path("systemctl"), QString::fromUtf8(R"SH(#!/bin/sh
state="$(dirname "$0")"
echo "$*" >> "$state/calls"
[ "$1" = "--user" ] || { echo "not --user" >&2; exit 2; }
shift
if [ -e "$state/refuse" ]; then echo "Failed to connect to bus: No medium found" >&2; exit 1; fi
verb="$1"; shift
case "$verb" in
  show) shift 2; for u in "$@"; do if grep -qx "$u" "$state/installed" 2>/dev/null; then echo loaded; else echo not-found; fi; done ;;
  is-enabled) shift; for u in "$@"; do grep -qx "$u" "$state/enabled" 2>/dev/null || exit 1; done ;;
  enable) shift; for u in "$@"; do grep -qx "$u" "$state/installed" 2>/dev/null || { echo "Unit $u not found." >&2; exit 1; }; echo "$u" >> "$state/enabled"; done ;;
  disable) shift; for u in "$@"; do grep -vx "$u" "$state/enabled" > "$state/e" 2>/dev/null; mv "$state/e" "$state/enabled"; done ;;
esac
)SH"));
    // clang-format on
    QFile::setPermissions(path("systemctl"), QFile::permissions(path("systemctl")) | QFileDevice::ExeOwner);
  }
  QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  void install() {
    writeFile(path("installed"), SystemdUserTimers::kTimers.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  }
  SystemdUserTimers timers() const { return SystemdUserTimers(path("systemctl")); }

  QTemporaryDir dir_;
};

TEST_F(SystemdTimersTest, SwitchesBothTimersOnAndOffAndReadsThemBack) {
  install();
  SystemdUserTimers t = timers();
  EXPECT_TRUE(t.available());
  EXPECT_FALSE(t.enabled());
  EXPECT_EQ(t.set(true).toStdString(), "");
  EXPECT_TRUE(t.enabled());
  EXPECT_TRUE(readAll(path("calls"))
                  .contains(QStringLiteral(
                      "--user enable --now vantory-background-check.timer vantory-background-sync.timer")));
  EXPECT_EQ(t.set(false), QString());
  EXPECT_FALSE(t.enabled());
}

TEST_F(SystemdTimersTest, NotInstalledOrNoUserManagerIsUnavailableAndSaysWhy) {
  SystemdUserTimers t = timers();
  EXPECT_FALSE(t.available()) << "units not installed";
  EXPECT_TRUE(t.set(true).contains(QStringLiteral("not found")));

  install();
  writeFile(path("refuse"), QString());
  EXPECT_FALSE(t.available());
  EXPECT_FALSE(t.enabled());
  EXPECT_EQ(t.set(true), QStringLiteral("Failed to connect to bus: No medium found"));

  SystemdUserTimers missing(path("no-such-systemctl"));
  EXPECT_FALSE(missing.available());
  EXPECT_FALSE(missing.set(true).isEmpty());
}

TEST(SingleInstanceTest, OneClaimPerDatabaseFile) {
  const QTemporaryDir dir;
  const QString db = dir.filePath(QStringLiteral("a.sqlite"));
  const QString other = dir.filePath(QStringLiteral("b.sqlite"));
  EXPECT_EQ(SingleInstance::keyFor(db), SingleInstance::keyFor(dir.path() + QStringLiteral("/./a.sqlite")));
  EXPECT_NE(SingleInstance::keyFor(db), SingleInstance::keyFor(other));
  {
    SingleInstance first(db);
    ASSERT_TRUE(first.claim());
    SingleInstance second(dir.path() + QStringLiteral("/./a.sqlite"));
    EXPECT_FALSE(second.claim());
    SingleInstance elsewhere(other);
    EXPECT_TRUE(elsewhere.claim());
  }
  // Released when the first ends.
  SingleInstance again(db);
  EXPECT_TRUE(again.claim());
}

// Where no lock file can be made (the folder is a file), the program runs rather than end silently.
TEST(SingleInstanceTest, NoPlaceForTheLockRunsUnguarded) {
  const QTemporaryDir dir;
  const QString notAFolder = dir.filePath(QStringLiteral("runtime"));
  writeFile(notAFolder, QStringLiteral("x"));
  SingleInstance instance(dir.filePath(QStringLiteral("a.sqlite")), notAFolder);
  EXPECT_TRUE(instance.claim());
}

// A later start's request reaches the running one as a request to come forward.
TEST(SingleInstanceTest, AskForwardReachesTheRunningOne) {
  const QTemporaryDir dir;
  const QString db = dir.filePath(QStringLiteral("a.sqlite"));
  SingleInstance running(db);
  ASSERT_TRUE(running.claim());
  QSignalSpy forwards(&running, &SingleInstance::forwardRequested);
  // The asking side blocks; in real life it is another process. Here its last wait (for the running
  // one to hang up) runs out, as the request is only read once this event loop runs again.
  // Nothing runs on a database nobody opened.
  EXPECT_FALSE(SingleInstance(dir.filePath(QStringLiteral("none.sqlite"))).askForward(200));
  bool answered = false;
  QMetaObject::invokeMethod(
      &running, [&] { answered = SingleInstance(db).askForward(300); }, Qt::QueuedConnection);
  EXPECT_TRUE(QTest::qWaitFor([&] { return forwards.size() == 1; }, 10000));
  EXPECT_TRUE(answered);
}

// The failure message names the database file and the reason.
TEST(StartupFailureTest, NamesTheFileAndTheReason) {
  std::unique_ptr<QMessageBox> box(
      startupFailureBox(QStringLiteral("/home/u/vantory.sqlite"), QStringLiteral("file is not a database")));
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Vantory could not start"));
  EXPECT_TRUE(box->text().contains(QStringLiteral("/home/u/vantory.sqlite")));
  EXPECT_TRUE(box->informativeText().contains(QStringLiteral("file is not a database")));
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
}

// The real program, twice on one database: the later start asks the running window forward and ends
// with 0; started hidden it ends silently; a program on another database runs beside them.
class TwoProgramsTest : public ::testing::Test {
 protected:
  QProcessEnvironment environment(const QString& db) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VANTORY_DB"), db);
    // Nothing of the user's: no quotes from the network, no notification service, no autostart.
    env.insert(QStringLiteral("VANTORY_QUOTE_BASE"), QStringLiteral("http://127.0.0.1:9"));
    // No update manifest from the maker's host either.
    env.insert(QStringLiteral("VANTORY_UPDATE_BASE"), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=/nonexistent/vantory-no-bus"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    // Reports its first frame, so the test knows when it is up.
    env.insert(QStringLiteral("VANTORY_STARTUP_TIMING"), QStringLiteral("1"));
    return env;
  }
  // Starts the program and waits until its window has painted.
  void startRunning(QProcess& program, const QString& db) {
    program.setProcessEnvironment(environment(db));
    program.start(QStringLiteral(VANTORY_EXE_PATH), QStringList{});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(waitForOutput(program, QStringLiteral("first frame painted")))
        << program.readAllStandardError().toStdString();
  }
  bool waitForOutput(QProcess& program, const QString& text) {
    return QTest::qWaitFor(
        [&] {
          program.waitForReadyRead(100);
          err_[&program] += QString::fromUtf8(program.readAllStandardError());
          return err_[&program].contains(text);
        },
        60000);
  }
  int runToEnd(const QString& db, const QStringList& args, QString* err = nullptr) {
    QProcess later;
    later.setProcessEnvironment(environment(db));
    later.start(QStringLiteral(VANTORY_EXE_PATH), args);
    if (!later.waitForFinished(60000)) {
      later.kill();
      later.waitForFinished();
      return -1;
    }
    if (err != nullptr) *err = QString::fromUtf8(later.readAllStandardError());
    return later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -2;
  }
  void stop(QProcess& program) {
    program.terminate();
    if (!program.waitForFinished(10000)) program.kill();
  }

  QTemporaryDir dir_;
  std::map<QProcess*, QString> err_;
};

TEST_F(TwoProgramsTest, ALaterStartBringsTheWindowForwardAndEnds) {
  ASSERT_TRUE(dir_.isValid());
  const QString db = dir_.filePath(QStringLiteral("vantory.sqlite"));
  QProcess running;
  startRunning(running, db);

  QString err;
  EXPECT_EQ(runToEnd(db, {}, &err), 0) << err.toStdString();
  EXPECT_FALSE(err.contains(QStringLiteral("first frame painted"))) << "the later start opened a window";
  EXPECT_TRUE(waitForOutput(running, QStringLiteral("vantory: window brought forward")));

  // Started hidden (at log-in) while one runs: nothing is asked of the running one.
  EXPECT_EQ(runToEnd(db, {QStringLiteral("--hidden")}, &err), 0) << err.toStdString();
  running.waitForReadyRead(500);
  err_[&running] += QString::fromUtf8(running.readAllStandardError());
  EXPECT_EQ(err_[&running].count(QStringLiteral("vantory: window brought forward")), 1);

  // Another database is another program.
  QProcess beside;
  startRunning(beside, dir_.filePath(QStringLiteral("other.sqlite")));
  EXPECT_EQ(beside.state(), QProcess::Running);
  stop(beside);

  // Once the first has ended, the next start is the running one.
  stop(running);
  QProcess next;
  startRunning(next, db);
  EXPECT_EQ(next.state(), QProcess::Running);
  stop(next);
}

// The version and the usage are answered without a window, a database or the running program's
// handshake: even while one runs on the same database.
TEST_F(TwoProgramsTest, VersionAndHelpAnswerAtOnce) {
  ASSERT_TRUE(dir_.isValid());
  const QString db = dir_.filePath(QStringLiteral("vantory.sqlite"));
  QProcess running;
  startRunning(running, db);
  for (const QString& arg : {QStringLiteral("--version"), QStringLiteral("--help")}) {
    QProcess program;
    program.setProcessEnvironment(environment(db));
    program.start(QStringLiteral(VANTORY_EXE_PATH), {arg});
    ASSERT_TRUE(program.waitForFinished(30000)) << arg.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << arg.toStdString();
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    if (arg == QStringLiteral("--version")) {
      EXPECT_EQ(out, QStringLiteral("vantory %1\n").arg(QString::fromLatin1(kAppVersion)));
    } else {
      EXPECT_TRUE(out.startsWith(QStringLiteral("usage: vantory [--hidden]"))) << out.toStdString();
    }
  }
  running.waitForReadyRead(300);
  EXPECT_FALSE(QString::fromUtf8(running.readAllStandardError()).contains(QStringLiteral("brought forward")));
  stop(running);
}

// A database file that is not one ends the start with 1 and the reason, naming the file.
TEST_F(TwoProgramsTest, AForeignDatabaseFileEndsTheStartWithItsReason) {
  ASSERT_TRUE(dir_.isValid());
  const QString db = dir_.filePath(QStringLiteral("foreign.sqlite"));
  writeFile(db, QString(4096, QLatin1Char('x')));
  QString err;
  EXPECT_EQ(runToEnd(db, {}, &err), 1);
  EXPECT_TRUE(err.contains(QStringLiteral("Start-up failed"))) << err.toStdString();
}

// On a desktop with a tray host (a StatusNotifierWatcher on the session bus), the program's item
// appears there with the portfolio's tooltip and the tray menu. A private bus and X server keep the
// user's desktop out of it.
TEST(TrayOnTheBusTest, TheItemAppearsWithItsTooltipAndMenu) {
  for (const char* tool : {"dbus-run-session", "xvfb-run"}) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
      GTEST_SKIP() << tool << " is missing";
  }
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString db = dir.filePath(QStringLiteral("vantory.sqlite"));
  {
    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0))};
    testing::TestDevice device(db.toStdString(), clock);
    device.records->append(portfolioCreate(newId(clock.instant()), "Pension"));
    device.prefs->set("welcomed", "true");
  }
  QProcess host;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.insert(QStringLiteral("VANTORY_DB"), db);
  env.insert(QStringLiteral("VANTORY_QUOTE_BASE"), QStringLiteral("http://127.0.0.1:9"));
  // The keyring the private bus may start keeps its files here, not in the user's home.
  env.insert(QStringLiteral("HOME"), dir.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
  env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
  host.setProcessEnvironment(env);
  host.start(QStringLiteral("dbus-run-session"),
             {QStringLiteral("--"), QStringLiteral("xvfb-run"), QStringLiteral("-a"),
              QStringLiteral(SNI_WATCHER_PATH), QStringLiteral(VANTORY_EXE_PATH)});
  ASSERT_TRUE(host.waitForFinished(120000));
  const QString out = QString::fromUtf8(host.readAllStandardOutput());
  ASSERT_EQ(host.exitCode(), 0) << out.toStdString() << host.readAllStandardError().toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("tooltip: Vantory · Pension "))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("menu: Portfolio value: "))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral(";Open Vantory;Start at log-in;Quit\n"))) << out.toStdString();
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
