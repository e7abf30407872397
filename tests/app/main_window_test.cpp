#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/app.h"
#include "app/main_window.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

TEST(MainWindowTest, OpensTitledAtItsOriginAndSize) {
  MainWindow window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Vantory"));
  EXPECT_EQ(window.pos(), QPoint(10, 10));
  EXPECT_EQ(window.size(), QSize(1440, 900));
  EXPECT_EQ(window.minimumSize(), QSize(800, 600));
  // It cannot be made smaller than its minimum.
  window.resize(400, 300);
  EXPECT_EQ(window.size(), QSize(800, 600));
}

TEST(StartOptionsTest, HiddenOnlyWithTheFlag) {
  EXPECT_FALSE(parseStartOptions({QStringLiteral("vantory")}).hidden);
  EXPECT_TRUE(parseStartOptions({QStringLiteral("vantory"), QStringLiteral("--hidden")}).hidden);
  EXPECT_FALSE(parseStartOptions({QStringLiteral("vantory"), QStringLiteral("--hide")}).hidden);
}

// The real program starts and keeps running its event loop until it is told to stop.
TEST(ProgramTest, StartsAndRunsUntilTerminated) {
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("--hidden")}}) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Its own database, never the user's.
    env.insert(QStringLiteral("VANTORY_DB"), dir.filePath(QStringLiteral("vantory.sqlite")));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VANTORY_EXE_PATH), args);
    ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
    EXPECT_FALSE(program.waitForFinished(1500)) << "exited early with code " << program.exitCode() << ": "
                                                << program.readAllStandardError().toStdString();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
  }
}

// With VANTORY_STARTUP_TIMING=1 it reports each start-up step in order, the first painted frame and
// its memory.
TEST(ProgramTest, ReportsStartupTimingWhenAsked) {
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("VANTORY_DB"), dir.filePath(QStringLiteral("vantory.sqlite")));
  env.insert(QStringLiteral("VANTORY_STARTUP_TIMING"), QStringLiteral("1"));
  env.insert(QStringLiteral("VANTORY_STARTUP_EXIT"), QStringLiteral("1"));
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(VANTORY_EXE_PATH), QStringList{});
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitCode(), 0);
  const QString err = QString::fromUtf8(program.readAllStandardError());
  // The store is loaded on a thread of its own while the application is made: each of the two
  // sequences in order, and the store's before the event thread takes it over.
  const auto expectInOrder = [&err](std::initializer_list<const char*> steps) {
    qsizetype from = 0;
    for (const char* step : steps) {
      const qsizetype at = err.indexOf(QLatin1String(step), from);
      EXPECT_GE(at, 0) << step << " missing or out of order in:\n" << err.toStdString();
      if (at >= 0) from = at;
    }
  };
  expectInOrder({"application", "single instance", "ui bindings", "local store taken over",
                 "market data ready", "account and sync ready", "root view built", "first frame painted",
                 "resident memory"});
  expectInOrder({"database open", "record log loaded", "stores loaded", "local store taken over"});
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
