/*
 * Checks the panel grid's layout function and its widget. computeGridLayout turns a grid size into
 * a GridLayout: a wide flag, a scroll flag, one rectangle per panel key and a content height.
 * PanelGrid applies that layout to panels built by a factory callback. The table tests probe the
 * exact wide and fill thresholds, the margins, gaps and width ratios of the wide layout, and the
 * order of the narrow single column. The widget tests check that the factory runs once for all
 * five keys, either on first show or on the first panel() request, and that DesktopShell gives its
 * grid the window width minus the rail.
 */
#include "ui/desktop/panel_grid.h"

#include <gtest/gtest.h>

#include <QTest>

#include "ui/core/kit/panel.h"
#include "ui/desktop/desktop_routes.h"
#include "ui/desktop/desktop_shell.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// Content width 1180 (grid 1116) is the first wide one; grid height 796 the first that fills.
TEST(PanelGridTest, LayoutAtTheThresholds) {
  struct Case {
    int width;
    int height;
    bool wide;
    bool scrolls;
    int bottomBand;  // height of the trade panel
  };
  // The trade panel starts at 20 + 460 + 16 = 496 and ends 20 above the bottom, so a height of 900
  // gives 900 − 516 = 384 and 836 gives 320. At 795 the grid scrolls, and the expected band
  // becomes 400 instead of 279. Narrow layouts use a fixed 460.
  const Case cases[] = {
      {1116, 900, true, false, 900 - 516}, {1115, 900, false, true, 460}, {1116, 796, true, false, 280},
      {1116, 795, true, true, 400},        {1376, 836, true, false, 320}, {736, 1200, false, true, 460},
  };
  for (const Case& c : cases) {
    const GridLayout layout = computeGridLayout(c.width, c.height);
    EXPECT_EQ(layout.wide, c.wide) << c.width << "x" << c.height;
    EXPECT_EQ(layout.scrolls, c.scrolls) << c.width << "x" << c.height;
    EXPECT_EQ(layout.panels.value(PanelKey::trade).height(), c.bottomBand) << c.width << "x" << c.height;
  }
}

// The panels are made in their place in the grid, once: when the grid is first shown, or earlier
// when one is asked for. Made before showing, they are still shown and laid out with the grid.
TEST(PanelGridTest, PanelsAreMadeInPlaceWhenFirstNeeded) {
  // Both orders run: false shows the window first, and true asks for a panel before anything is
  // shown.
  for (const bool askFirst : {false, true}) {
    SCOPED_TRACE(askFirst);
    std::vector<QString> made;
    QWidget window;
    auto* grid = new PanelGrid(
        [&made](const QString& key, QWidget* parent) {
          made.push_back(key);
          return DesktopShell::emptyPanel(key, parent);
        },
        &window);
    grid->resize(1376, 836);
    // A resize alone, while hidden, must not run the factory.
    EXPECT_TRUE(made.empty());
    if (askFirst) {
      ASSERT_NE(grid->panel(PanelKey::trade), nullptr);
      // Asking for one panel makes all five at once.
      EXPECT_EQ(made.size(), 5u);
    }
    window.resize(1376, 836);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(made.size(), 5u);
    for (const QString& key : made) {
      QWidget* panel = grid->panel(key);
      ASSERT_NE(panel, nullptr) << key.toStdString();
      // Each panel's parent must be grid->widget(), and its geometry must be the rectangle the
      // current layout gives its key.
      EXPECT_EQ(panel->parentWidget(), grid->widget()) << key.toStdString();
      EXPECT_TRUE(panel->isVisible()) << key.toStdString();
      EXPECT_EQ(panel->geometry(), grid->currentLayout().panels.value(key)) << key.toStdString();
    }
    // Still five after the loop, so looking panels up never runs the factory again.
    EXPECT_EQ(made.size(), 5u);
  }
}

TEST(PanelGridTest, WideLayoutShares) {
  const GridLayout layout = computeGridLayout(1376, 836);
  const QRect portfolio = layout.panels.value(PanelKey::portfolio);
  const QRect positions = layout.panels.value(PanelKey::positions);
  const QRect tracked = layout.panels.value(PanelKey::tracked);
  const QRect trade = layout.panels.value(PanelKey::trade);
  const QRect stats = layout.panels.value(PanelKey::stats);
  // 20-pixel margin, 16-pixel gaps, top band 460 high.
  EXPECT_EQ(portfolio.topLeft(), QPoint(20, 20));
  EXPECT_EQ(portfolio.height(), 460);
  EXPECT_EQ(positions.left(), portfolio.right() + 1 + 16);
  EXPECT_EQ(tracked.left(), positions.right() + 1 + 16);
  EXPECT_EQ(tracked.right() + 1, 1376 - 20);
  EXPECT_EQ(trade.top(), 20 + 460 + 16);
  EXPECT_EQ(stats.right() + 1, 1376 - 20);
  EXPECT_EQ(stats.bottom() + 1, 836 - 20);
  // 11 : 10 across the top, 15 : 10 inside the left part, 11 : 10 across the bottom.
  const int room = 1376 - 40 - 16;
  EXPECT_NEAR(portfolio.width() + 16 + positions.width(), room * 11.0 / 21, 1);
  EXPECT_NEAR(portfolio.width() / static_cast<double>(positions.width()), 1.5, 0.01);
  EXPECT_NEAR(trade.width() / static_cast<double>(stats.width()), 1.1, 0.01);
}

TEST(PanelGridTest, NarrowColumnOrderAndHeights) {
  const GridLayout layout = computeGridLayout(900, 700);
  const std::pair<QString, int> expected[] = {{PanelKey::portfolio, 380},
                                              {PanelKey::positions, 360},
                                              {PanelKey::trade, 460},
                                              {PanelKey::stats, 560},
                                              {PanelKey::tracked, 460}};
  // Every narrow panel is 860 wide (900 − 2 × 20), and the next one starts 16 below. y runs 20,
  // 416, 792, 1268, 1844 and ends at 2320.
  int y = 20;
  for (const auto& [key, height] : expected) {
    EXPECT_EQ(layout.panels.value(key), QRect(20, y, 900 - 40, height)) << key.toStdString();
    y += height + 16;
  }
  // contentHeight is the last bottom plus the margin: 2320 − 16 + 20 = 2324.
  EXPECT_EQ(layout.contentHeight, y - 16 + 20);
}

// In a real shell the grid gets the window width minus the 64-pixel rail.
TEST(PanelGridTest, ShellSwitchesLayoutWithTheWindow) {
  struct Case {
    QSize window;
    bool wide;
    bool scrolls;
  };
  const Case cases[] = {{{1180, 900}, true, false},
                        {{1179, 900}, false, true},
                        {{1440, 796}, true, false},
                        {{1440, 795}, true, true}};
  for (const Case& c : cases) {
    Router router({}, {});
    DesktopShell shell(&router);
    shell.resize(c.window);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    // The grid width follows the window, so 1180 − 64 = 1116 is the first wide width. The cases
    // show that the window heights 796 and 795 hit the same fill threshold as computeGridLayout.
    EXPECT_EQ(shell.grid()->width(), c.window.width() - 64);
    EXPECT_EQ(shell.grid()->currentLayout().wide, c.wide) << c.window.width() << "x" << c.window.height();
    EXPECT_EQ(shell.grid()->currentLayout().scrolls, c.scrolls)
        << c.window.width() << "x" << c.window.height();
    for (const QString& key :
         {PanelKey::portfolio, PanelKey::positions, PanelKey::trade, PanelKey::stats, PanelKey::tracked}) {
      auto* panel = qobject_cast<PcPanel*>(shell.grid()->panel(key));
      ASSERT_NE(panel, nullptr) << key.toStdString();
      EXPECT_EQ(panel->objectName(), key);
      EXPECT_FALSE(panel->title().isEmpty());
    }
  }
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
