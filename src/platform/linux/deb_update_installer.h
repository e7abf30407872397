#pragma once

#include <QString>
#include <QStringList>
#include <utility>

#include "platform/update_installer.h"

namespace vantory {

// Installs a verified .deb through the system's package manager: pkexec asks for the administrator's
// password in the desktop's own dialog, apt-get installs the package with its dependencies, and the
// program starts again as the user, the new version when the install went through, else the old one.
class DebUpdateInstaller : public UpdateInstaller {
 public:
  explicit DebUpdateInstaller(QString program) : program_(std::move(program)) {}

  [[nodiscard]] QString fileName(const QString& version) const override;
  QString start(const QString& file) override;

  // The shell command and its arguments that install `file` and then start `program`.
  [[nodiscard]] static QStringList command(const QString& file, const QString& program);

 private:
  QString program_;
};

}  // namespace vantory
