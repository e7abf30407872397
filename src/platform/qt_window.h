#pragma once

// The main window as the tray logic sees it, over a QWidget.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "platform/desktop_services.h"

namespace vantory {

class QtWindow final : public QObject, public WindowService {
  Q_OBJECT

 public:
  explicit QtWindow(QWidget* window);

  void show() override;
  void hide() override;
  [[nodiscard]] bool visible() const override;
  void interceptClose(std::function<void()> handler) override;
  void quitApp() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  std::function<void()> onClose_;
  bool quitting_ = false;
};

}  // namespace vantory
