#pragma once

// The sheets of alerts and reminders: the "alert or reminder" chooser a stock page opens, the new
// alert and new reminder sheets, and the notification settings sheet the settings view opens. Each
// is shown over the window of its context and deleted when it closes; saving goes through the
// watchlist's view model (or, for settings, the record repository).

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "ui/features/alerts/view_models/alerts_view_model.h"

class QDialog;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace vantory {

class ChoiceChip;
class LocalNotifier;
class PcButton;
class PcSwitch;
class PcTextField;
class PcTimeField;
class RecordRepository;
class Segmented;
class TextLine;
class WatchlistViewModel;

// The chooser: "Price alert" or "Reminder" for `ticker`; a choice closes it and opens that sheet.
QDialog* showAlertChoiceSheet(QWidget* context, WatchlistViewModel* watch, const std::string& ticker,
                              NotificationAccess access = {});
// The new alert sheet, for a ticker (picked at once) or with a search.
QDialog* showNewAlertSheet(QWidget* context, WatchlistViewModel* watch,
                           std::optional<std::string> ticker = std::nullopt, NotificationAccess access = {});
QDialog* showNewReminderSheet(QWidget* context, WatchlistViewModel* watch,
                              std::optional<std::string> ticker = std::nullopt,
                              NotificationAccess access = {});
// Insights, sensitivity and quiet hours, with the permission line when there is a notifier.
QDialog* showNotificationsSheet(QWidget* context, RecordRepository& records, LocalNotifier* notifier);

// A row of a sheet that is one big button: a title over an explanation.
class ChoiceRow : public QAbstractButton {
  Q_OBJECT

 public:
  ChoiceRow(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
  [[nodiscard]] QString subtitle() const { return subtitle_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString subtitle_;
};

class AlertChoiceSheet : public QWidget {
  Q_OBJECT

 public:
  AlertChoiceSheet(const QString& symbol, QWidget* parent = nullptr);
  [[nodiscard]] ChoiceRow* priceAlert() const { return price_; }
  [[nodiscard]] ChoiceRow* reminder() const { return reminder_; }

 private:
  ChoiceRow* price_;
  ChoiceRow* reminder_;
};

class AlertSheet : public QWidget {
  Q_OBJECT

 public:
  AlertSheet(WatchlistViewModel* watch, std::optional<std::string> ticker, QWidget* parent = nullptr);
  [[nodiscard]] AlertSheetModel* model() const { return model_; }
  [[nodiscard]] PcTextField* searchField() const { return search_; }
  [[nodiscard]] const std::vector<ChoiceRow*>& resultRows() const { return resultRows_; }
  [[nodiscard]] PcTextField* priceField() const { return price_; }
  [[nodiscard]] QString previewText() const;
  [[nodiscard]] QString errorText() const;
  [[nodiscard]] ChoiceChip* kindChip(AlertKind kind) const;
  [[nodiscard]] ChoiceChip* onceChip() const { return once_; }
  [[nodiscard]] ChoiceChip* everyChip() const { return every_; }
  [[nodiscard]] ChoiceChip* intervalChip(int minutes) const;
  [[nodiscard]] PcButton* saveButton() const { return save_; }

 Q_SIGNALS:
  void saved();

 private:
  void refresh();
  void rebuildResults();

  AlertSheetModel* model_;
  PcTextField* search_;
  QVBoxLayout* results_;
  std::vector<ChoiceRow*> resultRows_;
  TextLine* preview_;
  std::vector<std::pair<AlertKind, ChoiceChip*>> kinds_;
  QLabel* movesHint_;
  QWidget* priceBox_;
  PcTextField* price_;
  ChoiceChip* once_;
  ChoiceChip* every_;
  QWidget* intervalBox_;
  std::vector<std::pair<int, ChoiceChip*>> intervals_;
  QLabel* error_;
  PcButton* save_;
};

class ReminderSheet : public QWidget {
  Q_OBJECT

 public:
  ReminderSheet(WatchlistViewModel* watch, const QString& symbol, QWidget* parent = nullptr);
  [[nodiscard]] ReminderSheetModel* model() const { return model_; }
  [[nodiscard]] PcTextField* textField() const { return text_; }
  [[nodiscard]] PcButton* dateButton() const { return date_; }
  [[nodiscard]] PcTimeField* timeField() const { return time_; }
  [[nodiscard]] ChoiceChip* repeatChip(const std::string& repeat) const;
  [[nodiscard]] QString errorText() const;
  [[nodiscard]] PcButton* saveButton() const { return save_; }

 Q_SIGNALS:
  void saved();

 private:
  void refresh();

  ReminderSheetModel* model_;
  PcTextField* text_;
  PcButton* date_;
  PcTimeField* time_;
  std::vector<std::pair<std::string, ChoiceChip*>> repeats_;
  QLabel* error_;
  PcButton* save_;
};

// The permission line: shown only while the notifier answers that notifications are off.
class PermissionsLine : public QWidget {
  Q_OBJECT

 public:
  PermissionsLine(NotificationSettingsModel* model, QWidget* parent = nullptr);
  [[nodiscard]] PcButton* allowButton() const { return allow_; }
  void reread();

 private:
  NotificationSettingsModel* model_;
  PcButton* allow_;
};

class NotificationsSheet : public QWidget {
  Q_OBJECT

 public:
  NotificationsSheet(RecordRepository& records, LocalNotifier* notifier, QWidget* parent = nullptr);
  [[nodiscard]] NotificationSettingsModel* model() const { return model_; }
  [[nodiscard]] PermissionsLine* permissions() const { return permissions_; }
  [[nodiscard]] PcSwitch* insightsSwitch() const { return insights_; }
  [[nodiscard]] Segmented* sensitivity() const { return sensitivity_; }
  [[nodiscard]] PcSwitch* quietSwitch() const { return quiet_; }
  [[nodiscard]] PcTimeField* quietStart() const { return start_; }
  [[nodiscard]] PcTimeField* quietEnd() const { return end_; }

 private:
  void refresh();

  NotificationSettingsModel* model_;
  PermissionsLine* permissions_ = nullptr;
  PcSwitch* insights_;
  Segmented* sensitivity_;
  PcSwitch* quiet_;
  QWidget* quietTimes_;
  PcTimeField* start_;
  PcTimeField* end_;
  QLabel* error_;
};

}  // namespace vantory
