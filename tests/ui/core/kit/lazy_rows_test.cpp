// A scrolled list whose rows are made as far as they are seen: how many are due, the height kept for
// the others, and more rows as the list scrolls.

#include "ui/core/kit/lazy_rows.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTest>
#include <QVBoxLayout>
#include <vector>

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

constexpr int kRowHeight = 20;

class Row : public QWidget {
 public:
  Row() { setFixedHeight(kRowHeight); }
  [[nodiscard]] QSize minimumSizeHint() const override { return {10, kRowHeight}; }
  [[nodiscard]] QSize sizeHint() const override { return {10, kRowHeight}; }
};

// A list of `count` rows of 20 pixels with no spacing, shown 200 pixels tall, making rows as told.
class LazyList {
 public:
  explicit LazyList(std::size_t count) : count_(count) {
    scroll_.setWidgetResizable(true);
    scroll_.setFrameShape(QFrame::NoFrame);
    auto* box = new QWidget();
    layout_ = new QVBoxLayout(box);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    auto* spacer = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout_->addItem(spacer);
    layout_->addStretch(1);
    scroll_.setWidget(box);
    rows_ = new LazyRows(
        &scroll_, layout_, spacer, [this] { place(); }, &scroll_);
  }

  void place(std::size_t atLeast = 0) {
    bool made = false;
    while (made_.size() < count_ && rows_->due(made_.size(), atLeast)) {
      auto* row = new Row();
      layout_->insertWidget(static_cast<int>(made_.size()), row);
      row->show();
      rows_->measure(*row, layout_->spacing());
      made_.push_back(row);
      made = true;
    }
    rows_->reserve(count_ - made_.size(), made);
  }

  void show(int height = 200) {
    scroll_.resize(300, height);
    scroll_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll_));
  }

  [[nodiscard]] std::size_t made() const { return made_.size(); }
  [[nodiscard]] int contentHeight() const { return scroll_.widget()->height(); }
  QScrollArea& scroll() { return scroll_; }
  LazyRows& rows() { return *rows_; }

 private:
  std::size_t count_;
  QScrollArea scroll_;
  QVBoxLayout* layout_;
  LazyRows* rows_;
  std::vector<QWidget*> made_;
};

TEST(LazyRowsTest, RowsAreMadeAsFarAsSeenAndTheRestKeepsItsHeight) {
  LazyList list(100);
  list.show();
  list.place();
  // 200 pixels seen: ten rows, and two more below.
  EXPECT_EQ(list.made(), 12U);
  EXPECT_EQ(list.rows().pitch(), kRowHeight);
  EXPECT_EQ(list.contentHeight(), 100 * kRowHeight) << "the scroll range is that of the whole list";

  // Scrolling makes the rows that come into view, and the height stays that of the whole list.
  list.scroll().verticalScrollBar()->setValue(500);
  EXPECT_EQ(list.made(), 37U);
  EXPECT_EQ(list.contentHeight(), 100 * kRowHeight);
  list.scroll().verticalScrollBar()->setValue(list.scroll().verticalScrollBar()->maximum());
  EXPECT_EQ(list.made(), 100U);
  EXPECT_EQ(list.contentHeight(), 100 * kRowHeight);

  // A taller view asks for more rows.
  LazyList taller(100);
  taller.show();
  taller.place();
  taller.scroll().resize(300, 400);
  QTest::qWait(1);
  EXPECT_EQ(taller.made(), 22U);
}

TEST(LazyRowsTest, AskedForRowsAreMadeAtOnceAndAShortListWhole) {
  LazyList list(100);
  list.show();
  list.place(60);
  EXPECT_EQ(list.made(), 60U);
  EXPECT_EQ(list.contentHeight(), 100 * kRowHeight);

  LazyList shortList(5);
  shortList.show();
  shortList.place();
  EXPECT_EQ(shortList.made(), 5U);
}

TEST(LazyRowsTest, AListNotShownYetMakesWhatItsViewHoldsAndTheRestWhenShown) {
  LazyList list(1000);
  list.place();
  // Rows that reach into a view of this height, and two more below it.
  const auto dueFor = [](int height) {
    return static_cast<std::size_t>((height + kRowHeight - 1) / kRowHeight + 2);
  };
  // Not shown: as far as its view is tall for now.
  const int view = list.scroll().viewport()->height();
  EXPECT_EQ(list.made(), dueFor(view));
  // Shown taller: the size reaches the list before its first frame, and with it the rows.
  list.show(view + 400);
  EXPECT_EQ(list.made(), dueFor(view + 400));
  EXPECT_EQ(list.contentHeight(), 1000 * kRowHeight);
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
