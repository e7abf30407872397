#pragma once

// The stock window's price chart: the closes of one range spaced evenly by index, the area under
// them, four labelled price lines, three date labels, the user's trades as lettered markers and the
// last price in a tag at the right edge. Pressing or dragging reads the nearest point in a tag above.

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "data/services/market_data.h"
#include "ui/core/colors.h"
#include "ui/features/stock/view_models/stock_view_model.h"

namespace vantory {

// Where everything of the chart lies for a size and a list of closes.
struct PriceChartGeometry {
  QRectF plot;     // the line's area: the widget less the price labels' and date labels' room
  double low = 0;  // the scale's ends: the lowest and highest close widened by 8 % of their spread
  double high = 1;
  std::vector<QPointF> points;
  std::array<double, 4> gridPrices{};    // at 1/8, 3/8, 5/8 and 7/8 of the scale, from the bottom
  std::array<int, 3> dateIndices{};      // the points nearest 0 %, 33 % and 66 % of the index range
  bool rising = true;                    // the last close is at least the first
  QRectF lastTag;                        // the last close's tag at the right edge
  std::array<bool, 4> gridLabelShown{};  // false where the tag would cover the grid price

  // Empty (no points) with fewer than 2 closes.
  static PriceChartGeometry compute(const QSizeF& size, const std::vector<double>& closes);
  [[nodiscard]] double yOf(double price) const;
  // The point nearest a horizontal position: the rounded share of the plot width × (points − 1).
  [[nodiscard]] int indexAt(double x) const;
  // Where the grid price `price` is written, right of the plot.
  [[nodiscard]] QRectF gridLabelRect(double price) const;
};

class PriceChart : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 210;
  static constexpr int kPriceRoom = 58;
  static constexpr int kDateRoom = 22;

  explicit PriceChart(QWidget* parent = nullptr);

  // `name` is the instrument's name, for the accessible label.
  void setData(const Series& series, PriceRange range, std::vector<PlacedMarker> markers,
               const QString& currency, const QString& name);
  [[nodiscard]] const Series& series() const { return series_; }
  [[nodiscard]] PriceRange range() const { return range_; }
  [[nodiscard]] const std::vector<PlacedMarker>& markers() const { return markers_; }

  [[nodiscard]] PriceChartGeometry chartGeometry() const;
  // The line's colour in the theme in force: gain when the last close is at least the first.
  [[nodiscard]] QColor lineColor() const;
  // A price label's text: no decimals from 1000 upwards, else two.
  [[nodiscard]] static QString priceLabel(double price);
  // "B" or "S" (Swedish "K" for a buy).
  [[nodiscard]] static QString markerLetter(bool buy);
  [[nodiscard]] static QColor markerColor(const VantoryColors& colors, bool buy);

  // The reading: the selected point, and its tag's text (date label · close as money).
  [[nodiscard]] std::optional<int> selected() const { return selected_; }
  [[nodiscard]] QString readingText() const;
  void selectAt(double x);
  void clearSelection();

  [[nodiscard]] QSize sizeHint() const override { return {600, kHeight}; }
  [[nodiscard]] QSize minimumSizeHint() const override { return {200, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void updateAccessibleName();

  Series series_;
  std::vector<double> closes_;
  PriceRange range_ = PriceRange::m1;
  std::vector<PlacedMarker> markers_;
  QString currency_;
  QString name_;
  std::optional<int> selected_;
};

}  // namespace vantory
