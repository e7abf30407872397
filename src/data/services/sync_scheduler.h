#pragma once

// When sync passes run: on start, one second after local changes, every 20 seconds while
// the window is shown, and after failures with back-off (30 s, 60 s, 120 s, 300 s, 900 s, or exactly
// the server's "retry-after"). The timer is a replaceable source, so tests never wait for real.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vantory {

class RecordRepository;
class SyncService;

// One single-shot timer.
class SchedulerTimer {
 public:
  virtual ~SchedulerTimer() = default;
  // (Re)starts the timer: `fire` runs once after `delay` unless stopped or started again first.
  virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
  virtual void stop() = 0;
};

// The program's timer: a QTimer on the event loop.
class QtSchedulerTimer final : public SchedulerTimer {
 public:
  QtSchedulerTimer();
  void start(std::chrono::milliseconds delay, std::function<void()> fire) override;
  void stop() override;

 private:
  QTimer timer_;
  std::function<void()> fire_;
};

class SyncScheduler : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kCoalesce{1000};
  static constexpr std::chrono::milliseconds kPeriod{20000};

  // Without a timer the scheduler makes its own QtSchedulerTimer.
  SyncScheduler(SyncService& sync, RecordRepository& records, std::unique_ptr<SchedulerTimer> timer = nullptr,
                QObject* parent = nullptr);
  ~SyncScheduler() override;

  void start();
  void stop();
  void inView(bool shown);

  // The back-off delay after `failures` failed passes, or the server's requested wait.
  static std::chrono::milliseconds nextDelay(int failures,
                                             const std::optional<std::chrono::seconds>& requested);

  [[nodiscard]] bool running() const { return running_; }
  [[nodiscard]] bool isInView() const { return inView_; }

 private:
  QCoro::Task<> run();
  void changed();
  void arm(std::chrono::milliseconds delay);

  SyncService& sync_;
  RecordRepository& records_;
  std::unique_ptr<SchedulerTimer> timer_;
  bool running_ = false;
  bool inView_ = false;
  QMetaObject::Connection listening_;
};

}  // namespace vantory
