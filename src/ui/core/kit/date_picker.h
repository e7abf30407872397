#pragma once

// The calendar a trade date is picked from, as a window-modal dialog that deletes itself once
// closed. It offers every day a trade record may carry, from 1 January 1970 (record validation
// refuses earlier trade times) to `today`, and starts at `current`, or at today when that lies
// later. Clicking a day, or Enter on it, announces the day and closes the dialog.

#include <QDate>
#include <QDialog>

class QCalendarWidget;

namespace vantory {

class DatePicker : public QDialog {
  Q_OBJECT

 public:
  DatePicker(const QDate& current, const QDate& today, QWidget* parent);
  // Any range of days: from `first` to `last`, starting at `current` brought into the range.
  DatePicker(const QDate& current, const QDate& first, const QDate& last, QWidget* parent);

  // The first day offered.
  [[nodiscard]] static QDate firstDate() { return {1970, 1, 1}; }
  [[nodiscard]] QCalendarWidget* calendar() const { return calendar_; }

 Q_SIGNALS:
  void chosen(const QDate& date);

 private:
  void choose(const QDate& date);
  QCalendarWidget* calendar_;
};

}  // namespace vantory
