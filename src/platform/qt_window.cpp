#include "platform/qt_window.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace vantory {

// Not a child of the window: whoever holds the service owns it, and it outlives the window safely.
QtWindow::QtWindow(QWidget* window) : window_(window) {
  window->installEventFilter(this);
}

void QtWindow::show() {
  if (window_ == nullptr) return;
  if (window_->isMinimized()) window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void QtWindow::hide() {
  if (window_ != nullptr) window_->hide();
}

bool QtWindow::visible() const {
  return window_ != nullptr && window_->isVisible();
}

void QtWindow::interceptClose(std::function<void()> handler) {
  onClose_ = std::move(handler);
}

void QtWindow::quitApp() {
  quitting_ = true;
  if (window_ != nullptr) window_->close();
  QCoreApplication::exit(0);
}

bool QtWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close && onClose_ && !quitting_) {
    event->ignore();
    // Decided after the close event has returned: the handler may hide the window or open a dialog.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (onClose_) onClose_();
        },
        Qt::QueuedConnection);
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vantory
