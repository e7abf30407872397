#include "ui/core/kit/sparkline.h"

#include <gtest/gtest.h>

#include <QImage>

#include "ui/core/colors.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// Points across a 100 × 48 box: x spreads the values evenly, y puts the lowest 2 above the bottom
// and the highest 2 below the top.
TEST(SparklineTest, PointsSpanTheBoxAndAFlatRunLiesOnTheFloor) {
  struct Case {
    const char* name;
    std::vector<double> values;
    std::vector<QPointF> expected;
  };
  const std::vector<Case> cases = {
      {"none", {}, {}},
      {"one point draws nothing", {12}, {}},
      {"two rising", {10, 20}, {{0, 46}, {100, 2}}},
      {"three with a dip", {20, 10, 15}, {{0, 2}, {50, 46}, {100, 24}}},
      {"flat", {7, 7, 7}, {{0, 46}, {50, 46}, {100, 46}}},
  };
  for (const Case& c : cases) {
    const std::vector<QPointF> got = Sparkline::points(c.values, 100, 48);
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x(), c.expected[i].x(), 1e-9) << c.name << " " << i;
      EXPECT_NEAR(got[i].y(), c.expected[i].y(), 1e-9) << c.name << " " << i;
    }
  }
}

// The line is green when the month ended at or above its start, red otherwise; with a single
// point nothing is painted and the colour follows the fallback change.
TEST(SparklineTest, ColourFollowsTheRunAndASinglePointPaintsNothing) {
  Sparkline line(48);
  line.resize(120, 48);
  line.setValues({10, 12, 9});
  EXPECT_FALSE(line.rising());
  line.setValues({10, 8, 10});
  EXPECT_TRUE(line.rising());
  QImage picture(line.size(), QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  line.render(&picture, {}, {}, QWidget::RenderFlags());
  bool green = false;
  for (int x = 0; x < picture.width() && !green; ++x) {
    for (int y = 0; y < picture.height() && !green; ++y) {
      const QColor pixel = picture.pixelColor(x, y);
      green = pixel.alpha() == 255 && pixel.rgb() == vantoryColors().gain.rgb();
    }
  }
  EXPECT_TRUE(green);

  line.setValues({10}, -1.5);
  EXPECT_FALSE(line.rising());
  picture.fill(Qt::transparent);
  line.render(&picture, {}, {}, QWidget::RenderFlags());
  for (int x = 0; x < picture.width(); ++x) {
    for (int y = 0; y < picture.height(); ++y)
      ASSERT_EQ(picture.pixelColor(x, y).alpha(), 0) << x << "," << y;
  }
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
