#pragma once

// What the alerts and reminders views show and do, without widgets: the rows of the alerts list,
// the state and checks of the new-alert and new-reminder sheets, the notification settings, and the
// one-time question for notification permission. Every record goes through the watchlist's view
// model or the record repository; nothing here builds a payload itself.

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTime>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/services/market_data.h"
#include "domain/fold.h"

namespace vantory {

class LocalNotifier;
class PrefsRepository;
class RecordRepository;
class WatchlistViewModel;

// What the new-alert sheet creates.
enum class AlertKind { above, below, moves };

// Where the permission question is remembered, and who asks it. Either may be absent (tests, or a
// program without notifications).
struct NotificationAccess {
  PrefsRepository* prefs = nullptr;
  LocalNotifier* notifier = nullptr;
};

// "Calm" for "calm", "Active" for "active", "Normal" for anything else, in the language in force.
QString sensitivityName(const std::string& value);

// The text a price field starts with: `price` raised by 5 % for above, lowered by 5 % for below,
// with two decimals and no grouping in `locale` ("105.00", "105,00").
QString prefillPrice(double price, AlertKind kind, const QString& locale);

// "once", or "every time, at most " and "once an hour" / "once a day" / "once a week".
QString repeatText(const Alert& alert);
// The second line of a price alert's row: when it went off, else how far the price is from the
// target, else only the repeat text.
QString priceAlertSubtitle(const Alert& alert, const std::optional<Quote>& quote, const QString& locale);
// The second line of a reminder's row: weekday, date and time (local), then how it repeats.
QString reminderSubtitle(const Reminder& reminder, const QString& locale);

// One row of the alerts list.
struct AlertRow {
  enum class Type { price, moves, reminder };
  Type type = Type::price;
  std::string id;  // the alert's or reminder's id; the ticker for a move row
  QString title;
  QString subtitle;
  bool above = true;       // a price alert's condition
  bool repeating = false;  // a reminder that repeats
  bool hasSwitch = false;
  bool on = false;
};

struct AlertSections {
  std::vector<AlertRow> alerts;     // price alerts by ticker, then move watches in tracked order
  std::vector<AlertRow> reminders;  // by due time, oldest first
};

// The list as it stands, with the watchlist's quotes for the distance to each target.
AlertSections alertSections(const WatchlistViewModel& watch, const QString& locale);

// After the first alert or reminder ever saved: remembers that it asked, and asks for notification
// permission when it is not there. Returns the action to run after saving.
std::function<void()> askNotificationsOnce(NotificationAccess access);

// The new-alert sheet: the picked instrument and its quote, the kind, the price field, how it
// repeats, and the save with its checks.
class AlertSheetModel : public QObject {
  Q_OBJECT

 public:
  static constexpr std::size_t kResultLimit = 6;
  static constexpr int kHour = 60;
  static constexpr int kDay = 1440;
  static constexpr int kWeek = 10080;

  AlertSheetModel(WatchlistViewModel& watch, QObject* parent = nullptr);

  // Opened for a ticker: its instrument is picked at once when it is known (else the search shows).
  QCoro::Task<void> openFor(std::string ticker);
  // Searches through the watchlist; only the newest search's answer is listed.
  QCoro::Task<void> setQuery(QString text);
  [[nodiscard]] const std::vector<Instrument>& results() const { return results_; }
  // Picks an instrument and fetches its quote; an older pick's quote that arrives late is dropped.
  QCoro::Task<void> pick(Instrument instrument);
  [[nodiscard]] const std::optional<Instrument>& picked() const { return picked_; }
  [[nodiscard]] const std::optional<Quote>& quote() const { return quote_; }
  // The symbol, then " · now " and the price once the quote is there.
  [[nodiscard]] QString preview() const;

  void setKind(AlertKind kind);
  [[nodiscard]] AlertKind kind() const { return kind_; }
  // The line that stands in for the price field when the kind is `moves`.
  [[nodiscard]] QString movesHint() const;

  // The user typed: from now on the field keeps what was typed.
  void typePrice(const QString& text);
  [[nodiscard]] const QString& priceText() const { return priceText_; }
  [[nodiscard]] bool typed() const { return typed_; }
  // The quote's currency, else the instrument's.
  [[nodiscard]] std::string currency() const;

  void setRepeatEvery(bool every);
  [[nodiscard]] bool repeatEvery() const { return every_; }
  void setIntervalMinutes(int minutes);
  [[nodiscard]] int intervalMinutes() const { return interval_; }

  // Checks and saves; true when saved. A refusal is left in `error`.
  QCoro::Task<bool> save();
  [[nodiscard]] const QString& error() const { return error_; }

 Q_SIGNALS:
  void changed();

 private:
  void prefill();

  WatchlistViewModel& watch_;
  std::vector<Instrument> results_;
  std::uint64_t querySeq_ = 0;
  std::uint64_t pickSeq_ = 0;
  std::optional<Instrument> picked_;
  std::optional<Quote> quote_;
  AlertKind kind_ = AlertKind::above;
  QString priceText_;
  bool typed_ = false;
  bool every_ = false;
  int interval_ = kDay;
  QString error_;
  bool saving_ = false;
};

// The new-reminder sheet: the text, the day and time (tomorrow at 09:00 to begin with) and how it
// repeats.
class ReminderSheetModel : public QObject {
  Q_OBJECT

 public:
  static constexpr int kTextLimit = 200;
  static QDate firstDate() { return {2020, 1, 1}; }
  static QDate lastDate() { return {2035, 1, 1}; }

  // `symbol`: the display symbol of the stock it was opened for, which fills the text once.
  ReminderSheetModel(WatchlistViewModel& watch, const QDateTime& now, const QString& symbol = {},
                     QObject* parent = nullptr);

  void setText(const QString& text) { text_ = text; }
  [[nodiscard]] const QString& text() const { return text_; }
  void setDate(const QDate& date) { date_ = date; }
  [[nodiscard]] const QDate& date() const { return date_; }
  void setTime(const QTime& time) { time_ = QTime(time.hour(), time.minute()); }
  [[nodiscard]] const QTime& time() const { return time_; }
  // The local date-time the reminder is for.
  [[nodiscard]] QDateTime due() const;
  void setRepeat(const std::string& repeat) { repeat_ = repeat; }
  [[nodiscard]] const std::string& repeat() const { return repeat_; }

  bool save();
  [[nodiscard]] const QString& error() const { return error_; }

 private:
  WatchlistViewModel& watch_;
  QString text_;
  QDate date_;
  QTime time_;
  std::string repeat_ = "none";
  QString error_;
};

// The notification settings: insights, sensitivity and quiet hours, each a synchronised setting.
class NotificationSettingsModel : public QObject {
  Q_OBJECT

 public:
  NotificationSettingsModel(RecordRepository& records, LocalNotifier* notifier, QObject* parent = nullptr);

  [[nodiscard]] bool insights() const;
  void setInsights(bool on);
  [[nodiscard]] std::string sensitivity() const;
  void setSensitivity(const std::string& value);
  // On while there is a quiet period (22:00 to 08:00 when nothing is set).
  [[nodiscard]] bool quietHours() const;
  void setQuietHours(bool on);
  [[nodiscard]] QTime quietStart() const;
  [[nodiscard]] QTime quietEnd() const;
  void setQuietStart(const QTime& time);
  void setQuietEnd(const QTime& time);

  // The permission line shows when there is a notifier and it answers that notifications are off.
  [[nodiscard]] bool hasNotifier() const { return notifier_ != nullptr; }
  [[nodiscard]] bool permitted() const;
  // Asks for permission and reads the answer again.
  bool allow();

  // A failed save, for the sheet to show; empty when the last change was stored.
  [[nodiscard]] const QString& error() const { return error_; }

 Q_SIGNALS:
  void changed();

 private:
  void store(const std::string& key, const SettingValue& value);
  void storeQuiet(const std::string& start, const std::string& end);

  RecordRepository& records_;
  LocalNotifier* notifier_;
  QString error_;
};

}  // namespace vantory
