#pragma once

// A radio mark: a ring in `muted`, filled and ringed in the primary colour when selected. It only
// shows; the row that holds it takes the clicks.

#include <QWidget>

namespace vantory {

class RadioMark : public QWidget {
  Q_OBJECT

 public:
  explicit RadioMark(bool selected = false, QWidget* parent = nullptr);

  void setSelected(bool selected);
  [[nodiscard]] bool isSelected() const { return selected_; }

  static constexpr int kSize = 18;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool selected_;
};

}  // namespace vantory
