/*
 * Implements the Windows start-at-log-in service by running the system's reg command against the
 * per-user Run key. Every registry access goes through runner_, which defaults to runToEnd, a
 * blocking process call with time limits. enabled() queries the value and set() adds or deletes
 * it. The stored text comes from command(), and enabled() recognises it by finding the executable
 * path in the query output.
 */
#include "platform/windows/registry_autostart.h"

#include <QDir>
#include <QProcess>
#include <utility>

namespace vantory {

namespace {

// Waits at most 5 s for the start and 10 s for the end. On a timeout the process is killed and a
// default Result is returned, which reads as failed with no output.
RegistryAutostart::Result runToEnd(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForStarted(5000) || !process.waitForFinished(10000)) {
    process.kill();
    return {};
  }
  return {process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
          QString::fromLocal8Bit(process.readAllStandardOutput())};
}

}  // namespace

const QString RegistryAutostart::kRunKey =
    QStringLiteral(R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Run)");
const QString RegistryAutostart::kValueName = QStringLiteral("Vantory");

// Backslashes make the stored path match what reg prints back. An empty runner falls back to
// runToEnd, and any other runner replaces every process call.
RegistryAutostart::RegistryAutostart(QString executable, Runner runner)
    : executable_(QDir::toNativeSeparators(std::move(executable))),
      runner_(runner ? std::move(runner) : Runner(runToEnd)) {}

QString RegistryAutostart::command() const {
  // The quotes keep a path with spaces as one argument: C:\A B\v.exe becomes "C:\A B\v.exe"
  // --hidden.
  return QLatin1Char('"') + executable_ + QStringLiteral("\" --hidden");
}

bool RegistryAutostart::enabled() const {
  const Result r =
      runner_(QStringLiteral("reg"), {QStringLiteral("query"), kRunKey, QStringLiteral("/v"), kValueName});
  // A value that names another executable counts as off, because the path must appear in the
  // output. Case is ignored, as Windows paths are.
  return r.succeeded && r.output.contains(executable_, Qt::CaseInsensitive);
}

bool RegistryAutostart::set(bool on) {
  if (on) {
    // /f overwrites an existing value without asking.
    return runner_(QStringLiteral("reg"),
                   {QStringLiteral("add"), kRunKey, QStringLiteral("/v"), kValueName, QStringLiteral("/t"),
                    QStringLiteral("REG_SZ"), QStringLiteral("/d"), command(), QStringLiteral("/f")})
        .succeeded;
  }
  return runner_(QStringLiteral("reg"),
                 {QStringLiteral("delete"), kRunKey, QStringLiteral("/v"), kValueName, QStringLiteral("/f")})
      .succeeded;
}

std::unique_ptr<AutostartService> makeAutostart(const QString& executable) {
  return std::make_unique<RegistryAutostart>(executable);
}

}  // namespace vantory
