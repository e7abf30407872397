// Scheduled work on Windows: two per-user tasks of the Task Scheduler, created and deleted with the
// system's "schtasks" command, that run the program's background check every 5 minutes and its sync
// every 15.

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include "platform/desktop_services.h"

namespace vantory {

namespace {

// One scheduled task: its Task Scheduler name, the argument the program is started with, and the
// repeat interval in minutes.
struct Task {
  const char* name;
  const char* argument;
  int minutes;
};
constexpr Task kTasks[] = {{"Vantory background check", "--background-check", 5},
                           {"Vantory background sync", "--background-sync", 15}};

struct Answer {
  bool ok = false;
  QString err;
};

// Blocks for up to 5 s to start and 10 s to finish, and kills a process that hangs. ok needs a
// normal exit with code 0. err carries trimmed standard error, which set() reports when it is not
// empty.
Answer schtasks(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("schtasks"), arguments);
  if (!process.waitForStarted(5000)) return {false, QStringLiteral("schtasks could not be started")};
  if (!process.waitForFinished(10000)) {
    process.kill();
    return {false, QStringLiteral("schtasks did not answer")};
  }
  return {process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
          QString::fromLocal8Bit(process.readAllStandardError()).trimmed()};
}

class TaskSchedulerWork final : public ScheduledWorkService {
 public:
  [[nodiscard]] bool available() const override { return true; }
  // On only when both tasks exist. The first query that fails answers false, so a single remaining
  // task reads as off.
  [[nodiscard]] bool enabled() const override {
    for (const Task& t : kTasks) {
      if (!schtasks({QStringLiteral("/Query"), QStringLiteral("/TN"), QString::fromLatin1(t.name)}).ok)
        return false;
    }
    return true;
  }
  // Returns an empty text on success, else the first failure's reason. It stops at that task, so
  // with `on` the tasks handled before it stay created.
  QString set(bool on) override {
    // The running executable's path, with backslashes, is quoted in each task's command so that a
    // path with spaces stays one argument.
    const QString exe = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    for (const Task& t : kTasks) {
      // /F makes /Create replace a task of the same name and makes /Delete skip confirmation.
      const Answer a =
          on ? schtasks({QStringLiteral("/Create"), QStringLiteral("/F"), QStringLiteral("/SC"),
                         QStringLiteral("MINUTE"), QStringLiteral("/MO"), QString::number(t.minutes),
                         QStringLiteral("/TN"), QString::fromLatin1(t.name), QStringLiteral("/TR"),
                         QLatin1Char('"') + exe + QStringLiteral("\" ") + QString::fromLatin1(t.argument)})
             : schtasks({QStringLiteral("/Delete"), QStringLiteral("/F"), QStringLiteral("/TN"),
                         QString::fromLatin1(t.name)});
      // Deleting a task that is not there is what was wanted.
      if (!a.ok && (on || enabledTask(t)))
        return a.err.isEmpty() ? QStringLiteral("schtasks refused") : a.err;
    }
    return {};
  }

 private:
  // Used after a failed delete: the failure only counts if the task still exists.
  static bool enabledTask(const Task& t) {
    return schtasks({QStringLiteral("/Query"), QStringLiteral("/TN"), QString::fromLatin1(t.name)}).ok;
  }
};

}  // namespace

std::unique_ptr<ScheduledWorkService> makeScheduledWork() {
  return std::make_unique<TaskSchedulerWork>();
}

}  // namespace vantory
