#pragma once

// Start at log-in on Windows: the value "Vantory" under the per-user Run key
// (HKCU\Software\Microsoft\Windows\CurrentVersion\Run), written and read through the system's "reg"
// command. Its command is the quoted executable path, then " --hidden".

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/desktop_services.h"

namespace vantory {

class RegistryAutostart final : public AutostartService {
 public:
  struct Result {
    bool succeeded = false;
    QString output;
  };
  // Runs a program with arguments to its end.
  using Runner = std::function<Result(const QString& program, const QStringList& arguments)>;

  static const QString kRunKey;
  static const QString kValueName;

  explicit RegistryAutostart(QString executable, Runner runner = {});

  [[nodiscard]] bool enabled() const override;
  bool set(bool on) override;
  [[nodiscard]] QString command() const;

 private:
  QString executable_;
  Runner runner_;
};

}  // namespace vantory
