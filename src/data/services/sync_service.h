#pragma once

// Exchanges the record log with the server through POST /v1/sync: each round trip pushes
// up to 500 unsent records and pulls the server's records after the device's position; the running
// chain hash is compared with the server's head after every catch-up, and a divergent copy is rebuilt
// within the same pass. Publishes the SyncStatus the sync status line shows.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantory {

class ApiClient;
class Clock;
class RecordRepository;
class SessionRepository;

enum class SyncState { signedOut, loginNeeded, unreachable, synced, pending, refused };

struct SyncStatus {
  SyncState state = SyncState::signedOut;
  std::int64_t pending = 0;
  std::int64_t refused = 0;
  std::optional<QDateTime> unreachableSince;
  std::optional<QDateTime> lastContact;

  friend bool operator==(const SyncStatus&, const SyncStatus&) = default;
};

const char* syncStateName(SyncState state);

class SyncService : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxRoundTrips = 200;

  SyncService(ApiClient& client, RecordRepository& records, SessionRepository& session, const Clock& clock,
              QObject* parent = nullptr);
  ~SyncService() override;

  // Runs a pass, or joins the one in flight (both callers get the same result). True when the pass
  // succeeded; false for server failures (published in the status); throws for the rest (records out
  // of order, a malformed answer, a failing arrival listener), leaving the status as it was.
  QCoro::Task<bool> syncNow();
  // At start-up: when signed in and an outage is recorded, publish `unreachable` with it.
  void restoreStatus();
  // (record id, reason) of the refused records, in log order.
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> refused();

  [[nodiscard]] const SyncStatus& status() const { return status_; }
  [[nodiscard]] int failures() const { return failures_; }
  [[nodiscard]] const std::optional<std::chrono::seconds>& requestedWait() const { return requestedWait_; }
  [[nodiscard]] bool passInFlight() const { return static_cast<bool>(current_); }
  // Round trips made by the last pass (for tests and the benchmark).
  [[nodiscard]] int lastRoundTrips() const { return lastRoundTrips_; }

  // Start-up wires the ban callback to BanGuard::lock.
  void setBanCallback(std::function<void(const QString& reason)> callback) { onBan_ = std::move(callback); }
  // Tests lower the round-trip bound; the program keeps 200.
  void setMaxRoundTrips(int limit) { maxRoundTrips_ = limit; }

 Q_SIGNALS:
  // After each replacement of the status.
  void statusChanged();
  // The arrival hook: the bodies (JSON texts, as the server sent them) of downloaded records that
  // were new to this device, once per pass that brought any, after the record log was reloaded. A
  // listener that throws fails the pass.
  void recordsArrived(const QList<QByteArray>& bodies);
  // Internal: the pass in flight ended (its result is in the shared state).
  void passEnded();

 private:
  struct Pass {
    bool done = false;
    bool ok = false;
    std::exception_ptr error;
  };

  QCoro::Task<bool> pass();
  void publishLoginNeeded();
  void publishUnreachable();
  // A pass that got through: announce what arrived and publish where the device stands.
  void concludePass(const std::vector<std::string>& arrived);
  void publish(SyncStatus status);
  [[nodiscard]] SyncStatus settled();

  ApiClient& client_;
  RecordRepository& records_;
  SessionRepository& session_;
  const Clock& clock_;
  std::function<void(const QString&)> onBan_;
  SyncStatus status_;
  std::shared_ptr<Pass> current_;
  int failures_ = 0;
  std::optional<std::chrono::seconds> requestedWait_;
  int maxRoundTrips_ = kMaxRoundTrips;
  int lastRoundTrips_ = 0;
};

}  // namespace vantory
