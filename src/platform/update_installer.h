#pragma once

// Handing a downloaded and verified update to the system, which installs it once the program has
// ended. On Windows the installer itself runs silently; on Linux the system's package installer
// takes the package, asking for the administrator's password, and the new program starts after.

#include <QString>
#include <memory>

namespace vantory {

class UpdateInstaller {
 public:
  virtual ~UpdateInstaller() = default;
  // The file name the download is saved under for `version`.
  [[nodiscard]] virtual QString fileName(const QString& version) const = 0;
  // Starts installing `file` (an absolute path) as a process of its own that outlives this one.
  // Returns why it could not be started, or an empty text once it runs.
  virtual QString start(const QString& file) = 0;
};

// This platform's installer step; `program` is the executable to start again after a Linux install.
std::unique_ptr<UpdateInstaller> makeUpdateInstaller(const QString& program);

}  // namespace vantory
