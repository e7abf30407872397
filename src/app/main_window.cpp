#include "app/main_window.h"

#include <QWidget>

namespace vantory {

MainWindow::MainWindow(QWidget* content, QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Vantory"));
  setObjectName(QStringLiteral("vantoryMainWindow"));
  setMinimumSize(kMinWidth, kMinHeight);
  move(kOriginX, kOriginY);
  resize(kWidth, kHeight);
  // The root view with the routed pages fills this frame.
  QWidget* frame = content != nullptr ? content : new QWidget(this);
  if (content == nullptr) frame->setObjectName(QStringLiteral("shellFrame"));
  setCentralWidget(frame);
  // The window opens with no control focused, so no focus ring shows before the keyboard is used.
  frame->setFocusPolicy(Qt::ClickFocus);
  frame->setFocus();
}

}  // namespace vantory
