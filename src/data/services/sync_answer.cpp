#include "data/services/sync_answer.h"

#include "data/storage/fast_json.h"
#include "domain/json_depth.h"

namespace vantory {
namespace {

const Json* presentMember(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

bool flag(const Json& object, const char* key) {
  const Json* value = presentMember(object, key);
  if (value == nullptr) return false;
  if (!value->is_boolean()) throw MalformedAnswer(std::string(key) + " is not a boolean");
  return value->get<bool>();
}

std::int64_t integer(const Json& value, const std::string& what) {
  if (!value.is_number_integer()) throw MalformedAnswer(what + " is not a whole number");
  return value.get<std::int64_t>();
}

// Sequence numbers travel as the signed numbers the device stores; one below zero turns into a
// number far beyond any position, which the chain then refuses as out of order.
std::uint64_t sequence(const Json& value, const std::string& what) {
  return static_cast<std::uint64_t>(integer(value, what));
}

std::vector<std::pair<std::string, std::int64_t>> readAccepted(const Json& answer) {
  std::vector<std::pair<std::string, std::int64_t>> accepted;
  if (const Json* a = presentMember(answer, "accepted")) {
    if (!a->is_object()) throw MalformedAnswer("accepted is not an object");
    for (const auto& [id, number] : a->items()) accepted.emplace_back(id, integer(number, "accepted seq"));
  }
  return accepted;
}

std::vector<std::pair<std::string, std::string>> readRejected(const Json& answer) {
  std::vector<std::pair<std::string, std::string>> rejected;
  if (const Json* r = presentMember(answer, "rejected")) {
    if (!r->is_object()) throw MalformedAnswer("rejected is not an object");
    for (const auto& [id, reason] : r->items()) {
      if (!reason.is_string()) throw MalformedAnswer("a rejection reason is not text");
      rejected.emplace_back(id, reason.get<std::string>());
    }
  }
  return rejected;
}

// The device reads a stored body with more than one reader (the fold takes the first copy of a
// repeated key, storing takes the last), so a body they could read apart is refused with its page.
void checkBody(simdjson::dom::parser& parser, const std::string& body, std::uint64_t seq) {
  const std::string which = "record " + std::to_string(seq);
  simdjson::dom::element root;
  if (parseWithinDepth(parser, body).get(root) || !root.is_object()) {
    throw MalformedAnswer(which + " is not a JSON object");
  }
  if (const auto key = repeatedKey(root)) {
    throw MalformedAnswer(which + ": the key \"" + *key + "\" appears more than once");
  }
}

// The bodies are moved, not copied: a page holds up to 500 records.
std::vector<ChainedRecord> takeRecords(Json& answer) {
  std::vector<ChainedRecord> records;
  const auto list = answer.find("records");
  if (list == answer.end() || list->is_null()) return records;
  if (!list->is_array()) throw MalformedAnswer("records is not an array");
  records.reserve(list->size());
  simdjson::dom::parser parser;
  for (Json& item : *list) {
    if (!item.is_object()) throw MalformedAnswer("a record is not an object");
    const Json* seq = presentMember(item, "seq");
    const auto body = item.find("body");
    if (seq == nullptr || body == item.end() || !body->is_string()) {
      throw MalformedAnswer("a record lacks seq or body");
    }
    if (jsonTooDeepAt(body->get_ref<const std::string&>())) {
      throw MalformedAnswer("a record body is " + jsonTooDeepMessage());
    }
    const std::uint64_t number = sequence(*seq, "seq");
    checkBody(parser, body->get_ref<const std::string&>(), number);
    records.push_back(ChainedRecord{number, std::move(body->get_ref<std::string&>())});
  }
  return records;
}

}  // namespace

SyncAnswer readSyncAnswer(Json& answer) {
  if (!answer.is_object()) throw MalformedAnswer("not an object");
  SyncAnswer out;
  out.accepted = readAccepted(answer);
  out.rejected = readRejected(answer);
  out.repair = flag(answer, "repair");
  out.records = takeRecords(answer);
  return out;
}

bool moreToPull(const Json& answer) {
  return flag(answer, "more");
}

ChainPosition serverHead(const Json& answer) {
  const Json* seq = presentMember(answer, "head_seq");
  const Json* hash = presentMember(answer, "head_hash");
  if (seq == nullptr || hash == nullptr || !hash->is_string()) {
    throw MalformedAnswer("head_seq or head_hash is missing");
  }
  return ChainPosition{sequence(*seq, "head_seq"), hash->get<std::string>()};
}

}  // namespace vantory
