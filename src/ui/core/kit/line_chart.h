#pragma once

// A line over a series of points: four horizontal grid lines, the points spread evenly across the
// width and scaled between their lowest and highest value, joined by a 2-pixel line with round
// ends. Pointing at the chart reads the nearest point: a guide line, a dot and a label written by
// the caller's formatters. Knows nothing of what the numbers mean.

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "ui/core/colors.h"

namespace vantory {

struct ChartPoint {
  double x = 0;  // what the x formatter reads (a time in ms, an index, ...); not used for placing
  double y = 0;
};

class LineChart : public QWidget {
  Q_OBJECT

 public:
  using Formatter = std::function<QString(double)>;
  using ColorOf = std::function<QColor(const VantoryColors&)>;

  explicit LineChart(QWidget* parent = nullptr);

  void setPoints(std::vector<ChartPoint> points);
  [[nodiscard]] const std::vector<ChartPoint>& points() const { return points_; }
  // How the hover label writes a point's x and y; plain numbers by default.
  void setFormatters(Formatter x, Formatter y);
  // The line's colour in the theme in force; by default the accent in the dark theme and the gain
  // colour in the light one.
  void setLineColor(ColorOf color);
  [[nodiscard]] QColor lineColor() const;
  // A text shown centred in the muted colour while fewer than two points are drawn.
  void setPlaceholder(const QString& text);
  [[nodiscard]] const QString& placeholder() const { return placeholder_; }

  // Where point i is drawn, in widget coordinates.
  [[nodiscard]] QPointF pointPosition(int index) const;
  // The point under the pointer and its label ("x · y"); none and empty when not pointing.
  [[nodiscard]] std::optional<int> hoveredIndex() const { return hovered_; }
  [[nodiscard]] QString hoverText() const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

  // The line stays this far from the top and bottom edges.
  static constexpr double kInset = 3;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void hoverAt(double x);

  std::vector<ChartPoint> points_;
  double min_ = 0;
  double span_ = 1;
  Formatter xText_;
  Formatter yText_;
  ColorOf color_;
  QString placeholder_;
  std::optional<int> hovered_;
};

}  // namespace vantory
