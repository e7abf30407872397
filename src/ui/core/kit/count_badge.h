#pragma once

// A count that asks for attention: a small pill in the accent colour with the number in
// `onAccent`, as unread answers are counted on the bell and in a list.

#include <QWidget>
#include <cstdint>

namespace vantory {

class CountBadge : public QWidget {
  Q_OBJECT

 public:
  explicit CountBadge(std::int64_t count = 0, QWidget* parent = nullptr);
  void setCount(std::int64_t count);
  [[nodiscard]] std::int64_t count() const { return count_; }
  // "99+" above 99.
  [[nodiscard]] QString text() const;
  [[nodiscard]] QSize sizeHint() const override;

  static constexpr int kHeight = 16;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::int64_t count_;
};

}  // namespace vantory
