#pragma once

// The list of price alerts, move watches and reminders, rebuilt whenever the watchlist changes:
// rows with a switch and a delete button, the buttons that open the new-alert and new-reminder
// sheets, and a plain line when this computer has no way to show notifications. `DesktopAlerts`
// is the desktop page that holds it.

#include <QPointer>
#include <QWidget>
#include <vector>

#include "ui/features/alerts/view_models/alerts_view_model.h"

class QLabel;
class QVBoxLayout;

namespace vantory {

class PcButton;
class PcIconButton;
class PcSwitch;
class TextLine;
class WatchlistViewModel;

// One row: icon, title, subtitle, an optional switch and the delete button.
class AlertRowView : public QWidget {
  Q_OBJECT

 public:
  AlertRowView(const AlertRow& row, QWidget* parent = nullptr);
  [[nodiscard]] const AlertRow& row() const { return row_; }
  [[nodiscard]] PcSwitch* toggle() const { return switch_; }
  [[nodiscard]] PcIconButton* deleteButton() const { return delete_; }

 Q_SIGNALS:
  void switched(bool on);
  void deleteRequested();

 private:
  AlertRow row_;
  PcSwitch* switch_ = nullptr;
  PcIconButton* delete_;
};

class AlertsTab : public QWidget {
  Q_OBJECT

 public:
  AlertsTab(WatchlistViewModel* watch, NotificationAccess access, QWidget* parent = nullptr);

  [[nodiscard]] PcButton* newAlertButton() const { return newAlert_; }
  [[nodiscard]] PcButton* newReminderButton() const { return newReminder_; }
  [[nodiscard]] const std::vector<AlertRowView*>& alertRows() const { return alertRows_; }
  [[nodiscard]] const std::vector<AlertRowView*>& reminderRows() const { return reminderRows_; }
  // The line saying notifications cannot be shown here; hidden while they can.
  [[nodiscard]] QLabel* deliveryLine() const { return delivery_; }
  // The line saying prices cannot be fetched now; hidden while they can.
  [[nodiscard]] QLabel* pricesLine() const { return prices_; }
  void rebuild();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void act(const AlertRow& row, bool remove, bool on);

  QPointer<WatchlistViewModel> watch_;
  NotificationAccess access_;
  PcButton* newAlert_;
  PcButton* newReminder_;
  QLabel* delivery_;
  QLabel* prices_;
  QVBoxLayout* alertsBox_;
  QVBoxLayout* remindersBox_;
  std::vector<QWidget*> built_;
  std::vector<AlertRowView*> alertRows_;
  std::vector<AlertRowView*> reminderRows_;
  std::vector<TextLine*> headings_;
  QLabel* note_;
};

// The desktop page: "Alerts & reminders" over the list, scrolling.
class DesktopAlerts : public QWidget {
  Q_OBJECT

 public:
  DesktopAlerts(WatchlistViewModel* watch, NotificationAccess access, QWidget* parent = nullptr);
  [[nodiscard]] AlertsTab* tab() const { return tab_; }

 private:
  AlertsTab* tab_;
};

}  // namespace vantory
