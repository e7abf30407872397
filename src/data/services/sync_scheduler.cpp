/*
 * Runs sync passes from one single-shot timer that is re-armed after each pass. start listens for
 * repository changes and runs a pass at once; run stops the timer, awaits SyncService::syncNow and
 * then arms either a back-off delay or the period. changed arms the short coalescing delay unless
 * the service is in back-off, and inView stops or resumes timing with the window. Every path
 * re-arms through arm, so at most one pending fire exists at a time.
 */
#include "data/services/sync_scheduler.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>
#include <array>

#include "data/logging.h"
#include "data/repositories/record_repository.h"
#include "data/services/sync_service.h"

namespace vantory {

QtSchedulerTimer::QtSchedulerTimer() {
  timer_.setSingleShot(true);
  // The lambda uses timer_ as its context object, so the connection ends when the timer is
  // destroyed; fire_ is checked because it is empty until start is first called.
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
    if (fire_) fire_();
  });
}

void QtSchedulerTimer::start(std::chrono::milliseconds delay, std::function<void()> fire) {
  // Replacing fire_ before restarting means a second start drops the earlier callback, and
  // QTimer::start restarts an active timer.
  fire_ = std::move(fire);
  timer_.start(delay);
}

void QtSchedulerTimer::stop() {
  timer_.stop();
}

SyncScheduler::SyncScheduler(SyncService& sync, RecordRepository& records,
                             std::unique_ptr<SchedulerTimer> timer, QObject* parent)
    : QObject(parent),
      sync_(sync),
      records_(records),
      timer_(timer ? std::move(timer) : std::make_unique<QtSchedulerTimer>()) {}

SyncScheduler::~SyncScheduler() {
  // Disconnecting and stopping here keeps a pending timeout or change signal from reaching a
  // destroyed scheduler.
  stop();
}

std::chrono::milliseconds SyncScheduler::nextDelay(int failures,
                                                   const std::optional<std::chrono::seconds>& requested) {
  if (requested) return *requested;
  static constexpr std::array<std::chrono::seconds, 5> table{
      std::chrono::seconds(30), std::chrono::seconds(60), std::chrono::seconds(120),
      std::chrono::seconds(300), std::chrono::seconds(900)};
  // failures minus one is clamped to 0..4: 0 or 1 failure gives 30 s, 3 gives 120 s, and 7 gives
  // 900 s.
  return table[static_cast<std::size_t>(std::min(std::max(failures - 1, 0), 4))];
}

void SyncScheduler::start() {
  if (running_) return;
  running_ = true;
  inView_ = true;
  // The connection is kept so that stop disconnects exactly this one.
  listening_ = connect(&records_, &RecordRepository::changed, this, &SyncScheduler::changed);
  (void)run();
}

void SyncScheduler::stop() {
  running_ = false;
  disconnect(listening_);
  timer_->stop();
}

void SyncScheduler::inView(bool shown) {
  if (!running_ || shown == inView_) return;
  inView_ = shown;
  if (shown) {
    (void)run();
  } else if (sync_.failures() == 0) {
    // The period and the coalescing timer stop with the window; a back-off timer is kept.
    timer_->stop();
  }
}

void SyncScheduler::changed() {
  // In back-off, local edits wait for the back-off timer.
  if (!running_ || sync_.failures() >= 1) return;
  arm(kCoalesce);
}

void SyncScheduler::arm(std::chrono::milliseconds delay) {
  // The QPointer lets a fire that comes after the scheduler is deleted do nothing.
  QPointer<SyncScheduler> self(this);
  timer_->start(delay, [self] {
    if (self) (void)self->run();
  });
}

QCoro::Task<> SyncScheduler::run() {
  QPointer<SyncScheduler> self(this);
  // Stopping first keeps a timer that fires while this pass is awaited from starting another run.
  timer_->stop();
  bool ok = false;
  try {
    ok = co_await sync_.syncNow();
  } catch (const std::exception& e) {
    // Out-of-order records or a malformed answer: no timer for this run; the next trigger retries.
    qCWarning(lcSync).noquote() << "Sync failed:" << e.what();
    co_return;
  }
  // The scheduler may be deleted or stopped while the pass runs; then nothing is re-armed.
  if (!self || !running_) co_return;
  // A false result with no counted failures, such as signed out, login needed or a ban, falls
  // through to the period like a success.
  if (!ok && sync_.failures() > 0) {
    arm(nextDelay(sync_.failures(), sync_.requestedWait()));
  } else if (inView_) {
    arm(kPeriod);
  }
}

}  // namespace vantory
