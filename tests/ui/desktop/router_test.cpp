/*
 * Tests the desktop router's redirect rules, route matching with parameters and queries, the page
 * stack under push and pop, and the widgets that show that stack. Router keeps a list of pages
 * whose first entry is the main page; each further page is a window stacked above it. RouterView
 * shows the first page as basePage() and the rest as windows(). Redirects come from firstRunRule,
 * fed a flag the test can flip. DesktopWindow::sizeFor derives each window's size from its route's
 * requested width and the main window size.
 */
#include "ui/core/router.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "ui/desktop/desktop_rail.h"
#include "ui/desktop/desktop_routes.h"
#include "ui/desktop/desktop_shell.h"
#include "ui/desktop/desktop_window.h"
#include "ui/desktop/router_view.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// The redirect lambda reads *firstRun on every call. The bool must therefore outlive the router,
// and it may be changed between resolves.
std::unique_ptr<Router> makeRouter(const bool* firstRun, DesktopViews views = {}) {
  return std::unique_ptr<Router>(
      desktopRouter([firstRun](const RouteState& s) { return firstRunRule(*firstRun, s.path); }, views));
}

TEST(RedirectTest, FirstRunAndDesktopRulesAsATable) {
  struct Case {
    bool firstRun;
    const char* location;
    const char* expected;
  };
  // During the first run only /welcome and /account (query kept) pass through. Afterwards /welcome
  // goes to /home, and the bare /watchlist, /performance and /more go to /home, while deeper paths
  // under them are kept.
  const Case cases[] = {
      {true, "/home", "/welcome"},
      {true, "/home/settings", "/welcome"},
      {true, "/welcome", "/welcome"},
      {true, "/account", "/account"},
      {true, "/account?create=1", "/account?create=1"},
      {true, "/watchlist", "/welcome"},
      {true, "/more/tickets", "/welcome"},
      {false, "/welcome", "/home"},
      {false, "/home", "/home"},
      {false, "/account", "/account"},
      {false, "/watchlist", "/home"},
      {false, "/performance", "/home"},
      {false, "/more", "/home"},
      {false, "/more/tickets", "/more/tickets"},
      {false, "/watchlist/x", "/watchlist/x"},
  };
  for (const Case& c : cases) {
    bool firstRun = c.firstRun;
    auto router = makeRouter(&firstRun);
    EXPECT_EQ(router->resolve(QString::fromLatin1(c.location)), QString::fromLatin1(c.expected))
        << c.firstRun << " " << c.location;
  }
}

TEST(RouterTest, MatchesNestedRoutesWithParametersAndQuery) {
  bool firstRun = false;
  auto router = makeRouter(&firstRun);
  router->go(QStringLiteral("/home/stock/VOLV-B.ST/trades"));
  const auto& pages = router->pages();
  // There is one page per nesting level: the main page, the stock page holding the ticker, and the
  // trades window, whose route asks for width 900.
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].route->path, QStringLiteral("/home"));
  EXPECT_EQ(pages[1].state.location, QStringLiteral("/home/stock/VOLV-B.ST"));
  EXPECT_EQ(pages[2].route->width, 900);
  EXPECT_EQ(pages[2].state.param(QStringLiteral("ticker")), QStringLiteral("VOLV-B.ST"));

  router->go(QStringLiteral("/home/portfolio?tab=portfolios"));
  // Going to a shallower path drops the deeper pages, and the query stays in the last page's
  // state.
  ASSERT_EQ(router->pages().size(), 2u);
  EXPECT_EQ(router->pages().back().state.queryValue(QStringLiteral("tab")), QStringLiteral("portfolios"));

  // A window reached directly lies over the main page.
  router->go(QStringLiteral("/more/tickets"));
  ASSERT_EQ(router->pages().size(), 2u);
  EXPECT_EQ(router->pages().front().state.location, QStringLiteral("/home"));
  EXPECT_EQ(router->location(), QStringLiteral("/more/tickets"));
}

TEST(RouterTest, UnknownPathsAndBadIdsGiveTheErrorPage) {
  bool firstRun = false;
  auto router = makeRouter(&firstRun);
  // Each failed match leaves a single page with a null route. The cases are an unknown path, a
  // non-numeric id, an id with trailing letters, and a stock path without its ticker.
  for (const char* bad : {"/nowhere", "/home/ticket/abc", "/more/tickets/12x", "/home/stock"}) {
    router->go(QString::fromLatin1(bad));
    ASSERT_EQ(router->pages().size(), 1u) << bad;
    EXPECT_EQ(router->pages().front().route, nullptr) << bad;
  }
  router->go(QStringLiteral("/home/ticket/42"));
  ASSERT_EQ(router->pages().size(), 2u);
  EXPECT_EQ(router->pages().back().state.param(QStringLiteral("id")), QStringLiteral("42"));
}

TEST(RouterTest, PushStacksWindowsAndPopReturnsBeneath) {
  bool firstRun = false;
  auto router = makeRouter(&firstRun);
  // The main page's key is kept to show that pushes and pops leave that page in place.
  const QString shellKey = router->pages().front().key;
  router->push(QStringLiteral("/home/trades"));
  router->push(QStringLiteral("/home/stock/AAPL/trades"));
  ASSERT_EQ(router->pages().size(), 3u);
  EXPECT_EQ(router->location(), QStringLiteral("/home/stock/AAPL/trades"));
  EXPECT_TRUE(router->pop());
  EXPECT_EQ(router->location(), QStringLiteral("/home/trades"));
  EXPECT_TRUE(router->pop());
  // pop returns false once only the main page is left.
  EXPECT_FALSE(router->pop());
  // The main page was never rebuilt.
  EXPECT_EQ(router->pages().front().key, shellKey);
}

// openStock from inside the shell encodes the ticker; the stock window receives it intact.
TEST(RouterViewTest, EncodedTickerReachesTheStockWindowIntact) {
  bool firstRun = false;
  QString received;
  DesktopViews views;
  Router* routerPtr = nullptr;
  // The lambdas capture routerPtr by reference, so they see the pointer assigned after makeRouter
  // has returned.
  views.shell = [&routerPtr](const RouteState&) { return new DesktopShell(routerPtr); };
  views.stock = [&received](const RouteState& s) {
    received = s.param(QStringLiteral("ticker"));
    return placeholderView(received);
  };
  auto router = makeRouter(&firstRun, views);
  routerPtr = router.get();
  RouterView view(router.get());
  view.resize(1440, 900);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

  auto* shell = qobject_cast<DesktopShell*>(view.basePage());
  ASSERT_NE(shell, nullptr);
  // The three tickers hold a caret, a dot and dash, and the characters that split paths and
  // queries. All must come through encoding and matching unchanged.
  for (const char* ticker : {"^OMX", "VOLV-B.ST", "A/B C?&#%"}) {
    openStock(shell->grid()->panel(QStringLiteral("pc-trade")), QString::fromLatin1(ticker));
    EXPECT_EQ(received, QString::fromLatin1(ticker));
    EXPECT_EQ(view.windows().size(), 1u);
    // Popping after each open keeps one window at a time, which the size check above relies on.
    router->pop();
  }
  openStock(shell, QStringLiteral("^OMX"));
  // The caret appears percent-encoded as %5E in the location.
  EXPECT_EQ(router->location(), QStringLiteral("/home/stock/%5EOMX"));
  // From inside the stock window, the trade log opens above it.
  openTradeLog(view.windows().back()->window()->view(), QStringLiteral("^OMX"));
  EXPECT_EQ(router->location(), QStringLiteral("/home/stock/%5EOMX/trades"));
  EXPECT_EQ(view.windows().size(), 2u);

  // The close button and a click on the barrier pop one window each.
  QTest::mouseClick(view.windows().back()->window()->closeButton(), Qt::LeftButton);
  EXPECT_EQ(view.windows().size(), 1u);
  // Windows are centred at least 32 pixels from each edge, so (5, 5) lies on the barrier, outside
  // the window.
  QTest::mouseClick(view.windows().back(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(view.windows().empty());
  EXPECT_EQ(router->location(), QStringLiteral("/home"));
}

TEST(RouterViewTest, RailButtonsOpenTheirWindows) {
  bool firstRun = false;
  DesktopViews views;
  Router* routerPtr = nullptr;
  views.shell = [&routerPtr](const RouteState&) { return new DesktopShell(routerPtr); };
  auto router = makeRouter(&firstRun, views);
  routerPtr = router.get();
  RouterView view(router.get());
  view.resize(1440, 900);
  view.show();
  auto* shell = qobject_cast<DesktopShell*>(view.basePage());
  ASSERT_NE(shell, nullptr);
  // One path per rail button, in order. The second button has no route here and is skipped.
  const char* expected[] = {"/home/settings", nullptr, "/home/trades", "/home/alerts", "/more/account"};
  const auto& buttons = shell->findChild<DesktopRail*>() ? shell->findChild<DesktopRail*>()->buttons()
                                                         : std::vector<QToolButton*>{};
  ASSERT_EQ(buttons.size(), 5u);
  EXPECT_EQ(buttons[0]->toolTip(), QStringLiteral("Settings"));
  EXPECT_EQ(buttons[1]->toolTip(), QStringLiteral("Browse stock lists"));
  for (size_t i = 0; i < 5; ++i) {
    if (expected[i] == nullptr) continue;
    QTest::mouseClick(buttons[i], Qt::LeftButton);
    EXPECT_EQ(router->location(), QString::fromLatin1(expected[i]));
    // Each window is popped, so the next click starts again from the main page.
    router->pop();
  }
}

TEST(DesktopWindowTest, SizeRule) {
  struct Case {
    double requested;
    QSize main;
    QSize expected;
  };
  // Every case fits width = min(requested, main width − 64) and height = min(820, main height −
  // 64). For example, 963 × 884 gives 899 and 820, and 600 × 600 gives 536 and 536.
  const Case cases[] = {
      {900, {1440, 900}, {900, 820}}, {900, {964, 900}, {900, 820}}, {900, {963, 884}, {899, 820}},
      {640, {800, 883}, {640, 819}},  {560, {600, 600}, {536, 536}}, {760, {1440, 884}, {760, 820}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DesktopWindow::sizeFor(c.requested, c.main), c.expected)
        << c.requested << " in " << c.main.width() << "x" << c.main.height();
  }
}

TEST(DesktopWindowTest, WindowsFollowTheMainWindowSize) {
  bool firstRun = false;
  auto router = makeRouter(&firstRun);
  RouterView view(router.get());
  view.resize(1440, 900);
  view.show();
  router->push(QStringLiteral("/home/stock/AAPL"));
  router->push(QStringLiteral("/home/settings"));
  ASSERT_EQ(view.windows().size(), 2u);
  EXPECT_EQ(view.windows()[0]->window()->size(), QSize(900, 820));
  EXPECT_EQ(view.windows()[1]->window()->size(), QSize(640, 820));
  // Resizing the main window resizes the open windows. At 900 × 700 the stock window is capped at
  // 836 × 636, while the settings window keeps its 640 width.
  view.resize(900, 700);
  EXPECT_EQ(view.windows()[0]->window()->size(), QSize(836, 636));
  EXPECT_EQ(view.windows()[1]->window()->size(), QSize(640, 636));
  // Centred: at least 32 pixels from every edge.
  EXPECT_EQ(view.windows()[0]->window()->geometry(), QRect(32, 32, 836, 636));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
