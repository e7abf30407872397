/*
 * Computes reminder occurrences in a given zone and keeps the notifier's schedule in step with the
 * reminders. Occurrences step by whole calendar days or months from the due clock time. Record
 * changes, and showings of its own notifications, each queue one deferred pass. A pass compares a
 * JSON signature of the reminders with the last one and cancels the stored ids only when it
 * changed. It then schedules the next occurrences in one notifier batch and stores the new ids.
 */
#include "data/services/reminder_scheduler.h"

#include <QDebug>
#include <QTimer>
#include <algorithm>
#include <map>

#include "data/logging.h"
#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "data/services/notifier.h"
#include "data/storage/clock.h"

namespace vantory {
namespace {

QDateTime at(QDate date, const QDateTime& due, const QTimeZone& zone) {
  // Seconds and milliseconds are dropped. The callers convert `due` into `zone` first, so the hour
  // and minute are local.
  return QDateTime(date, QTime(due.time().hour(), due.time().minute()), zone);
}

QDateTime inMonth(const QDateTime& due, int year, int month, const QTimeZone& zone) {
  // The month may run past 12: month 14 of 2024 gives year 2025, month 2.
  year += (month - 1) / 12;
  month = (month - 1) % 12 + 1;
  // A day past the month's end is clamped: a reminder due on the 31st, in February 2025, gives the
  // 28th.
  const int days = QDate(year, month, 1).daysInMonth();
  return at(QDate(year, month, std::min(due.date().day(), days)), due, zone);
}

QDateTime monthly(const QDateTime& due, int year, int month, const QDateTime& now, const QTimeZone& zone) {
  QDateTime candidate = inMonth(due, year, month, zone);
  while (now >= candidate) candidate = inMonth(due, year, ++month, zone);
  return candidate;
}

}  // namespace

std::optional<QDateTime> nextOccurrence(const QDateTime& dueAny, const std::string& repeat,
                                        const QDateTime& nowAny, const QTimeZone& zone) {
  const QDateTime due = dueAny.toTimeZone(zone);
  const QDateTime now = nowAny.toTimeZone(zone);
  // A due time still ahead is returned whatever `repeat` says.
  if (due > now) return due;
  if (repeat == "monthly") return monthly(due, now.date().year(), now.date().month(), now, zone);
  int step = 0;
  if (repeat == "daily") step = 1;
  if (repeat == "weekly") step = 7;
  // Unknown repeat values behave like "none".
  if (step == 0) return std::nullopt;
  // For weekly, the search starts from the latest day with due's weekday. With now on Thursday (4)
  // and due on Monday (1), (4 - 1 + 7) % 7 = 3, which gives this week's Monday.
  const int offset = repeat == "weekly" ? (now.date().dayOfWeek() - due.date().dayOfWeek() + 7) % 7 : 0;
  QDate day = now.date().addDays(-offset);
  QDateTime candidate = at(day, due, zone);
  // Whole calendar days, so the clock time stays put when the offset from UTC changes.
  while (now >= candidate) {
    day = day.addDays(step);
    candidate = at(day, due, zone);
  }
  return candidate;
}

std::vector<QDateTime> monthlyOccurrences(const QDateTime& dueAny, const QDateTime& now,
                                          const QTimeZone& zone) {
  const QDateTime due = dueAny.toTimeZone(zone);
  // For "monthly", nextOccurrence always returns a value.
  const QDateTime first = *nextOccurrence(due, "monthly", now, zone);
  std::vector<QDateTime> out;
  for (int i = 0; i < 12; ++i)
    out.push_back(inMonth(due, first.date().year(), first.date().month() + i, zone));
  return out;
}

ReminderScheduler::ReminderScheduler(LocalNotifier& notifier, PrefsRepository& prefs,
                                     RecordRepository& records, const Clock& clock,
                                     NotificationTextsSource texts, QTimeZone zone, QObject* parent)
    : QObject(parent),
      notifier_(notifier),
      prefs_(prefs),
      records_(records),
      clock_(clock),
      texts_(std::move(texts)),
      zone_(std::move(zone)) {
  connect(&records_, &RecordRepository::changed, this, &ReminderScheduler::queuePass);
  connect(&notifier_, &LocalNotifier::dueShown, this, [this](quint32 id) {
    // Only a showing of an id from the last pass forces a new pass.
    const std::vector<quint32> ours = lastIds();
    if (std::find(ours.begin(), ours.end(), id) == ours.end()) return;
    shownSincePass_ = true;
    queuePass();
  });
  queuePass();
}

std::vector<quint32> ReminderScheduler::lastIds() const {
  std::vector<quint32> ids;
  // Entries that are not numbers are skipped, and a missing preference gives no ids.
  for (const QString& id : QString::fromStdString(prefs_.get(kIdsPref).value_or(std::string()))
                               .split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const quint32 n = id.toUInt(&ok);
    if (ok) ids.push_back(n);
  }
  return ids;
}

void ReminderScheduler::queuePass() {
  // A burst of changes makes one pass, after the current event.
  if (queued_ || disposed_) return;
  queued_ = true;
  QTimer::singleShot(0, this, [this] {
    queued_ = false;
    if (disposed_) return;
    try {
      sync();
    } catch (const std::exception& e) {
      qCDebug(lcAlerts).noquote() << QStringLiteral("Reminder scheduling failed: ") +
                                         QString::fromUtf8(e.what());
    }
  });
}

void ReminderScheduler::dispose() {
  disposed_ = true;
  // A pass already posted still fires, but it returns on disposed_.
  disconnect(&records_, nullptr, this, nullptr);
  disconnect(&notifier_, nullptr, this, nullptr);
}

void ReminderScheduler::sync() {
  const AccountState& state = records_.state();
  std::map<std::string, const Reminder*> sorted;
  // The map orders reminders by key, so the signature does not depend on their order in the state.
  for (const auto& r : state.reminders()) sorted.emplace(r.key(), &r.value);
  Json signature = Json::object();
  for (const auto& [id, r] : sorted) signature[id] = r->toJson();
  std::string text = signature.dump();
  const bool changed = text != signature_;
  if (!changed && !shownSincePass_) return;
  shownSincePass_ = false;
  signature_ = std::move(text);

  // The whole pass is one write of the schedule, however many reminders there are.
  LocalNotifier::Batch batch(notifier_);
  // Changed reminders withdraw what the old ones scheduled or showed. After a showing, nothing is
  // withdrawn: the next occurrence takes the place of the one just shown.
  if (changed) {
    for (const quint32 n : lastIds()) notifier_.cancel(n);
  }

  const QDateTime now = clock_.now();
  const QString body = texts_ ? texts_()->reminder() : QStringLiteral("Reminder");
  QStringList scheduled;
  for (const auto& [id, r] : sorted) {
    const std::string repeat = r->repeat.value_or("none");
    const auto dueInstant = parseIsoInstant(r->dueTime);
    if (!dueInstant) continue;
    const QDateTime due = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(dueInstant->time_since_epoch()).count(), zone_);
    const QString title = QString::fromStdString(r->text);
    if (repeat == "monthly") {
      const auto dates = monthlyOccurrences(due, now, zone_);
      for (std::size_t j = 0; j < dates.size(); ++j) {
        // Ids come from the reminder key and the month slot (m0 to m11), so the next pass produces
        // the same ids for the same reminder.
        const quint32 n = notificationId("reminder:" + id + ":m" + std::to_string(j));
        notifier_.scheduleAt(n, title, body, dates[j], QStringLiteral("none"));
        scheduled << QString::number(n);
      }
    } else if (const auto next = nextOccurrence(due, repeat, now, zone_)) {
      const quint32 n = notificationId("reminder:" + id);
      notifier_.scheduleAt(n, title, body, *next, QString::fromStdString(repeat));
      scheduled << QString::number(n);
    }
  }
  batch.commit();
  // The ids are stored only after the batch is written. If commit throws, the preference keeps the
  // earlier ids.
  prefs_.set(kIdsPref, scheduled.join(QLatin1Char(',')).toStdString());
}

}  // namespace vantory
