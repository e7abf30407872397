#pragma once

// Stands in for the system's installer: keeps what it was given, and what the file held then.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

#include "platform/update_installer.h"

namespace vantory::testing {

class RecordingInstaller : public UpdateInstaller {
 public:
  [[nodiscard]] QString fileName(const QString& version) const override {
    return QStringLiteral("vantory_%1_amd64.deb").arg(version);
  }
  QString start(const QString& file) override {
    started.push_back(file);
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) contents = f.readAll();
    return refusal;
  }
  std::vector<QString> started;
  QByteArray contents;
  QString refusal;  // what start() answers: empty when the installer started
};

}  // namespace vantory::testing
