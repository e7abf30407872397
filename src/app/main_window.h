#pragma once

#include <QMainWindow>

namespace vantory {

// The program's one top-level window. It opens at a fixed origin and size in logical pixels; Qt
// scales both by the screen's device pixel ratio.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kOriginX = 10;
  static constexpr int kOriginY = 10;
  static constexpr int kWidth = 1440;
  static constexpr int kHeight = 900;
  static constexpr int kMinWidth = 800;
  static constexpr int kMinHeight = 600;

  // `content` fills the window (the root view); an empty frame when none is given.
  explicit MainWindow(QWidget* content = nullptr, QWidget* parent = nullptr);
};

}  // namespace vantory
