// The card every panel sits on: its header takes room only when it holds something, and a card
// with a tap action behaves as a button.

#include "ui/core/kit/panel.h"

#include <gtest/gtest.h>

#include <QLayout>
#include <QTest>

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

void showAndLayOut(QWidget& widget) {
  widget.resize(320, 200);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
}

TEST(PanelTest, BodyStartsAtThePaddingUnlessAHeaderIsShown) {
  PcPanel card;
  card.setPadding(16);
  auto* content = new QWidget();
  card.setBody(content);
  showAndLayOut(card);
  EXPECT_EQ(content->pos(), QPoint(16, 16));

  // A title arriving later pushes the body below it and the gap.
  card.setTitle(QStringLiteral("Stats"));
  QTest::qWait(1);
  card.layout()->activate();
  EXPECT_GE(content->y(), 16 + 20 + 14);

  // A custom title element in place of the title is a header too.
  PcPanel titled;
  auto* custom = new QWidget();
  custom->setFixedHeight(30);
  titled.setTitleWidget(custom);
  auto* body = new QWidget();
  titled.setBody(body);
  showAndLayOut(titled);
  EXPECT_EQ(body->y(), PcPanel::kPadding + 30 + 14);
}

TEST(PanelTest, TapActionMakesTheCardAButton) {
  int taps = 0;
  PcPanel card;
  card.setTapAction([&taps] { ++taps; }, QStringLiteral("Portfolios"));
  showAndLayOut(card);
  EXPECT_EQ(card.accessibleName(), QStringLiteral("Portfolios"));
  EXPECT_EQ(card.focusPolicy(), Qt::StrongFocus);
  QTest::mouseClick(&card, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
  // Let go outside the card: no tap.
  QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(-5, 250));
  EXPECT_EQ(taps, 1);
  QTest::keyClick(&card, Qt::Key_Space);
  QTest::keyClick(&card, Qt::Key_Return);
  EXPECT_EQ(taps, 3);

  PcPanel plain(QStringLiteral("Stats"));
  showAndLayOut(plain);
  EXPECT_FALSE(plain.tappable());
  EXPECT_EQ(plain.focusPolicy(), Qt::NoFocus);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
