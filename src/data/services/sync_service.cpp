#include "data/services/sync_service.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

#include "data/repositories/record_repository.h"
#include "data/repositories/session_repository.h"
#include "data/services/api_client.h"
#include "data/services/sync_answer.h"
#include "data/storage/clock.h"
#include "domain/chain.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace vantory {
namespace {

// Where a pass has got to: the position followed so far, whether the stored log changed (the state is
// then folded again), and the bodies of records new to this device.
struct Progress {
  ChainPosition at;
  bool changed = false;
  std::vector<std::string> arrived;
};

using Outgoing = std::vector<RecordRepository::OutgoingRecord>;

// The request as JSON text, key for key what dumping {"last_seq", "last_hash", "pending"} gives, with
// each pending record written once from its stored envelope rather than rebuilt as a tree.
QByteArray syncRequest(const ChainPosition& at, const Outgoing& batch) {
  std::size_t size = 96 + at.lastHash.size();
  for (const auto& record : batch) size += record.text.size() + 1;
  QByteArray out;
  out.reserve(static_cast<qsizetype>(size));
  out += R"({"last_seq":)";
  out += std::to_string(static_cast<std::int64_t>(at.lastSeq));
  out += R"(,"last_hash":)";
  out += Json(at.lastHash).dump();
  out += R"(,"pending":[)";
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (i > 0) out += ',';
    out += batch[i].text;
  }
  out += "]}";
  return out;
}

// The answer read from its text, or as Json (which reports what is wrong) when it is not a plain
// well-formed answer.
SyncPage readPage(const QByteArray& bytes) {
  const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (auto page = readSyncPageText(text)) return std::move(*page);
  return SyncPage(ApiClient::decodeSuccess(bytes));
}

// Whether `next`, read while `sent` travelled, is what the outbox gives once `page` is stored, and
// the pass goes on after it whatever the head says: `page` settles every record of `sent` (so the
// outbox then begins after them), touches none of `next`, asks for no repair, and more is to come.
bool nextBatchHolds(const SyncPage& page, const Outgoing& sent, const Outgoing& next) {
  if (!page.recordIds || page.answer.repair || (next.empty() && !page.more())) return false;
  std::unordered_set<std::string_view> settled;
  for (const auto& [id, seq] : page.answer.accepted) settled.insert(id);
  for (const auto& [id, reason] : page.answer.rejected) settled.insert(id);
  for (const auto& record : sent) {
    if (!settled.contains(record.recordId)) return false;
  }
  std::unordered_set<std::string_view> waiting;
  for (const auto& record : next) waiting.insert(record.recordId);
  const auto touches = [&](std::string_view id) { return waiting.contains(id); };
  return std::none_of(page.answer.accepted.begin(), page.answer.accepted.end(),
                      [&](const auto& a) { return touches(a.first); }) &&
         std::none_of(page.answer.rejected.begin(), page.answer.rejected.end(),
                      [&](const auto& r) { return touches(r.first); }) &&
         std::none_of(page.recordIds->begin(), page.recordIds->end(), touches);
}

// In one transaction: what the server accepted and refused, a repair, the records that came and the
// new position `end` land together or not at all (and cost one disk sync, not four).
void store(RecordRepository& records, SessionRepository& session, const SyncPage& read, ChainPosition end,
           Progress& progress) {
  const SyncAnswer& page = read.answer;
  // A record of this page that is also named as accepted gets its number, and its refusal cleared,
  // when the page's records are stored; numbering it first as well writes the row twice. Not when a
  // repair comes between the two, which may delete the numbered row and make it new again.
  std::vector<std::pair<std::string, std::int64_t>> numberFirst;
  const auto* accepted = &page.accepted;
  if (read.recordIds && !page.repair && !page.records.empty() && !page.accepted.empty()) {
    std::unordered_set<std::string_view> stored;
    for (const auto& id : *read.recordIds) {
      if (!id.empty()) stored.insert(id);
    }
    for (const auto& entry : page.accepted) {
      if (!stored.contains(entry.first)) numberFirst.push_back(entry);
    }
    accepted = &numberFirst;
  }
  std::vector<std::string> added;
  records.database().transaction([&] {
    if (!accepted->empty()) records.applyAccepted(*accepted);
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
  if (progress.changed) records.reloadAfterPass();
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
  records_.beginPass();
  QPointer<SyncService> self(this);
  lastRoundTrips_ = 0;

  // A page whose storing waits until the next request's body has gone out: the server then works on
  // that request while this device writes. Taken only when the next request is the same either way
  // (nextBatchHolds), and always stored before that request's answer is awaited.
  struct Held {
    SyncPage page;
    ChainPosition end;
  };
  std::optional<Held> held;
  const auto storeHeld = [&] {
    if (!held) return;
    Held page = std::move(*held);
    held.reset();
    store(records_, session_, page.page, std::move(page.end), progress);
  };
  // The next batch, read while a request travels; checked against its answer before it is used.
  std::optional<Outgoing> next;

  try {
    for (int trip = 0; trip < maxRoundTrips_; ++trip) {
      if (!session_.signedIn()) {
        // Signed out in the middle of the pass: stop here.
        storeHeld();
        reloadIfChanged(records_, progress);
        publish(SyncStatus{});
        co_return false;
      }
      Outgoing batch = next ? std::move(*next) : records_.outboxTexts();
      next.reset();
      const std::optional<QString> token = session_.token();
      const std::unique_ptr<ApiCall> call = client_.startPost(
          QStringLiteral("/v1/sync"), syncRequest(held ? held->end : progress.at, batch), token);
      // Qt hands a body to its network thread piece by piece from this thread's event loop, so
      // nothing is done here until it has gone out; then, while the server works, the page before
      // is stored and the next batch read.
      co_await call->untilSent();
      if (!self) co_return false;
      storeHeld();
      next = records_.outboxTextsAfter(batch.empty() ? 0 : batch.back().pos);
      const QByteArray bytes = co_await call->answer();
      if (!self) co_return false;
      lastRoundTrips_ = trip + 1;

      // Read and followed before anything is written: a page out of order leaves the device as it was.
      SyncPage page = readPage(bytes);
      ChainPosition end =
          followChain(page.answer.repair ? ChainPosition{} : progress.at, page.answer.records);
      if (next && trip + 1 < maxRoundTrips_ && nextBatchHolds(page, batch, *next)) {
        held = Held{std::move(page), std::move(end)};
        continue;
      }
      next.reset();
      store(records_, session_, page, std::move(end), progress);

      // More to pull or to push: go on. In step with the server's head: done.
      if (page.more() || records_.hasPending()) continue;
      if (page.head() == progress.at) break;
      startOver(records_, session_, progress);
    }
  } catch (const Unauthenticated&) {
    storeHeld();
    reloadIfChanged(records_, progress);
    publishLoginNeeded();
    co_return false;
  } catch (const Banned& e) {
    storeHeld();
    reloadIfChanged(records_, progress);
    if (onBan_) onBan_(QString::fromStdString(e.reason()));
    co_return false;
  } catch (const ApiError& e) {
    // Rate limiting carries the wait to honour; everything else counts as unreachable.
    if (const auto* limited = dynamic_cast<const RateLimited*>(&e)) requestedWait_ = limited->retryAfter();
    storeHeld();
    reloadIfChanged(records_, progress);
    publishUnreachable();
    co_return false;
  } catch (...) {
    // Out-of-order records, a malformed answer: the pass fails with it, status untouched; what was
    // stored before stays stored and is folded in.
    storeHeld();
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
