#pragma once

// Bars that grow from the middle of their track, to the right for values above zero (gain colour)
// and to the left below it (loss colour), scaled so that the largest magnitude fills half the
// track. Each bar is one row: its label, the track, and its value as the caller's formatter writes
// it. Rows fill the given number of columns top to bottom, first column first. Pointing at a row
// reads it with the hover formatter. Knows nothing of what the numbers mean.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace vantory {

struct ChartBar {
  QString label;
  double value = 0;
};

class BarChart : public QWidget {
  Q_OBJECT

 public:
  using Formatter = std::function<QString(double)>;
  using HoverFormatter = std::function<QString(int index, const ChartBar& bar)>;

  explicit BarChart(QWidget* parent = nullptr);

  void setBars(std::vector<ChartBar> bars);
  [[nodiscard]] const std::vector<ChartBar>& bars() const { return bars_; }
  void setColumns(int columns);
  [[nodiscard]] int columns() const { return columns_; }
  // The value text at the end of each row; plain numbers by default.
  void setValueFormatter(Formatter format);
  // The reading of the row under the pointer; label and value text by default.
  void setHoverFormatter(HoverFormatter format);

  // Geometry of row i, for tests and screen readers.
  [[nodiscard]] QRectF rowRect(int index) const;
  [[nodiscard]] QRectF trackRect(int index) const;
  // The filled part; empty for a value of 0.
  [[nodiscard]] QRectF fillRect(int index) const;
  [[nodiscard]] QString valueText(int index) const;
  [[nodiscard]] std::optional<int> hoveredIndex() const { return hovered_; }
  [[nodiscard]] QString hoverText() const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return false; }

  static constexpr double kBarHeight = 6;
  static constexpr int kRowHeight = 26;
  static constexpr int kColumnGap = 22;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  [[nodiscard]] int rowsPerColumn() const;
  [[nodiscard]] double labelWidth() const;
  [[nodiscard]] double valueWidth() const;
  [[nodiscard]] double largest() const;
  void measure();
  void setHovered(std::optional<int> index);

  std::vector<ChartBar> bars_;
  int columns_ = 1;
  Formatter valueText_;
  HoverFormatter hoverText_;
  double labelWidth_ = 0;
  double valueWidth_ = 0;
  std::optional<int> hovered_;
};

}  // namespace vantory
