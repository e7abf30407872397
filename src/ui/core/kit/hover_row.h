#pragma once

// A row of a list that reacts to the pointer: the soft accent behind it while hovered, and its
// action on a click.

#include <QWidget>
#include <functional>

namespace vantory {

class HoverRow : public QWidget {
 public:
  explicit HoverRow(std::function<void()> action, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> action_;
};

}  // namespace vantory
