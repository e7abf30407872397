#include "app/main_window.h"

#include <QWidget>

namespace vantory {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Vantory"));
  setObjectName(QStringLiteral("vantoryMainWindow"));
  setMinimumSize(kMinWidth, kMinHeight);
  move(kOriginX, kOriginY);
  resize(kWidth, kHeight);
  // The shell with its rail and panels fills this frame.
  auto* frame = new QWidget(this);
  frame->setObjectName(QStringLiteral("shellFrame"));
  setCentralWidget(frame);
}

}  // namespace vantory
