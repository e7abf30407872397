#pragma once

// A small line over a run of closing prices, 2 wide with round joins, green when the last value is
// at least the first and red otherwise. Fewer than two values draw nothing; the colour then
// follows the fallback change given (a day's change, say).

#include <QPointF>
#include <QWidget>
#include <vector>

namespace vantory {

class Sparkline : public QWidget {
  Q_OBJECT

 public:
  explicit Sparkline(int height = 48, QWidget* parent = nullptr);

  // `fallbackChange` decides the colour when there are fewer than two values.
  void setValues(std::vector<double> values, double fallbackChange = 0);
  [[nodiscard]] const std::vector<double>& values() const { return values_; }
  // True when the last value is at least the first (or, without two values, the fallback ≥ 0).
  [[nodiscard]] bool rising() const;
  // The points drawn in a box of `width` × `height`: x = i × width ÷ (n − 1),
  // y = height − 2 − (value − min) × (height − 4) ÷ (max − min), a flat run taken as spanning 1.
  [[nodiscard]] static std::vector<QPointF> points(const std::vector<double>& values, double width,
                                                   double height);

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<double> values_;
  double fallbackChange_ = 0;
  int height_;
};

}  // namespace vantory
