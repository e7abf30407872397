/*
 * Handles local notifications: shows them at once through a platform backend, or keeps them in a
 * time-ordered schedule that is stored as JSON in the preferences and fired by a single-shot
 * timer. init must succeed before anything else takes effect: it chooses the first backend that
 * starts, loads the saved schedule and arms the timer. Batch gathers many scheduleAt and cancel
 * calls so the schedule is rebuilt, saved and re-armed once at the end. showDue takes the due
 * entries, shows each, emits dueShown and re-arms.
 */
#include "data/services/notifier.h"

#include <QDebug>
#include <QPointer>
#include <QTimeZone>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "data/logging.h"
#include "data/repositories/prefs_repository.h"
#include "data/storage/clock.h"
#include "domain/json_depth.h"

namespace vantory {
namespace {

// Wakes at least this often, so that a changed wall clock or a resumed machine does not leave a
// due notification waiting for a timer computed before.
constexpr qint64 kLongestSleepMs = 60 * 1000;

}  // namespace

// Hashes the key byte by byte, XOR then multiply, so a key gives the same id on every run; the
// mask clears the top bit, keeping ids in the non-negative 31-bit range.
quint32 notificationId(std::string_view key) {
  std::uint32_t hash = 2166136261u;
  for (const char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash & 0x7fffffffu;
}

LocalNotifier::LocalNotifier(bool enabled, std::unique_ptr<NotificationPlatform> platform,
                             std::unique_ptr<NotificationPlatform> fallback, PrefsRepository* prefs,
                             const Clock* clock, QObject* parent)
    : QObject(parent),
      enabled_(enabled),
      platform_(std::move(platform)),
      fallback_(std::move(fallback)),
      prefs_(prefs),
      clock_(clock) {
  // Single-shot, because arm restarts the timer after every change with the wait until the soonest
  // entry.
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &LocalNotifier::showDue);
}

LocalNotifier::~LocalNotifier() = default;

void LocalNotifier::init(std::shared_ptr<const NotificationTexts> texts, TapHandler onTap) {
  texts_ = std::move(texts);
  // The texts are replaced on every call, but the backend is chosen only once: a call after a
  // successful init, or any call while disabled, stops here.
  if (!enabled_ || ready_) return;
  onTap_ = std::move(onTap);
  // The primary backend wins whenever its init succeeds, and the fallback is tried only when it
  // fails; with neither, ready_ stays false and every later call does nothing.
  for (NotificationPlatform* candidate : {platform_.get(), fallback_.get()}) {
    if (candidate != nullptr && candidate->init()) {
      active_ = candidate;
      break;
    }
  }
  if (active_ == nullptr) return;
  connect(active_, &NotificationPlatform::tapped, this, [this](const QString& payload) {
    // Taps without a payload are ignored; otherwise the callback runs before the signal.
    if (payload.isEmpty()) return;
    if (onTap_) onTap_(payload);
    Q_EMIT tapped(payload);
  });
  ready_ = true;
  loadSchedule();
  arm();
}

QCoro::Task<void> LocalNotifier::show(quint32 id, QString title, QString body, QString payload,
                                      bool automatic) {
  if (!ready_) co_return;
  PlatformNotification n;
  n.id = id;
  n.title = std::move(title);
  n.body = std::move(body);
  n.payload = std::move(payload);
  n.automatic = automatic;
  co_await active_->show(std::move(n));
}

void LocalNotifier::scheduleAt(quint32 id, const QString& title, const QString& body, const QDateTime& at,
                               const QString& /*repeat*/) {
  if (!ready_ || prefs_ == nullptr || clock_ == nullptr) return;
  // Inside a batch the entry only goes into the map; saving and arming wait for endBatch.
  if (batchDepth_ > 0) {
    // Placed after every notification already due at the same time, as the sorted insert below.
    batch_.erase(id);
    batch_.emplace(id, Batched{nextOrder_++, {id, title, body, at.toUTC(), QStringLiteral("alerts")}});
    batchChanged_ = true;
    return;
  }
  // An id appears in the schedule at most once: its earlier entry is removed before the new one
  // goes in.
  std::erase_if(schedule_, [id](const ScheduledNotification& s) { return s.id == id; });
  ScheduledNotification s{id, title, body, at.toUTC(), QStringLiteral("alerts")};
  // upper_bound places the new entry after the others with an equal time, so two entries at 09:00
  // fire in the order they were added.
  schedule_.insert(std::upper_bound(schedule_.begin(), schedule_.end(), s,
                                    [](const auto& a, const auto& b) { return a.at < b.at; }),
                   std::move(s));
  saveSchedule();
  arm();
}

void LocalNotifier::cancel(quint32 id) {
  if (!ready_) return;
  if (batchDepth_ > 0) {
    if (batch_.erase(id) > 0) batchChanged_ = true;
  } else if (std::erase_if(schedule_, [id](const ScheduledNotification& s) { return s.id == id; }) > 0) {
    saveSchedule();
    arm();
  }
  // The backend's cancel runs even when the id was not in the schedule.
  active_->cancel(id);
}

LocalNotifier::Batch::Batch(LocalNotifier& notifier) : notifier_(notifier) {
  notifier_.beginBatch();
}

// A batch left without commit still applies its changes; errors are logged rather than thrown,
// because an exception leaving a destructor ends the program.
LocalNotifier::Batch::~Batch() {
  if (!open_) return;
  try {
    notifier_.endBatch();
  } catch (const std::exception& e) {
    qCDebug(lcAlerts).noquote() << QStringLiteral("Scheduled notifications not saved: ") +
                                       QString::fromUtf8(e.what());
  }
}

void LocalNotifier::Batch::commit() {
  if (!open_) return;
  open_ = false;
  notifier_.endBatch();
}

void LocalNotifier::beginBatch() {
  // Only the outermost begin moves the schedule into the map; nested batches just raise the depth.
  if (batchDepth_++ > 0) return;
  batch_.clear();
  batch_.reserve(schedule_.size());
  nextOrder_ = 0;
  // Existing entries get order numbers in their current sorted order, so entries added later sort
  // after them when the times are equal.
  for (ScheduledNotification& s : schedule_) {
    const quint32 id = s.id;
    batch_.emplace(id, Batched{nextOrder_++, std::move(s)});
  }
  schedule_.clear();
  batchChanged_ = false;
}

void LocalNotifier::endBatch() {
  // A call with no open batch is ignored, and an inner end only lowers the depth.
  if (batchDepth_ == 0 || --batchDepth_ > 0) return;
  std::vector<Batched> entries;
  entries.reserve(batch_.size());
  for (auto& [id, entry] : batch_) entries.push_back(std::move(entry));
  batch_.clear();
  // Soonest first; at the same time, in the order they were scheduled.
  std::sort(entries.begin(), entries.end(), [](const Batched& a, const Batched& b) {
    return a.note.at != b.note.at ? a.note.at < b.note.at : a.order < b.order;
  });
  schedule_.clear();
  schedule_.reserve(entries.size());
  for (Batched& entry : entries) schedule_.push_back(std::move(entry.note));
  // The schedule is always rebuilt, but it is saved and the timer re-armed only when a call inside
  // the batch changed something.
  if (!batchChanged_) return;
  batchChanged_ = false;
  saveSchedule();
  arm();
}

bool LocalNotifier::canDeliver() const {
  return ready_ && active_ != nullptr && active_->reachesUser();
}

bool LocalNotifier::requestPermission() {
  const bool granted = permitted();
  // The callback runs on every granted request, not only the first.
  if (granted && permissionGranted_) permissionGranted_();
  return granted;
}

QString LocalNotifier::launchPayload() const {
  return ready_ ? active_->launchPayload() : QString();
}

void LocalNotifier::showDue() {
  if (!ready_ || clock_ == nullptr) return;
  const QDateTime now = clock_->now();
  std::vector<ScheduledNotification> due;
  // The schedule is sorted by time, so taking entries from the front until the first future one
  // collects exactly the due entries.
  while (!schedule_.empty() && schedule_.front().at <= now) {
    due.push_back(std::move(schedule_.front()));
    schedule_.erase(schedule_.begin());
  }
  // Saved before showing, so a crash while showing does not bring these entries back on the next
  // start.
  if (!due.empty()) saveSchedule();
  QPointer<LocalNotifier> self(this);
  for (ScheduledNotification& s : due) {
    const quint32 id = s.id;
    // Fire and forget: a failure is only logged, the schedule has already moved on.
    [](QPointer<LocalNotifier> self, ScheduledNotification n) -> QCoro::Task<void> {
      try {
        if (self) co_await self->show(n.id, n.title, n.body, n.payload);
      } catch (const std::exception& e) {
        qCDebug(lcAlerts).noquote() << QStringLiteral("Scheduled notification failed: ") +
                                           QString::fromUtf8(e.what());
      }
    }(self, std::move(s));
    // The show or a slot connected to dueShown may destroy the notifier; after that no member may
    // be touched, so the loop stops without arming.
    if (!self) return;
    Q_EMIT dueShown(id);
    if (!self) return;
  }
  arm();
}

void LocalNotifier::arm() {
  timer_.stop();
  if (schedule_.empty() || clock_ == nullptr) return;
  // A past-due entry gives zero and fires on the next pass of the event loop; an entry five
  // minutes away gives 60000, and the resulting showDue finds nothing due and simply arms again.
  const qint64 wait = std::clamp<qint64>(clock_->now().msecsTo(schedule_.front().at), 0, kLongestSleepMs);
  timer_.start(static_cast<int>(wait));
}

void LocalNotifier::loadSchedule() {
  schedule_.clear();
  if (prefs_ == nullptr) return;
  const auto text = prefs_->get(kSchedulePref);
  if (!text) return;
  // Text that is not a JSON array leaves the schedule empty; items that are not objects are
  // skipped, and missing fields take zero or empty values.
  const auto json = parseJsonWithin<nlohmann::json>(*text, false);
  if (!json.is_array()) return;
  for (const auto& item : json) {
    if (!item.is_object()) continue;
    ScheduledNotification s;
    s.id = item.value("id", 0u);
    s.title = QString::fromStdString(item.value("title", std::string()));
    s.body = QString::fromStdString(item.value("body", std::string()));
    s.at = QDateTime::fromMSecsSinceEpoch(item.value("at_ms", std::int64_t{0}), Qt::UTC);
    s.payload = QString::fromStdString(item.value("payload", std::string()));
    schedule_.push_back(std::move(s));
  }
  // The stable sort keeps the saved order among entries with the same time.
  std::stable_sort(schedule_.begin(), schedule_.end(),
                   [](const auto& a, const auto& b) { return a.at < b.at; });
}

void LocalNotifier::saveSchedule() {
  if (prefs_ == nullptr) return;
  nlohmann::json items = nlohmann::json::array();
  for (const ScheduledNotification& s : schedule_) {
    items.push_back({{"id", s.id},
                     {"title", s.title.toStdString()},
                     {"body", s.body.toStdString()},
                     {"at_ms", s.at.toMSecsSinceEpoch()},
                     {"payload", s.payload.toStdString()}});
  }
  // The whole schedule, payloads included, is rewritten as one string on every save.
  prefs_->set(kSchedulePref, items.dump());
}

}  // namespace vantory
