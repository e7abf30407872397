#pragma once

// A read-only box 36 high, dressed like a text field, showing its content left-aligned; with a tap
// action it is clickable.

#include <QWidget>
#include <functional>

namespace vantory {

class PcValueBox : public QWidget {
  Q_OBJECT

 public:
  explicit PcValueBox(QWidget* content, QWidget* parent = nullptr);
  void setTapAction(std::function<void()> action);
  static constexpr int kHeight = 36;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::function<void()> tap_;
  bool hovered_ = false;
};

}  // namespace vantory
