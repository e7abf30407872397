#include "data/services/sync_service.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

#include "data/repositories/record_repository.h"
#include "data/repositories/session_repository.h"
#include "data/services/api_client.h"
#include "data/storage/clock.h"
#include "domain/chain.h"

namespace vantory {
namespace {

// An answer that does not have the shape the device relies on.
class MalformedAnswer : public std::runtime_error {
 public:
  explicit MalformedAnswer(const std::string& what) : std::runtime_error("malformed sync answer: " + what) {}
};

const Json* member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

bool flag(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (value == nullptr) return false;
  if (!value->is_boolean()) throw MalformedAnswer(std::string(key) + " is not a boolean");
  return value->get<bool>();
}

std::int64_t integer(const Json& value, const std::string& what) {
  if (!value.is_number_integer()) throw MalformedAnswer(what + " is not a whole number");
  return value.get<std::int64_t>();
}

}  // namespace

const char* syncStateName(SyncState state) {
  switch (state) {
    case SyncState::signedOut: return "signedOut";
    case SyncState::loginNeeded: return "loginNeeded";
    case SyncState::unreachable: return "unreachable";
    case SyncState::synced: return "synced";
    case SyncState::pending: return "pending";
    case SyncState::refused: return "refused";
  }
  return "?";
}

SyncService::SyncService(ApiClient& client, RecordRepository& records, SessionRepository& session, const Clock& clock,
                         QObject* parent)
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

std::vector<std::pair<std::string, std::string>> SyncService::refused() { return records_.rejected(); }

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
  // The position.
  std::int64_t seq = session_.lastSeq();
  std::string hash = session_.lastHash();
  bool changed = false;
  std::vector<std::string> arrived;
  AppDatabase& db = records_.database();
  QPointer<SyncService> self(this);
  lastRoundTrips_ = 0;

  const auto reloadIfChanged = [&] {
    if (changed) records_.load();
  };

  try {
    // At most `maxRoundTrips_` round trips.
    for (int trip = 0; trip < maxRoundTrips_; ++trip) {
      if (!session_.signedIn()) {
        // Signed out in the middle of the pass: stop here.
        reloadIfChanged();
        publish(SyncStatus{});
        co_return false;
      }
      // The outbox and the request.
      Json request = Json::object();
      request["last_seq"] = seq;
      request["last_hash"] = hash;
      Json pending = Json::array();
      for (const Rec& rec : records_.outbox()) pending.push_back(rec.toJson());
      request["pending"] = std::move(pending);
      const QString path = QStringLiteral("/v1/sync");
      const std::optional<QString> token = session_.token();
      Json answer = co_await client_.post(path, std::move(request), token);
      if (!self) co_return false;
      lastRoundTrips_ = trip + 1;
      if (!answer.is_object()) throw MalformedAnswer("not an object");

      // What the server accepted and refused.
      std::vector<std::pair<std::string, std::int64_t>> accepted;
      if (const Json* a = member(answer, "accepted")) {
        if (!a->is_object()) throw MalformedAnswer("accepted is not an object");
        for (const auto& [id, number] : a->items()) accepted.emplace_back(id, integer(number, "accepted seq"));
      }
      std::vector<std::pair<std::string, std::string>> rejected;
      if (const Json* r = member(answer, "rejected")) {
        if (!r->is_object()) throw MalformedAnswer("rejected is not an object");
        for (const auto& [id, reason] : r->items()) {
          if (!reason.is_string()) throw MalformedAnswer("a rejection reason is not text");
          rejected.emplace_back(id, reason.get<std::string>());
        }
      }
      // The records must follow the position without gap; the hash follows them. Checked before
      // anything is written, so a batch out of order leaves the device as it was.
      const bool repair = flag(answer, "repair");
      std::int64_t nextSeq = repair ? 0 : seq;
      std::string nextHashValue = repair ? std::string(zeroHash) : hash;
      std::vector<ServerRecord> batch;
      if (Json* list = answer.contains("records") ? &answer["records"] : nullptr; list != nullptr && !list->is_null()) {
        if (!list->is_array()) throw MalformedAnswer("records is not an array");
        batch.reserve(list->size());
        for (Json& item : *list) {
          if (!item.is_object()) throw MalformedAnswer("a record is not an object");
          const Json* s = member(item, "seq");
          Json* body = item.contains("body") ? &item["body"] : nullptr;
          if (s == nullptr || body == nullptr || !body->is_string()) throw MalformedAnswer("a record lacks seq or body");
          const std::int64_t number = integer(*s, "seq");
          if (number != nextSeq + 1) throw RecordsOutOfOrder();
          std::string& text = body->get_ref<std::string&>();
          nextHashValue = nextHash(nextHashValue, static_cast<std::uint64_t>(number), text);
          nextSeq = number;
          batch.push_back(ServerRecord{number, std::move(text)});
        }
      }

      // In one transaction: what the server accepted and refused, a repair, the records that
      // came and the new position land together or not at all (and cost one disk sync, not four).
      std::vector<std::string> added;
      db.transaction([&] {
        if (!accepted.empty()) records_.applyAccepted(accepted);
        if (!rejected.empty()) records_.applyRejected(rejected);
        if (repair) records_.resetForRepair();
        if (!batch.empty()) added = records_.storeServer(batch);
        session_.savePosition(nextSeq, nextHashValue);
      });
      if (!accepted.empty() || !rejected.empty() || repair || !batch.empty()) changed = true;
      seq = nextSeq;
      hash = std::move(nextHashValue);
      for (auto& body : added) arrived.push_back(std::move(body));

      // More to pull or to push: go on.
      if (flag(answer, "more") || records_.pendingCount() > 0) continue;

      // In step with the server's head: done.
      const Json* headSeq = member(answer, "head_seq");
      const Json* headHash = member(answer, "head_hash");
      if (headSeq == nullptr || headHash == nullptr || !headHash->is_string()) {
        throw MalformedAnswer("head_seq or head_hash is missing");
      }
      if (integer(*headSeq, "head_seq") == seq && headHash->get_ref<const std::string&>() == hash) break;

      // The copies diverge: rebuild from the server's log, sending our own records again.
      db.transaction([&] { records_.resetForRepair(); });
      seq = 0;
      hash = std::string(zeroHash);
      session_.savePosition(seq, hash);
      changed = true;
    }
  } catch (const Unauthenticated&) {
    reloadIfChanged();
    SyncStatus s;
    s.state = SyncState::loginNeeded;
    s.pending = records_.pendingCount();
    publish(s);
    co_return false;
  } catch (const Banned& e) {
    reloadIfChanged();
    if (onBan_) onBan_(QString::fromStdString(e.reason()));
    co_return false;
  } catch (const ApiError& e) {
    // Rate limiting carries the wait to honour; everything else counts as unreachable.
    if (const auto* limited = dynamic_cast<const RateLimited*>(&e)) requestedWait_ = limited->retryAfter();
    reloadIfChanged();
    ++failures_;
    SyncStatus s;
    s.state = SyncState::unreachable;
    s.pending = records_.pendingCount();
    s.unreachableSince = session_.markUnreachable(clock_.now());
    s.lastContact = session_.lastContact();
    publish(s);
    co_return false;
  } catch (...) {
    // Out-of-order records, a malformed answer: the pass fails with it, status untouched; what was
    // stored before stays stored and is folded in.
    reloadIfChanged();
    throw;
  }

  // Settle.
  reloadIfChanged();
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
  co_return true;
}

}  // namespace vantory
