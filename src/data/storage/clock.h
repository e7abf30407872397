#pragma once

#include <QDateTime>

#include "domain/ids.h"

namespace vantory {

// The source of "now" for every service, so that tests can pass a fixed one.
class Clock {
 public:
  virtual ~Clock() = default;
  // The current local date-time.
  [[nodiscard]] virtual QDateTime now() const = 0;
  // The same instant for the domain, which works in UTC microseconds.
  [[nodiscard]] Instant instant() const { return toInstant(now()); }

  static Instant toInstant(const QDateTime& t) {
    return Instant{std::chrono::microseconds{t.toMSecsSinceEpoch() * 1000}};
  }
};

class SystemClock final : public Clock {
 public:
  [[nodiscard]] QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that stands still until moved; for tests and replays.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(QDateTime at) : at_(std::move(at)) {}
  [[nodiscard]] QDateTime now() const override { return at_; }
  void set(QDateTime at) { at_ = std::move(at); }
  void advance(qint64 ms) { at_ = at_.addMSecs(ms); }

 private:
  QDateTime at_;
};

}  // namespace vantory
