#pragma once

// The desktop's part of the settings: what closing the window does, starting at log-in, and the
// system scheduler's checks while the program is closed. Rows for a missing tray or scheduler are
// left out.

#include <QPointer>
#include <QWidget>

namespace vantory {

class DesktopTray;
class PcSwitch;
class ScheduledWorkService;
class Segmented;
class TextLine;

class DesktopTraySettings : public QWidget {
  Q_OBJECT

 public:
  // Either may be null.
  explicit DesktopTraySettings(DesktopTray* tray, ScheduledWorkService* scheduled = nullptr,
                               QWidget* parent = nullptr);

  [[nodiscard]] Segmented* closeChoice() const { return closeChoice_; }
  [[nodiscard]] PcSwitch* autostartSwitch() const { return autostart_; }
  [[nodiscard]] PcSwitch* scheduledSwitch() const { return scheduled_; }
  [[nodiscard]] TextLine* scheduledHint() const { return scheduledHint_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  void sync();
  void syncScheduled();
  QPointer<DesktopTray> tray_;
  ScheduledWorkService* scheduledWork_;
  QString scheduledError_;
  TextLine* title_;
  TextLine* caption_;
  Segmented* closeChoice_;
  TextLine* autostartTitle_;
  PcSwitch* autostart_;
  TextLine* autostartHint_;
  TextLine* scheduledTitle_;
  PcSwitch* scheduled_;
  TextLine* scheduledHint_;
};

}  // namespace vantory
