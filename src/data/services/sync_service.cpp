#include "data/services/sync_service.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

#include "data/repositories/record_repository.h"
#include "data/repositories/session_repository.h"
#include "data/services/api_client.h"
#include "data/services/sync_answer.h"
#include "data/storage/clock.h"
#include "domain/chain.h"

namespace vantory {
namespace {

// Where a pass has got to: the position followed so far, whether the stored log changed (the state is
// then folded again), and the bodies of records new to this device.
struct Progress {
  ChainPosition at;
  bool changed = false;
  std::vector<std::string> arrived;
};

Json syncRequest(const ChainPosition& at, const std::vector<Rec>& outbox) {
  Json request = Json::object();
  request["last_seq"] = static_cast<std::int64_t>(at.lastSeq);
  request["last_hash"] = at.lastHash;
  Json pending = Json::array();
  for (const Rec& rec : outbox) pending.push_back(rec.toJson());
  request["pending"] = std::move(pending);
  return request;
}

// In one transaction: what the server accepted and refused, a repair, the records that came and the
// new position `end` land together or not at all (and cost one disk sync, not four).
void store(RecordRepository& records, SessionRepository& session, const SyncAnswer& page, ChainPosition end,
           Progress& progress) {
  std::vector<std::string> added;
  records.database().transaction([&] {
    if (!page.accepted.empty()) records.applyAccepted(page.accepted);
    if (!page.rejected.empty()) records.applyRejected(page.rejected);
    if (page.repair) records.resetForRepair();
    if (!page.records.empty()) added = records.storeServer(page.records);
    session.savePosition(static_cast<std::int64_t>(end.lastSeq), end.lastHash);
  });
  if (page.changesAnything()) progress.changed = true;
  progress.at = std::move(end);
  for (auto& body : added) progress.arrived.push_back(std::move(body));
}

// The copies diverge: rebuild from the server's log, sending our own records again.
void startOver(RecordRepository& records, SessionRepository& session, Progress& progress) {
  records.database().transaction([&] { records.resetForRepair(); });
  progress.at = ChainPosition{};
  session.savePosition(0, progress.at.lastHash);
  progress.changed = true;
}

void reloadIfChanged(RecordRepository& records, const Progress& progress) {
  if (progress.changed) records.load();
}

}  // namespace

const char* syncStateName(SyncState state) {
  switch (state) {
    case SyncState::signedOut:
      return "signedOut";
    case SyncState::loginNeeded:
      return "loginNeeded";
    case SyncState::unreachable:
      return "unreachable";
    case SyncState::synced:
      return "synced";
    case SyncState::pending:
      return "pending";
    case SyncState::refused:
      return "refused";
  }
  return "?";
}

SyncService::SyncService(ApiClient& client, RecordRepository& records, SessionRepository& session,
                         const Clock& clock, QObject* parent)
    : QObject(parent), client_(client), records_(records), session_(session), clock_(clock) {}

SyncService::~SyncService() = default;

void SyncService::publish(SyncStatus status) {
  status_ = std::move(status);
  Q_EMIT statusChanged();
}

void SyncService::restoreStatus() {
  if (!session_.signedIn() || !session_.unreachableSince()) return;
  SyncStatus s;
  s.state = SyncState::unreachable;
  s.unreachableSince = session_.unreachableSince();
  s.lastContact = session_.lastContact();
  publish(s);
}

std::vector<std::pair<std::string, std::string>> SyncService::refused() {
  return records_.rejected();
}

SyncStatus SyncService::settled() {
  SyncStatus s;
  s.pending = records_.pendingCount();
  s.refused = static_cast<std::int64_t>(records_.rejected().size());
  s.lastContact = session_.lastContact();
  s.state = s.refused > 0 ? SyncState::refused : s.pending > 0 ? SyncState::pending : SyncState::synced;
  return s;
}

QCoro::Task<bool> SyncService::syncNow() {
  if (current_) {
    // Join the pass in flight: same pass, same result.
    const std::shared_ptr<Pass> joined = current_;
    while (!joined->done) co_await qCoro(this, &SyncService::passEnded);
    if (joined->error) std::rethrow_exception(joined->error);
    co_return joined->ok;
  }
  const auto state = std::make_shared<Pass>();
  current_ = state;
  QPointer<SyncService> self(this);
  try {
    state->ok = co_await pass();
  } catch (...) {
    state->error = std::current_exception();
  }
  state->done = true;
  if (self) {
    current_.reset();
    Q_EMIT passEnded();
  }
  if (state->error) std::rethrow_exception(state->error);
  co_return state->ok;
}

QCoro::Task<bool> SyncService::pass() {
  // Signed out: nothing to exchange.
  if (!session_.signedIn()) {
    publish(SyncStatus{});
    co_return false;
  }
  Progress progress;
  progress.at = ChainPosition{static_cast<std::uint64_t>(session_.lastSeq()), session_.lastHash()};
  QPointer<SyncService> self(this);
  lastRoundTrips_ = 0;

  try {
    for (int trip = 0; trip < maxRoundTrips_; ++trip) {
      if (!session_.signedIn()) {
        // Signed out in the middle of the pass: stop here.
        reloadIfChanged(records_, progress);
        publish(SyncStatus{});
        co_return false;
      }
      Json request = syncRequest(progress.at, records_.outbox());
      const std::optional<QString> token = session_.token();
      Json answer = co_await client_.post(QStringLiteral("/v1/sync"), std::move(request), token);
      if (!self) co_return false;
      lastRoundTrips_ = trip + 1;

      // Read and followed before anything is written: a page out of order leaves the device as it was.
      const SyncAnswer page = readSyncAnswer(answer);
      ChainPosition end = followChain(page.repair ? ChainPosition{} : progress.at, page.records);
      store(records_, session_, page, std::move(end), progress);

      // More to pull or to push: go on. In step with the server's head: done.
      if (moreToPull(answer) || records_.pendingCount() > 0) continue;
      if (serverHead(answer) == progress.at) break;
      startOver(records_, session_, progress);
    }
  } catch (const Unauthenticated&) {
    reloadIfChanged(records_, progress);
    publishLoginNeeded();
    co_return false;
  } catch (const Banned& e) {
    reloadIfChanged(records_, progress);
    if (onBan_) onBan_(QString::fromStdString(e.reason()));
    co_return false;
  } catch (const ApiError& e) {
    // Rate limiting carries the wait to honour; everything else counts as unreachable.
    if (const auto* limited = dynamic_cast<const RateLimited*>(&e)) requestedWait_ = limited->retryAfter();
    reloadIfChanged(records_, progress);
    publishUnreachable();
    co_return false;
  } catch (...) {
    // Out-of-order records, a malformed answer: the pass fails with it, status untouched; what was
    // stored before stays stored and is folded in.
    reloadIfChanged(records_, progress);
    throw;
  }

  reloadIfChanged(records_, progress);
  concludePass(progress.arrived);
  co_return true;
}

void SyncService::publishLoginNeeded() {
  SyncStatus s;
  s.state = SyncState::loginNeeded;
  s.pending = records_.pendingCount();
  publish(s);
}

void SyncService::publishUnreachable() {
  ++failures_;
  SyncStatus s;
  s.state = SyncState::unreachable;
  s.pending = records_.pendingCount();
  s.unreachableSince = session_.markUnreachable(clock_.now());
  s.lastContact = session_.lastContact();
  publish(s);
}

void SyncService::concludePass(const std::vector<std::string>& arrived) {
  if (!arrived.empty()) {
    QList<QByteArray> bodies;
    bodies.reserve(static_cast<qsizetype>(arrived.size()));
    for (const auto& body : arrived) bodies.push_back(QByteArray::fromStdString(body));
    Q_EMIT recordsArrived(bodies);
  }
  failures_ = 0;
  requestedWait_.reset();
  session_.markReached(clock_.now());
  publish(settled());
}

}  // namespace vantory
