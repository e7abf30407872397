/*
 * Checks the two colour palettes, the CSS colour strings, how theme-mode text is parsed, how the
 * Theme singleton follows the system setting, the style sheet's effect on a stock control, and the
 * colour chosen for a signed change. The theme tests drive Theme::instance(), which is shared by
 * the whole process, and each sets the mode back to dark when it ends, so later tests start from
 * the same global palette.
 */
#include "ui/core/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTest>
#include <limits>

#include "ui/core/colors.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

TEST(ColorsTest, BothThemesHaveTheirValues) {
  const VantoryColors dark = VantoryColors::darkTheme();
  const VantoryColors light = VantoryColors::lightTheme();
  // rgba() packs alpha with the colour channels, so these comparisons also check each colour's
  // alpha.
  EXPECT_EQ(dark.background.rgba(), 0xFF0F1319u);
  EXPECT_EQ(light.background.rgba(), 0xFFEFE9DDu);
  EXPECT_EQ(dark.accentSoft.rgba(), 0x24D9A544u);
  EXPECT_EQ(light.mutedSoft.rgba(), 0x297A7362u);
  EXPECT_EQ(dark.strongBorder.rgba(), 0xFF3A4352u);
  EXPECT_EQ(light.onAccent.rgba(), 0xFFFFFFFFu);
  EXPECT_EQ(dark.monoStyle.family(), QStringLiteral("IBM Plex Mono"));
}

// What cssColor writes reads back through a style sheet as the same colour, translucent ones included.
TEST(ColorsTest, CssColorSurvivesAStyleSheet) {
  // Fully transparent black is included so that a zero alpha must survive the round trip and not
  // come back opaque.
  for (const QColor& colour : {VantoryColors::darkTheme().text, VantoryColors::darkTheme().accentSoft,
                               VantoryColors::lightTheme().lossSoft, QColor(0, 0, 0, 0)}) {
    QWidget widget;
    widget.setStyleSheet(QStringLiteral("QWidget { color: %1; }").arg(cssColor(colour)));
    // ensurePolished applies the style sheet at once, so the palette read below already reflects
    // it.
    widget.ensurePolished();
    EXPECT_EQ(widget.palette().color(QPalette::WindowText).rgba(), colour.rgba())
        << cssColor(colour).toStdString();
  }
}

TEST(ThemeTest, ModeFromPreferenceText) {
  EXPECT_EQ(themeModeFromText(std::string("light")), ThemeMode::light);
  EXPECT_EQ(themeModeFromText(std::string("dark")), ThemeMode::dark);
  EXPECT_EQ(themeModeFromText(std::string("system")), ThemeMode::system);
  // Unknown text and a missing preference both fall back to system mode and raise no error.
  EXPECT_EQ(themeModeFromText(std::string("purple")), ThemeMode::system);
  EXPECT_EQ(themeModeFromText(std::nullopt), ThemeMode::system);
}

// In system mode the theme follows the system's setting when the platform announces a change.
TEST(ThemeTest, SystemModeFollowsTheSystemLive) {
  Theme& theme = Theme::instance();
  bool systemDark = false;
  // The injected source replaces the platform query, so the systemDark flag alone decides what the
  // theme reads as the system's choice.
  theme.setSystemDarkSource([&systemDark] { return systemDark; });
  theme.setMode(ThemeMode::system);
  theme.apply();
  EXPECT_FALSE(theme.isDark());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), VantoryColors::lightTheme().background);

  systemDark = true;
  QEvent change(QEvent::ThemeChange);
  // Only the ThemeChange event is sent here, with no call to apply(), so the theme must react to
  // the event itself.
  QApplication::sendEvent(qApp, &change);
  EXPECT_TRUE(theme.isDark());
  EXPECT_EQ(vantoryColors().background, VantoryColors::darkTheme().background);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), VantoryColors::darkTheme().background);

  // A chosen theme ignores the system.
  theme.setMode(ThemeMode::light);
  // The same event, now with light chosen, leaves the theme light even though the system reads
  // dark.
  QApplication::sendEvent(qApp, &change);
  EXPECT_FALSE(theme.isDark());
  theme.setMode(ThemeMode::dark);
}

// The style sheet dresses stock controls: an input is filled with inputFill.
TEST(ThemeTest, StockControlsTakeTheTheme) {
  Theme::instance().setMode(ThemeMode::light);
  Theme::instance().apply();
  QLineEdit edit;
  edit.resize(200, 36);
  edit.show();
  // The edit must be exposed before it is grabbed; the point (100, 18) lies in the middle of the
  // 200 × 36 field, away from its border.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
  const QImage image = edit.grab().toImage();
  EXPECT_EQ(image.pixelColor(100, 18).rgb(), VantoryColors::lightTheme().inputFill.rgb());
  // The dark sheet is checked only as text, by the fill's colour name, because just the light
  // theme is applied in this test.
  EXPECT_TRUE(vantoryTheme(true).styleSheet.contains(VantoryColors::darkTheme().inputFill.name()));
  Theme::instance().setMode(ThemeMode::dark);
}

}  // namespace VANTORY_TEST_FILE_ID
TEST(ChangeColorTest, GainLossAndMuted) {
  for (bool dark : {true, false}) {
    const VantoryColors colors = VantoryColors::forBrightness(dark);
    // Zero, negative zero and NaN all map to muted, so only a strictly positive or negative change
    // is coloured.
    EXPECT_EQ(changeColor(colors, 0.01), colors.gain);
    EXPECT_EQ(changeColor(colors, -0.01), colors.loss);
    EXPECT_EQ(changeColor(colors, 0.0), colors.muted);
    EXPECT_EQ(changeColor(colors, -0.0), colors.muted);
    EXPECT_EQ(changeColor(colors, std::numeric_limits<double>::quiet_NaN()), colors.muted);
  }
}

}  // namespace vantory
