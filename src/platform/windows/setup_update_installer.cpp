#include <QProcess>
#include <QStringList>

#include "platform/update_installer.h"

namespace vantory {
namespace {

// Runs the downloaded setup program silently; it replaces the installed program after this one has
// ended and starts it again.
class SetupUpdateInstaller : public UpdateInstaller {
 public:
  [[nodiscard]] QString fileName(const QString& version) const override {
    return QStringLiteral("Vantory-Setup-%1.exe").arg(version);
  }
  QString start(const QString& file) override {
    const QStringList arguments{QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                                QStringLiteral("/NORESTART"), QStringLiteral("/RELAUNCH=1")};
    if (!QProcess::startDetached(file, arguments))
      return QStringLiteral("the setup program could not be started");
    return {};
  }
};

}  // namespace

std::unique_ptr<UpdateInstaller> makeUpdateInstaller(const QString&) {
  return std::make_unique<SetupUpdateInstaller>();
}

}  // namespace vantory
