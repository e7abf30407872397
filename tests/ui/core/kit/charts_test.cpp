// The kit's line and bar charts: where points and bars are drawn, what pointing at them reads,
// and that both paint in either theme.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include "ui/core/colors.h"
#include "ui/core/kit/bar_chart.h"
#include "ui/core/kit/line_chart.h"
#include "ui/core/theme.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// Delivers a synthetic hover move at a widget-local point; sendEvent is synchronous, so the hover
// state is updated when this returns.
void pointAt(QWidget* widget, QPointF pos) {
  QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

void leave(QWidget* widget) {
  // A bare Leave event, as when the pointer exits; the tests expect it to clear any reading.
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(widget, &event);
}

// Gives the values x = 0, 1, 2, …, so {10, 20, 30} becomes (0,10), (1,20), (2,30) and the points
// are spaced evenly.
std::vector<ChartPoint> pointsOf(std::initializer_list<double> values) {
  std::vector<ChartPoint> out;
  double x = 0;
  for (double v : values) out.push_back({x++, v});
  return out;
}

TEST(LineChartTest, PointsSpreadEvenlyAndScaleBetweenLowAndHigh) {
  struct Case {
    const char* name;
    std::vector<ChartPoint> points;
    // Expected (x, y) of each point in a 300 × 106 chart.
    std::vector<QPointF> expected;
  };
  // In a 300 × 106 chart there are 100 drawable pixels between y = 3 and y = 103, so y = 103 − (v
  // − min) / span × 100, with x stepping 300 / (n − 1). For "dip", 25 of a span of 100 gives 103 −
  // 25 = 78 at x = 3 × 75 = 225; for "rising", 20 of 10..30 gives 53.
  const Case cases[] = {
      // Lowest at the bottom less 3, highest at 3 from the top.
      {"rising", pointsOf({10, 20, 30}), {{0, 103}, {150, 53}, {300, 3}}},
      {"dip", pointsOf({50, 0, 100, 25, 50}), {{0, 53}, {75, 103}, {150, 3}, {225, 78}, {300, 53}}},
      // Equal values count as a span of 1: all on the bottom line.
      {"flat", pointsOf({7, 7}), {{0, 103}, {300, 103}}},
      {"negative", pointsOf({-200, -100}), {{0, 103}, {300, 3}}},
  };
  for (const Case& c : cases) {
    // A fresh chart per case, sized before its points are set, because positions are read from the
    // current size.
    LineChart chart;
    chart.resize(300, 106);
    chart.setPoints(c.points);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const QPointF p = chart.pointPosition(static_cast<int>(i));
      EXPECT_NEAR(p.x(), c.expected[i].x(), 1e-9) << c.name << " " << i;
      EXPECT_NEAR(p.y(), c.expected[i].y(), 1e-9) << c.name << " " << i;
    }
  }
}

TEST(LineChartTest, PointingReadsTheNearestPointWithTheFormatters) {
  LineChart chart;
  chart.resize(400, 120);
  // x values are data values, not pixels; across 400 pixels the five points sit at 0, 100, 200,
  // 300 and 400, whatever their x.
  chart.setPoints({{1000, 5}, {2000, 9}, {3000, 4}, {4000, 6}, {5000, 8}});
  chart.setFormatters([](double x) { return QStringLiteral("t%1").arg(x); },
                      [](double y) { return QStringLiteral("%1 kr").arg(y); });
  struct Case {
    double x;
    std::optional<int> index;
    QString text;
  };
  // Points sit every 100 pixels; the reading snaps to the closest.
  const Case cases[] = {
      {0, 0, QStringLiteral("t1000 · 5 kr")},   {49, 0, QStringLiteral("t1000 · 5 kr")},
      {51, 1, QStringLiteral("t2000 · 9 kr")},  {260, 3, QStringLiteral("t4000 · 6 kr")},
      {399, 4, QStringLiteral("t5000 · 8 kr")},
  };
  for (const Case& c : cases) {
    // Only x decides the point; the y of 60 is arbitrary. At x = 260 the nearest point is the one
    // at 300, index 3, and the reading joins both formatters' outputs with " · ".
    pointAt(&chart, {c.x, 60});
    EXPECT_EQ(chart.hoveredIndex(), c.index) << c.x;
    EXPECT_EQ(chart.hoverText(), c.text) << c.x;
    // The reading is mirrored into the tooltip.
    EXPECT_EQ(chart.toolTip(), c.text);
  }
  leave(&chart);
  EXPECT_FALSE(chart.hoveredIndex());
  EXPECT_TRUE(chart.hoverText().isEmpty());

  // Fewer than two points: nothing to read.
  chart.setPoints(pointsOf({3}));
  // With a single point there is no reading, even though the pointer is inside the chart.
  pointAt(&chart, {10, 60});
  EXPECT_FALSE(chart.hoveredIndex());
  // New points drop a reading past their end.
  chart.setPoints(pointsOf({1, 2, 3, 4, 5}));
  pointAt(&chart, {399, 60});
  ASSERT_EQ(chart.hoveredIndex(), 4);
  // Two points leave index 4 past the end, so the reading is dropped rather than moved to the last
  // point.
  chart.setPoints(pointsOf({1, 2}));
  EXPECT_FALSE(chart.hoveredIndex());
}

TEST(LineChartTest, LineColourFollowsTheThemeUnlessGiven) {
  LineChart chart;
  for (const bool dark : {true, false}) {
    Theme::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
    const VantoryColors& c = vantoryColors();
    // Without a colour of its own, the line uses accent in dark mode and gain in light mode.
    EXPECT_EQ(chart.lineColor(), dark ? c.accent : c.gain);
  }
  // The colour is given as a function of the palette, not as a fixed colour.
  chart.setLineColor([](const VantoryColors& c) { return c.loss; });
  EXPECT_EQ(chart.lineColor(), vantoryColors().loss);
  // Theme is process-wide; setting it back to dark leaves later tests starting in the same mode.
  Theme::instance().setMode(ThemeMode::dark);
}

// The line is drawn in its colour in both themes; a hovered point adds its label on the input fill.
TEST(LineChartTest, PaintsTheLineInEitherTheme) {
  for (const bool dark : {true, false}) {
    Theme::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
    LineChart chart;
    chart.resize(200, 80);
    // A level line lies 3 pixels above the bottom and covers the two pixel rows around it.
    chart.setPoints(pointsOf({2, 2, 2}));
    QImage image(chart.size(), QImage::Format_ARGB32);
    // The image is filled with the surface colour first, so pixels the chart leaves alone compare
    // equal to it.
    image.fill(vantoryColors().surface);
    // The flags include DrawChildren but not DrawWindowBackground, so the widget's own background
    // is not painted over the fill.
    chart.render(&image, {}, {}, QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(100, 76).rgb(), chart.lineColor().rgb()) << dark;
    EXPECT_EQ(image.pixelColor(100, 77).rgb(), chart.lineColor().rgb()) << dark;
    // Row 40 is well above the line at row 77, so any stray fill there would show.
    EXPECT_EQ(image.pixelColor(100, 40).rgb(), vantoryColors().surface.rgb()) << "nothing above the line";
  }
  Theme::instance().setMode(ThemeMode::dark);
}

TEST(BarChartTest, BarsGrowFromTheMiddleScaledByTheLargest) {
  BarChart chart;
  // Four bars in two columns give two rows per column, hence the two-row height.
  chart.resize(600, BarChart::kRowHeight * 2);
  chart.setColumns(2);
  chart.setBars({{QStringLiteral("Jan"), 100},
                 {QStringLiteral("Feb"), -50},
                 {QStringLiteral("Mar"), 0},
                 {QStringLiteral("Apr"), -200}});
  struct Case {
    int index;
    double share;  // of half the track
    bool right;
  };
  // The largest magnitude, |−200|, fills half the track. Jan 100 gives 0.5 to the right, Feb −50
  // gives 0.25 to the left, Mar 0 gives nothing and Apr −200 gives the full half to the left.
  const Case cases[] = {{0, 0.5, true}, {1, 0.25, false}, {2, 0, true}, {3, 1, false}};
  for (const Case& c : cases) {
    const QRectF track = chart.trackRect(c.index);
    const QRectF fill = chart.fillRect(c.index);
    ASSERT_GT(track.width(), 0);
    EXPECT_DOUBLE_EQ(track.height(), BarChart::kBarHeight);
    // Fills grow from the track's centre: positive values to the right, negative to the left.
    EXPECT_NEAR(fill.width(), track.width() / 2 * c.share, 1e-9) << c.index;
    if (c.share == 0) {
      EXPECT_TRUE(fill.isEmpty()) << "no bar for nothing";
    } else if (c.right) {
      EXPECT_NEAR(fill.left(), track.center().x(), 1e-9);
    } else {
      EXPECT_NEAR(fill.right(), track.center().x(), 1e-9);
    }
  }
  // Rows fill the first column top to bottom before the second.
  EXPECT_EQ(chart.rowRect(0).left(), 0);
  // Index 1 shares column 0 with index 0, below it; index 2 starts the second column at the top.
  EXPECT_EQ(chart.rowRect(1).left(), 0);
  EXPECT_GT(chart.rowRect(1).top(), chart.rowRect(0).top());
  EXPECT_GT(chart.rowRect(2).left(), chart.rowRect(1).right());
  EXPECT_EQ(chart.rowRect(2).top(), chart.rowRect(0).top());
  // The height hint counts rows per column, not bars.
  EXPECT_EQ(chart.sizeHint().height(), 2 * BarChart::kRowHeight);

  // All zero: tracks without bars.
  chart.setBars({{QStringLiteral("Jan"), 0}, {QStringLiteral("Feb"), 0}});
  EXPECT_TRUE(chart.fillRect(0).isEmpty());
  EXPECT_TRUE(chart.fillRect(1).isEmpty());
}

TEST(BarChartTest, ValueTextsAndPointingAtARow) {
  BarChart chart;
  chart.resize(500, BarChart::kRowHeight * 2);
  chart.setColumns(2);
  // The value formatter turns 0 into a dash; valueText goes through it.
  chart.setValueFormatter([](double v) { return v == 0 ? QStringLiteral("—") : QString::number(v); });
  chart.setBars({{QStringLiteral("Jan"), 12}, {QStringLiteral("Feb"), 0}, {QStringLiteral("Mar"), -3}});
  EXPECT_EQ(chart.valueText(0), QStringLiteral("12"));
  EXPECT_EQ(chart.valueText(1), QStringLiteral("—"));

  // Row 2 is the first row of the second column.
  pointAt(&chart, chart.rowRect(2).center());
  EXPECT_EQ(chart.hoveredIndex(), 2);
  EXPECT_EQ(chart.hoverText(), QStringLiteral("Mar · -3"));
  // Setting a hover formatter re-reads the current hover at once, with no new pointer move.
  chart.setHoverFormatter(
      [](int index, const ChartBar& bar) { return QStringLiteral("#%1 %2").arg(index).arg(bar.label); });
  EXPECT_EQ(chart.hoverText(), QStringLiteral("#2 Mar"));
  EXPECT_EQ(chart.toolTip(), QStringLiteral("#2 Mar"));
  pointAt(&chart, chart.rowRect(0).center());
  EXPECT_EQ(chart.hoverText(), QStringLiteral("#0 Jan"));
  // Below the last row of the second column there is no bar.
  pointAt(&chart, {chart.rowRect(2).center().x(), chart.rowRect(1).center().y()});
  EXPECT_FALSE(chart.hoveredIndex());
  pointAt(&chart, chart.rowRect(1).center());
  leave(&chart);
  EXPECT_FALSE(chart.hoveredIndex());
}

TEST(BarChartTest, PaintsGainsAndLossesInTheirColoursInEitherTheme) {
  for (const bool dark : {true, false}) {
    Theme::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
    BarChart chart;
    chart.resize(300, BarChart::kRowHeight * 2);
    chart.setBars({{QStringLiteral("A"), 10}, {QStringLiteral("B"), -10}});
    QImage image(chart.size(), QImage::Format_ARGB32);
    image.fill(vantoryColors().surface);
    chart.render(&image, {}, {}, QWidget::DrawChildren);
    const auto inside = [](const QRectF& r) {
      // 60 % across the fill and halfway down keeps the sampled pixel off the bar's edges and
      // ends.
      return QPoint(qRound(r.left() + r.width() * 0.6), qRound(r.center().y()));
    };
    EXPECT_EQ(image.pixelColor(inside(chart.fillRect(0))).rgb(), vantoryColors().gain.rgb()) << dark;
    // Positive bars paint in gain and negative bars in loss, in both themes.
    EXPECT_EQ(image.pixelColor(inside(chart.fillRect(1))).rgb(), vantoryColors().loss.rgb()) << dark;
  }
  Theme::instance().setMode(ThemeMode::dark);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
