#pragma once

// Scheduled work through the user's systemd instance: the package installs the timers
// "vantory-background-check.timer" and "vantory-background-sync.timer" as user units, and switching
// them is `systemctl --user enable|disable --now`. A timer of the user session runs with its session
// bus, which the desktop notifications of the background check need (a cron job has none).

#include <QString>
#include <QStringList>

#include "platform/desktop_services.h"

namespace vantory {

class SystemdUserTimers final : public ScheduledWorkService {
 public:
  static const QStringList kTimers;

  // `systemctl` is the program to ask (a stand-in in tests).
  explicit SystemdUserTimers(QString systemctl = QStringLiteral("systemctl"), QStringList timers = kTimers);

  [[nodiscard]] bool available() const override;
  [[nodiscard]] bool enabled() const override;
  QString set(bool on) override;

 private:
  struct Answer {
    bool ran = false;  // started and finished in time
    int exitCode = -1;
    QString out;
    QString err;
  };
  [[nodiscard]] Answer run(const QStringList& arguments) const;

  QString systemctl_;
  QStringList timers_;
};

}  // namespace vantory
