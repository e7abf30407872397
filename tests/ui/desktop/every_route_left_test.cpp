// Every window a person can reach from the rail, a panel or the welcome view has a visible way out:
// the window's own close button, which leads back to the page it was opened over. A table over the
// routes, through the program's real root view.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include "tests/ui/features/app_window_fixture.h"
#include "ui/core/router.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

using RoutesLeftTest = testing::AppWindowTest;

// The topmost visible close button of a floating window: the one the person sees and can reach.
QAbstractButton* visibleClose(QWidget* root) {
  QAbstractButton* found = nullptr;
  for (auto* button : root->findChildren<QAbstractButton*>(QStringLiteral("desktopWindowClose"))) {
    if (button->isVisible()) found = button;  // later windows stack over earlier ones
  }
  return found;
}

TEST_F(RoutesLeftTest, EveryWindowClosesBackToWhereItWasOpened) {
  const QString stock = QStringLiteral("/home/stock/VOLV-B.ST");
  struct Case {
    QString from;
    QString opened;
  };
  const Case cases[] = {
      {QStringLiteral("/home"), QStringLiteral("/home/settings")},
      {QStringLiteral("/home"), QStringLiteral("/home/trades")},
      {QStringLiteral("/home"), QStringLiteral("/home/alerts")},
      {QStringLiteral("/home"), QStringLiteral("/home/portfolio")},
      {QStringLiteral("/home"), QStringLiteral("/home/portfolio?tab=portfolios")},
      {QStringLiteral("/home"), stock},
      {stock, stock + QStringLiteral("/trades")},
      {QStringLiteral("/home/settings"), QStringLiteral("/more/account")},
      {QStringLiteral("/home/settings"), QStringLiteral("/more/report-bug")},
      {QStringLiteral("/home/settings"), QStringLiteral("/more/tickets")},
      // Trades from a broker's export file, from either of its entries.
      {QStringLiteral("/home/settings"), QStringLiteral("/home/import")},
      {QStringLiteral("/home/trades"), QStringLiteral("/home/import")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened.toStdString());
    app_->router()->go(c.from);
    app_->router()->push(c.opened);
    QTest::qWait(50);
    ASSERT_EQ(app_->router()->location(), c.opened);
    QAbstractButton* close = visibleClose(root_);
    ASSERT_NE(close, nullptr) << "no way out";
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_COMPARE(app_->router()->location(), c.from);
  }
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
