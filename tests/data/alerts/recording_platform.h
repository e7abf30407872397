#pragma once

// A notification platform that keeps what it is asked to show, for tests of the services above it.

#include <vector>

#include "platform/notifications.h"

namespace vantory::testing {

class RecordingPlatform final : public NotificationPlatform {
 public:
  explicit RecordingPlatform(std::vector<PlatformNotification>* shown,
                             std::vector<quint32>* cancelled = nullptr)
      : shown_(shown), cancelled_(cancelled) {}
  bool init() override { return true; }
  QCoro::Task<void> show(PlatformNotification n) override {
    shown_->push_back(std::move(n));
    co_return;
  }
  void cancel(quint32 id) override {
    if (cancelled_ != nullptr) cancelled_->push_back(id);
  }
  void tap(const QString& payload) { Q_EMIT tapped(payload); }

 private:
  std::vector<PlatformNotification>* shown_;
  std::vector<quint32>* cancelled_;
};

}  // namespace vantory::testing
