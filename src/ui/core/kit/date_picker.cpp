/*
 * Wraps a calendar in a dialog limited to a date range. A click or activation on a day emits
 * chosen and then accepts the dialog.
 */
#include "ui/core/kit/date_picker.h"

#include <QCalendarWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vantory {

DatePicker::DatePicker(const QDate& current, const QDate& today, QWidget* parent)
    : DatePicker(current, firstDate(), today, parent) {}

DatePicker::DatePicker(const QDate& current, const QDate& first, const QDate& last, QWidget* parent)
    : QDialog(parent), calendar_(new QCalendarWidget(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  calendar_->setDateRange(first, last);
  // A date outside the range is moved to its nearest end, so 1965-03-01 with a first date of
  // 1970-01-01 starts at 1970-01-01.
  calendar_->setSelectedDate(std::clamp(current, first, last));
  calendar_->setGridVisible(false);
  layout->addWidget(calendar_);
  connect(calendar_, &QCalendarWidget::clicked, this, &DatePicker::choose);
  connect(calendar_, &QCalendarWidget::activated, this, &DatePicker::choose);
}

void DatePicker::choose(const QDate& date) {
  // The signal goes out before accept(), while the dialog still exists; accept() ends it, and
  // WA_DeleteOnClose then deletes it.
  Q_EMIT chosen(date);
  accept();
}

}  // namespace vantory
