#include "server/routes/sync_routes.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "domain/chain.h"
#include "domain/json_depth.h"
#include "domain/records.h"
#include "server/sync_body.h"
#include "server/text.h"

namespace vantory::server::routes {
namespace {

// The request body as an object with its keys in written order; answers 400 as objectBody does.
ojson orderedObjectBody(const Request& req) {
  if (jsonTooDeepAt(req.body)) invalid(jsonTooDeepMessage());
  auto value = parseJsonWithin<ojson>(req.body, false);
  if (value.is_discarded()) invalid("the request body is not valid JSON, or holds a number out of range");
  if (!value.is_object()) invalid("the request body must be a JSON object");
  return value;
}

// A JSON string as the answer's writer escapes it.
void appendJsonText(std::string& out, const std::string& text) {
  out += ojson(text).dump();
}

// An answer object from record id to value, in the order ids were first named; naming an id again
// replaces its value, as assigning to a key of an ordered tree does.
template <class Value>
class AnswerMap {
 public:
  void set(const std::string& id, const Value& value) {
    const auto [it, added] = index_.try_emplace(id, entries_.size());
    if (added) {
      entries_.emplace_back(id, value);
    } else {
      entries_[it->second].second = value;
    }
  }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  void write(std::string& out) const {
    out += '{';
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (i > 0) out += ',';
      appendJsonText(out, entries_[i].first);
      out += ':';
      if constexpr (std::is_same_v<Value, std::string>) {
        appendJsonText(out, entries_[i].second);
      } else {
        out += std::to_string(entries_[i].second);
      }
    }
    out += '}';
  }

 private:
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<std::pair<std::string, Value>> entries_;
};

}  // namespace

void addSyncRoutes(net::Router& router, const RouteContext& context) {
  router.add("POST", "/v1/sync", context.guarded(Guard::session, [context](Request& req, Caller& caller) {
    const auto& options = context.options;
    auto& store = context.store;
    // Read once, keeping each object's key order: the pending records are validated from this same
    // tree, as written, instead of parsing each one's text again.
    const ojson body = orderedObjectBody(req);
    const auto accountId = caller.session->accountId;

    const auto seqIt = body.find("last_seq");
    if (seqIt == body.end() || !seqIt->is_number_integer() ||
        (seqIt->is_number_integer() && !seqIt->is_number_unsigned() && seqIt->get<std::int64_t>() < 0)) {
      invalid("last_seq must be a whole number of at least 0");
    }
    const auto lastSeq = seqIt->get<std::uint64_t>();
    std::string lastHash(zeroHash);
    if (const auto hashIt = body.find("last_hash"); hashIt != body.end()) {
      if (!hashIt->is_string()) invalid("last_hash is required");
      lastHash = hashIt->get<std::string>();
    }

    std::vector<PushItem> items;
    if (auto it = body.find("pending"); it != body.end() && !it->is_null()) {
      if (!it->is_array()) invalid("pending must be an array");
      if (it->size() > options.pageSize) {
        invalid("at most " + std::to_string(options.pageSize) + " pending records per request");
      }
      const auto texts = pendingTexts(req.body);
      if (!texts || texts->size() != it->size()) invalid("pending could not be read");
      const auto now =
          std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
      for (std::size_t i = 0; i < texts->size(); ++i) {
        const auto& element = (*it)[i];
        if (!element.is_object() || !element.contains("record_id") || !element["record_id"].is_string()) {
          invalid("every pending record needs a record_id");
        }
        PushItem item;
        item.recordId = element["record_id"].get<std::string>();
        item.body = std::string((*texts)[i]);
        if (item.body.size() > options.maxRecordBytes) {
          item.rejection = "record is too large";
        } else {
          // The validator reads the envelope as written, key order included.
          const Json& record = element;
          item.rejection = validateRecord(record, now);
          if (!item.rejection && record["device_id"].get<std::string>() == serverAlertsDeviceId) {
            item.rejection = "device_id is reserved for the server";
          }
        }
        items.push_back(std::move(item));
      }
    }

    AnswerMap<std::uint64_t> accepted;
    AnswerMap<std::string> rejected;
    Head head;
    if (items.empty()) {
      head = store.head(accountId);
    } else {
      auto result = store.append(accountId, items, context.now());
      for (const auto& [id, seq] : result.accepted) accepted.set(id, seq);
      for (const auto& [id, reason] : result.rejected) rejected.set(id, reason);
      head = result.head;
      if (!result.inserted.empty()) context.alerts.recordsAppended(accountId, result.inserted);
    }

    // The device's position must be a point on this log: not beyond the head, and with the hash the
    // log has there. Otherwise it starts over from the beginning.
    bool repair = false;
    if (lastSeq > head.seq) {
      repair = true;
    } else if (lastSeq == 0) {
      repair = lastHash != zeroHash;
    } else {
      const auto hash =
          lastSeq == head.seq ? std::optional<std::string>(head.hash) : store.hashAt(accountId, lastSeq);
      repair = !hash || *hash != lastHash;
    }
    const std::uint64_t from = repair ? 0 : lastSeq;
    const auto records = store.records(accountId, from, head.seq, options.pageSize);

    // Written straight out, byte for byte what dumping the answer as one ordered tree gives, without
    // building a tree of up to 500 records first.
    std::size_t size = 128 + head.hash.size();
    for (const auto& r : records) size += r.body.size() + r.body.size() / 8 + 40;
    std::string out;
    out.reserve(size + accepted.size() * 64 + rejected.size() * 128);
    out += R"({"accepted":)";
    accepted.write(out);
    out += R"(,"rejected":)";
    rejected.write(out);
    if (repair) out += R"(,"repair":true)";
    out += R"(,"records":[)";
    std::uint64_t lastSent = from;
    for (std::size_t i = 0; i < records.size(); ++i) {
      const auto& r = records[i];
      if (i > 0) out += ',';
      out += R"({"seq":)";
      out += std::to_string(r.seq);
      out += R"(,"body":)";
      appendJsonText(out, r.body);
      out += '}';
      lastSent = r.seq;
    }
    out += R"(],"more":)";
    out += lastSent < head.seq ? "true" : "false";
    out += R"(,"head_seq":)";
    out += std::to_string(head.seq);
    out += R"(,"head_hash":)";
    appendJsonText(out, head.hash);
    out += '}';
    Response response;
    response.status = 200;
    response.body = std::move(out);
    return response;
  }));
}

}  // namespace vantory::server::routes
