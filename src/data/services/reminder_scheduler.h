#pragma once

// Keeps the scheduled notifications in step with the user's reminders: whenever the reminders
// change, every earlier scheduled id is cancelled and the next occurrence of each reminder (twelve
// for a monthly one) is scheduled again; whenever one of them has been shown, the next occurrences
// are scheduled without withdrawing what is on screen, so repeating reminders keep firing in a
// program left open for days. Calendar steps are taken in the local zone, so a reminder keeps its
// clock time across daylight-saving changes.

#include <QDateTime>
#include <QObject>
#include <QTimeZone>
#include <optional>
#include <string>
#include <vector>

#include "data/services/notification_texts.h"

namespace vantory {

class Clock;
class LocalNotifier;
class PrefsRepository;
class RecordRepository;

// The next time a reminder first due at `due`, repeating by `repeat` ("none", "daily", "weekly",
// "monthly"), is shown after `now`; nothing for a past "none". Results are in `zone`.
std::optional<QDateTime> nextOccurrence(const QDateTime& due, const std::string& repeat, const QDateTime& now,
                                        const QTimeZone& zone);
// The twelve monthly occurrences from the next one on; a day past a month's end falls on its last day.
std::vector<QDateTime> monthlyOccurrences(const QDateTime& due, const QDateTime& now, const QTimeZone& zone);

class ReminderScheduler : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kIdsPref = "reminder_ids";

  // Starts listening to the records and queues a first pass.
  ReminderScheduler(LocalNotifier& notifier, PrefsRepository& prefs, RecordRepository& records,
                    const Clock& clock, NotificationTextsSource texts,
                    QTimeZone zone = QTimeZone::systemTimeZone(), QObject* parent = nullptr);

  // One pass; passes run one after another on the event thread. Throws what scheduling throws.
  void sync();
  void dispose();

 private:
  void queuePass();
  // The ids the last pass scheduled, from the preference (it outlives the program).
  [[nodiscard]] std::vector<quint32> lastIds() const;

  LocalNotifier& notifier_;
  PrefsRepository& prefs_;
  RecordRepository& records_;
  const Clock& clock_;
  NotificationTextsSource texts_;
  QTimeZone zone_;
  std::string signature_;
  // One of ours was shown: the next pass schedules again even when the reminders are unchanged.
  bool shownSincePass_ = false;
  bool queued_ = false;
  bool disposed_ = false;
};

}  // namespace vantory
