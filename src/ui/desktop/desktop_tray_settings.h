#pragma once

// The tray's part of the settings: what closing the window does, and starting at log-in. Shown only
// where a tray icon exists.

#include <QPointer>
#include <QWidget>

class QCheckBox;

namespace vantory {

class DesktopTray;
class Segmented;
class TextLine;

class DesktopTraySettings : public QWidget {
  Q_OBJECT

 public:
  explicit DesktopTraySettings(DesktopTray* tray, QWidget* parent = nullptr);

  [[nodiscard]] Segmented* closeChoice() const { return closeChoice_; }
  [[nodiscard]] QCheckBox* autostartSwitch() const { return autostart_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  void sync();
  QPointer<DesktopTray> tray_;
  TextLine* title_;
  TextLine* caption_;
  Segmented* closeChoice_;
  QCheckBox* autostart_;
  TextLine* autostartHint_;
};

}  // namespace vantory
