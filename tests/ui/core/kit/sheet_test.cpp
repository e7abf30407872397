// Modal surfaces of the kit: their corners, round where the window system shows what lies beneath
// and square and opaque where it would show black.

#include "ui/core/kit/sheet.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "ui/core/colors.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// A sheet of a fixed size, painted off screen.
QImage paintedSheet(PcSheet::Shape shape, bool rounded) {
  PcSheet sheet(nullptr, shape);
  sheet.setAttribute(Qt::WA_DeleteOnClose, false);
  sheet.setRounded(rounded);
  sheet.resize(200, 120);
  return sheet.grab().toImage();
}

TEST(SheetTest, CornersAreSeeThroughOnlyWhereRoundAndTheSurfaceElsewhere) {
  const QRgb surface = vantoryColors().surface.rgba();
  struct Case {
    PcSheet::Shape shape;
    bool rounded;
    bool topRound;
    bool bottomRound;
  };
  for (const Case& k :
       {Case{PcSheet::Shape::dialog, true, true, true}, Case{PcSheet::Shape::bottom, true, true, false},
        Case{PcSheet::Shape::dialog, false, false, false},
        Case{PcSheet::Shape::bottom, false, false, false}}) {
    SCOPED_TRACE(testing::Message() << "bottom " << (k.shape == PcSheet::Shape::bottom) << " rounded "
                                    << k.rounded);
    const QImage image = paintedSheet(k.shape, k.rounded);
    const int right = image.width() - 2;
    const int bottom = image.height() - 2;
    for (const auto& [corner, round] :
         {std::pair{QPoint(1, 1), k.topRound}, std::pair{QPoint(right, 1), k.topRound},
          std::pair{QPoint(1, bottom), k.bottomRound}, std::pair{QPoint(right, bottom), k.bottomRound}}) {
      const QRgb pixel = image.pixel(corner);
      if (round) {
        EXPECT_EQ(qAlpha(pixel), 0) << corner.x() << "," << corner.y();
      } else {
        EXPECT_EQ(pixel, surface) << corner.x() << "," << corner.y();
      }
    }
    EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2), surface);
  }
}

// Only an X11 desktop without a compositing manager takes the square corners.
TEST(SheetTest, SheetsAreRoundWhereTheWindowSystemComposites) {
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) GTEST_SKIP() << "depends on the X desktop";
  EXPECT_TRUE(windowSystemComposites());
  QWidget host;
  QPointer<PcSheet> question = questionFrame(&host);
  EXPECT_TRUE(question->rounded());
  EXPECT_TRUE(question->testAttribute(Qt::WA_TranslucentBackground));
  question->setRounded(false);
  EXPECT_FALSE(question->testAttribute(Qt::WA_TranslucentBackground));
  delete question;
}

// The sheet rests on the bottom edge of the window, as wide as allowed and as tall as its content.
TEST(SheetTest, BottomSheetRestsOnTheWindowsFootAndFitsItsContent) {
  QWidget window;
  window.setGeometry(100, 100, 900, 700);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  auto* filler = new QLabel(QStringLiteral("content"), content);
  filler->setFixedHeight(300);
  column->addWidget(filler);
  QPointer<PcSheet> sheet = showBottomSheet(&window, content, 560);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return sheet->geometry().bottom() == window.geometry().bottom(); }, 2000));
  EXPECT_EQ(sheet->width(), 560);
  EXPECT_EQ(sheet->geometry().center().x(), window.geometry().center().x());
  EXPECT_GE(sheet->height(), 300);
  EXPECT_LT(sheet->height(), 320);
  sheet->reject();
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
