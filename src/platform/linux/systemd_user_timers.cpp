/*
 * Reads and switches the user's systemd timers by running systemctl --user synchronously. run
 * gathers the exit status, exit code and trimmed output into an Answer. available asks for each
 * timer's LoadState, and enabled relies only on is-enabled's exit code. set enables or disables
 * the timers and starts or stops them at once, returning an error text, or an empty string on
 * success.
 */
#include "platform/linux/systemd_user_timers.h"

#include <QProcess>
#include <utility>

namespace vantory {

namespace {
// systemctl answers at once or not at all (no user manager, a hung bus): never hold the window longer.
constexpr int kWaitMs = 5000;
}  // namespace

const QStringList SystemdUserTimers::kTimers{QStringLiteral("vantory-background-check.timer"),
                                             QStringLiteral("vantory-background-sync.timer")};

SystemdUserTimers::SystemdUserTimers(QString systemctl, QStringList timers)
    : systemctl_(std::move(systemctl)), timers_(std::move(timers)) {}

SystemdUserTimers::Answer SystemdUserTimers::run(const QStringList& arguments) const {
  Answer answer;
  QProcess process;
  process.start(systemctl_, QStringList{QStringLiteral("--user")} + arguments);
  // A process that never starts leaves ran false and err empty, which set reports as systemctl not
  // starting.
  if (!process.waitForStarted(kWaitMs)) return answer;
  if (!process.waitForFinished(kWaitMs)) {
    // The hung process is killed rather than left behind, and the short wait afterwards lets it be
    // reaped.
    process.kill();
    process.waitForFinished(1000);
    answer.err = QStringLiteral("systemctl did not answer");
    return answer;
  }
  // A crash finishes but counts as not ran, so its exit code is never trusted.
  answer.ran = process.exitStatus() == QProcess::NormalExit;
  answer.exitCode = process.exitCode();
  answer.out = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
  answer.err = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
  return answer;
}

bool SystemdUserTimers::available() const {
  // One line per timer: "loaded" once its unit file is installed, "not-found" otherwise.
  const Answer a = run(
      QStringList{QStringLiteral("show"), QStringLiteral("--property=LoadState"), QStringLiteral("--value")} +
      timers_);
  if (!a.ran || a.exitCode != 0) return false;
  const QStringList states = a.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // Lines are not matched to timers by name. One line for two timers, for example, cannot be
  // paired and counts as unavailable.
  if (states.size() != timers_.size()) return false;
  for (const QString& state : states) {
    if (state.trimmed() != QStringLiteral("loaded")) return false;
  }
  return true;
}

bool SystemdUserTimers::enabled() const {
  // Exit 0 only when every unit named is enabled.
  const Answer a = run(QStringList{QStringLiteral("is-enabled"), QStringLiteral("--quiet")} + timers_);
  return a.ran && a.exitCode == 0;
}

QString SystemdUserTimers::set(bool on) {
  const Answer a =
      run(QStringList{on ? QStringLiteral("enable") : QStringLiteral("disable"), QStringLiteral("--now")} +
          timers_);
  if (a.ran && a.exitCode == 0) return {};
  // systemctl's own message is preferred over the bare exit code.
  if (!a.err.isEmpty()) return a.err;
  return a.ran ? QStringLiteral("systemctl ended with %1").arg(a.exitCode)
               : QStringLiteral("systemctl could not be started");
}

std::unique_ptr<ScheduledWorkService> makeScheduledWork() {
  return std::make_unique<SystemdUserTimers>();
}

}  // namespace vantory
