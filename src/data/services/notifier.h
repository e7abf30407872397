#pragma once

// Desktop notifications for the rest of the program: shown at once or at a given local time,
// withdrawn, and taps reported with the payload they carry. Scheduled notifications are kept in the
// preferences (the desktop has no scheduler of its own that survives the program), so a restart
// re-arms them; each is shown when due while the program runs.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/services/notification_texts.h"
#include "platform/notifications.h"

namespace vantory {

class Clock;
class PrefsRepository;

// The notification id of a key: 32-bit FNV-1a of its UTF-8 bytes, kept positive. The same key
// always gives the same id, so a note shown again replaces the earlier one.
quint32 notificationId(std::string_view key);

struct ScheduledNotification {
  quint32 id = 0;
  QString title;
  QString body;
  QDateTime at;  // UTC
  QString payload;

  friend bool operator==(const ScheduledNotification&, const ScheduledNotification&) = default;
};

class LocalNotifier : public QObject {
  Q_OBJECT

 public:
  using TapHandler = std::function<void(const QString& payload)>;
  static constexpr const char* kSchedulePref = "scheduled_notifications";

  // `platform` is the notification service; `fallback` (optional) takes over when it does not
  // answer. Without `prefs` and `clock` nothing can be scheduled.
  LocalNotifier(bool enabled, std::unique_ptr<NotificationPlatform> platform,
                std::unique_ptr<NotificationPlatform> fallback = nullptr, PrefsRepository* prefs = nullptr,
                const Clock* clock = nullptr, QObject* parent = nullptr);
  ~LocalNotifier() override;

  // Called when permission is asked and granted.
  void setPermissionGranted(std::function<void()> callback) { permissionGranted_ = std::move(callback); }

  void init(std::shared_ptr<const NotificationTexts> texts, TapHandler onTap = {});

  QCoro::Task<void> show(quint32 id, QString title, QString body, QString payload, bool automatic = false);
  // Shows the notification once at `at` (any zone), with the tap payload "alerts". Repetition is the
  // caller's: it schedules the next occurrence itself (dueShown says when).
  void scheduleAt(quint32 id, const QString& title, const QString& body, const QDateTime& at,
                  const QString& repeat = QString());
  void cancel(quint32 id);

  [[nodiscard]] bool permitted() const { return ready_ && enabled_; }
  // Whether a notification shown now reaches the screen: false when not ready, and false while
  // only the tray's message stands in and there is no tray icon to show it (it would be dropped).
  [[nodiscard]] bool canDeliver() const;
  bool requestPermission();
  [[nodiscard]] QString launchPayload() const;
  [[nodiscard]] bool ready() const { return ready_; }
  [[nodiscard]] const std::shared_ptr<const NotificationTexts>& texts() const { return texts_; }
  // The stand-in used where the platform service does not answer (the tray hands it its presenter).
  [[nodiscard]] NotificationPlatform* fallback() const { return fallback_.get(); }

  // Holds back the writing of the schedule while it lives, so that rescheduling many notifications
  // costs one write of the preferences instead of one each. The schedule ends up exactly as the
  // same calls without a batch would leave it. commit() writes it and throws what the write throws;
  // a batch left without commit (an exception on its way) still writes, and logs a failure.
  class Batch {
   public:
    explicit Batch(LocalNotifier& notifier);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    void commit();

   private:
    LocalNotifier& notifier_;
    bool open_ = true;
  };

  // What is waiting to be shown, soonest first (as of the last closed batch).
  [[nodiscard]] const std::vector<ScheduledNotification>& scheduled() const { return schedule_; }
  // Shows every scheduled notification whose time has come; the timer calls it, tests may too.
  void showDue();

 Q_SIGNALS:
  void tapped(const QString& payload);
  // A scheduled notification came due and was handed to the platform; it has left the schedule, so
  // whoever repeats it schedules the next occurrence now.
  void dueShown(quint32 id);

 private:
  void loadSchedule();
  void saveSchedule();
  void arm();
  void beginBatch();
  void endBatch();

  // A notification of an open batch, with the place it takes among those due at the same time.
  struct Batched {
    std::uint64_t order = 0;
    ScheduledNotification note;
  };

  bool enabled_;
  bool ready_ = false;
  std::unique_ptr<NotificationPlatform> platform_;
  std::unique_ptr<NotificationPlatform> fallback_;
  NotificationPlatform* active_ = nullptr;
  PrefsRepository* prefs_;
  const Clock* clock_;
  std::shared_ptr<const NotificationTexts> texts_;
  TapHandler onTap_;
  std::function<void()> permissionGranted_;
  std::vector<ScheduledNotification> schedule_;
  // While a batch is open the schedule is kept by id here; `schedule_` is rebuilt when it closes.
  std::unordered_multimap<quint32, Batched> batch_;
  int batchDepth_ = 0;
  std::uint64_t nextOrder_ = 0;
  bool batchChanged_ = false;
  QTimer timer_;
};

}  // namespace vantory
