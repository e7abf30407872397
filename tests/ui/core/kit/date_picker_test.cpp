// The trade-date calendar shared by the trade panel and the trade sheet.

#include "ui/core/kit/date_picker.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

TEST(DatePickerTest, OffersTheRecordableDaysAndStartsNoLaterThanToday) {
  QWidget host;
  const QDate today(2024, 3, 12);
  for (const auto& [current, start] :
       {std::pair{QDate(2031, 1, 1), today}, std::pair{QDate(1985, 6, 3), QDate(1985, 6, 3)}}) {
    auto* picker = new DatePicker(current, today, &host);
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(1970, 1, 1));
    EXPECT_EQ(picker->calendar()->maximumDate(), today);
    EXPECT_EQ(picker->calendar()->selectedDate(), start);
    delete picker;
  }
}

// Enter on the shown day picks it as a click would, and the dialog goes away by itself.
TEST(DatePickerTest, EnterPicksTheDayAndCloses) {
  QWidget host;
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  QPointer<DatePicker> picker = new DatePicker(QDate(2031, 1, 1), QDate(2024, 3, 12), &host);
  QSignalSpy chosen(picker.data(), &DatePicker::chosen);
  picker->open();
  auto* days = picker->calendar()->findChild<QTableView*>();
  ASSERT_NE(days, nullptr);
  QTest::keyClick(days, Qt::Key_Return);
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).toDate(), QDate(2024, 3, 12));
  EXPECT_TRUE(QTest::qWaitFor([&picker] { return picker.isNull(); }, 2000));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
