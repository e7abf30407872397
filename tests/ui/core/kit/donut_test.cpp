/*
 * Exercises the Donut widget: its accessible text built from values, labels, selection and fee
 * share in English and Swedish, its fixed segment colours, the size of its centre disc and the
 * pixels it paints. Language and Theme are process-wide singletons, so each test sets the language
 * or mode it relies on, and the Swedish test restores English when it ends.
 */
#include "ui/core/kit/donut.h"

#include <gtest/gtest.h>

#include <QImage>

#include "l10n/language.h"
#include "ui/core/colors.h"
#include "ui/core/theme.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

TEST(DonutTest, AccessibleLabels) {
  // The label's words come from the current language, so the preference is set before any donut is
  // built.
  Language::instance().setPreference(QStringLiteral("en"));
  struct Case {
    std::vector<double> values;
    QStringList labels;
    std::optional<int> selected;
    double fees;
    QString expected;
  };
  // Shares round to whole percents (1 and 2 give 33 and 67), and zero values still print as 0 %.
  // The fee share is a fraction shown as a percent: 0.034 gives 3 %, and 1.7 shows as 100 %. The
  // selected segment gets "(selected)" after its share.
  const Case cases[] = {
      {{60, 40},
       {QStringLiteral("Tech"), QStringLiteral("Banks")},
       std::nullopt,
       0,
       QStringLiteral("Tech 60 %, Banks 40 %")},
      {{60, 40},
       {QStringLiteral("Tech"), QStringLiteral("Banks")},
       1,
       0.034,
       QStringLiteral("Tech 60 %, Banks 40 % (selected), fees and tax 3 %")},
      {{0, 0}, {QStringLiteral("A"), QStringLiteral("B")}, std::nullopt, 0, QStringLiteral("A 0 %, B 0 %")},
      {{1, 2},
       {QStringLiteral("A"), QStringLiteral("B")},
       std::nullopt,
       1.7,
       QStringLiteral("A 33 %, B 67 %, fees and tax 100 %")},
  };
  for (const Case& c : cases) {
    Donut donut;
    donut.setValues(c.values, c.labels);
    donut.setSelected(c.selected);
    donut.setFeeShare(c.fees);
    EXPECT_EQ(donut.accessibleLabel(), c.expected);
    // accessibleName carries the same text as accessibleLabel.
    EXPECT_EQ(donut.accessibleName(), c.expected);
  }
}

TEST(DonutTest, SwedishLabelWords) {
  Language::instance().setPreference(QStringLiteral("sv"));
  Donut donut;
  donut.setValues({1, 1}, {QStringLiteral("A"), QStringLiteral("B")});
  donut.setSelected(0);
  donut.setFeeShare(0.5);
  EXPECT_EQ(donut.accessibleLabel(), QStringLiteral("A 50 % (vald), B 50 %, avgifter och skatt 50 %"));
  Language::instance().setPreference(QStringLiteral("en"));
}

TEST(DonutTest, ColoursRepeatFromTheEighthValue) {
  const QRgb expected[] = {0xFFD9A544, 0xFF6C8EF5, 0xFF34D399, 0xFFB583E0,
                           0xFFF0645A, 0xFF4FC1E9, 0xFF8992A3};
  // Seven fixed colours; segmentColor wraps them by index, so 7 repeats 0 and 15 repeats 1.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Donut::segmentColor(i).rgba(), expected[i]);
  EXPECT_EQ(Donut::segmentColor(7), Donut::segmentColor(0));
  EXPECT_EQ(Donut::segmentColor(15), Donut::segmentColor(1));
}

TEST(DonutTest, CentreDiscShrinksWithFees) {
  Donut donut;
  donut.setDiameter(200);
  donut.setThickness(22);
  // 200 − 2 × 22 = 156: with no fees, the disc fills the ring's hole.
  EXPECT_DOUBLE_EQ(donut.centreDiameter(), 156);
  donut.setFeeShare(0.1);
  // A fee share of 0.1 takes 20 more pixels off at this size.
  EXPECT_DOUBLE_EQ(donut.centreDiameter(), 136);
}

// What is painted: the first segment starts at the top in the first colour; an all-zero chart is
// only the empty ring in `raised`.
TEST(DonutTest, PaintsSegmentsClockwiseFromTheTop) {
  // Dark mode is set explicitly, because the empty-ring check compares against the current
  // palette's raised colour.
  Theme::instance().setMode(ThemeMode::dark);
  Donut donut;
  donut.setDiameter(200);
  donut.setThickness(30);
  donut.resize(donut.sizeHint());
  const QPoint c(donut.width() / 2, donut.height() / 2);
  // Points in the middle of the ring, a little right of the top and a little left of it.
  const QPoint rightOfTop(c.x() + 20, c.y() - 84);
  // With diameter 200 and thickness 30, the ring spans radii 70 to 100; a point at (±20, −84) lies
  // about 86 pixels from the centre, inside the ring on either side of the top.
  const QPoint leftOfTop(c.x() - 20, c.y() - 84);

  donut.setValues({1, 1}, {QStringLiteral("A"), QStringLiteral("B")});
  QImage image = donut.grab().toImage();
  EXPECT_EQ(image.pixelColor(rightOfTop).rgb(), Donut::segmentColor(0).rgb());
  // With two equal values, the first segment runs clockwise from the top over the right half, so
  // just left of the top already belongs to the second.
  EXPECT_EQ(image.pixelColor(leftOfTop).rgb(), Donut::segmentColor(1).rgb());

  donut.setValues({0, 0}, {QStringLiteral("A"), QStringLiteral("B")});
  image = donut.grab().toImage();
  // With all values zero, no segment is drawn and the ring shows the raised colour.
  EXPECT_EQ(image.pixelColor(rightOfTop).rgb(), vantoryColors().raised.rgb());
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
