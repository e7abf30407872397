#include "platform/linux/deb_update_installer.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace vantory {

QString DebUpdateInstaller::fileName(const QString& version) const {
  return QStringLiteral("vantory_%1_amd64.deb").arg(version);
}

QStringList DebUpdateInstaller::command(const QString& file, const QString& program) {
  // The paths travel as the shell's positional parameters, never inside the script text. pkexec
  // clears the environment, so apt's non-interactive front end is set on the far side of it. The
  // program starts again whatever the outcome: a cancelled password dialog leaves the old version
  // running rather than none.
  return {QStringLiteral("-c"),
          QStringLiteral("pkexec env DEBIAN_FRONTEND=noninteractive apt-get install -y \"$0\"; exec \"$1\""),
          file, program};
}

QString DebUpdateInstaller::start(const QString& file) {
  // apt-get takes a path for a local package only when it looks like one: absolute here.
  if (!QFileInfo(file).isAbsolute()) return QStringLiteral("not an absolute path: %1").arg(file);
  if (QStandardPaths::findExecutable(QStringLiteral("pkexec")).isEmpty()) {
    return QStringLiteral("pkexec is not installed");
  }
  if (QStandardPaths::findExecutable(QStringLiteral("apt-get")).isEmpty()) {
    return QStringLiteral("apt-get is not installed");
  }
  if (!QProcess::startDetached(QStringLiteral("/bin/sh"), command(file, program_),
                               QFileInfo(file).absolutePath())) {
    return QStringLiteral("/bin/sh could not be started");
  }
  return {};
}

std::unique_ptr<UpdateInstaller> makeUpdateInstaller(const QString& program) {
  return std::make_unique<DebUpdateInstaller>(program);
}

}  // namespace vantory
