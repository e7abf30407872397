#pragma once

// A chevron that turns: pointing right (closed, or "go on") or down (open), turning over a short
// animation when its state changes. Drawn in `muted`.

#include <QWidget>

class QVariantAnimation;

namespace vantory {

class Chevron : public QWidget {
  Q_OBJECT

 public:
  explicit Chevron(int size = 16, QWidget* parent = nullptr);

  // Down when open, right when closed.
  void setOpen(bool open, bool animated = true);
  [[nodiscard]] bool isOpen() const { return open_; }
  // The angle drawn now, 0 pointing down, −90 pointing right.
  [[nodiscard]] double angle() const { return angle_; }

  static constexpr int kTurnMs = 200;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int size_;
  bool open_ = false;
  double angle_ = -90;
  QVariantAnimation* turn_;
};

}  // namespace vantory
