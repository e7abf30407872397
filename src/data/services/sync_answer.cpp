#include "data/services/sync_answer.h"

#include <array>
#include <unordered_set>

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

SyncPage::SyncPage(Json answer) : answer(readSyncAnswer(answer)), rest_(std::move(answer)) {}

bool SyncPage::more() const {
  return rest_ ? moreToPull(*rest_) : more_;
}

ChainPosition SyncPage::head() const {
  if (rest_) return serverHead(*rest_);
  if (!head_) throw MalformedAnswer("head_seq or head_hash is missing");
  return *head_;
}

namespace {

// A whole number as the Json reader takes it; nothing for anything else (a fraction, a number beyond
// the signed range, another kind).
std::optional<std::int64_t> wholeNumber(simdjson::dom::element value) {
  std::int64_t n = 0;
  if (value.get_int64().get(n)) return std::nullopt;
  return n;
}

bool isNull(simdjson::dom::element value) {
  return value.type() == simdjson::dom::element_type::NULL_VALUE;
}

// A flag that is absent, null or a boolean.
bool readFlag(std::optional<simdjson::dom::element> value, bool& out) {
  out = false;
  if (!value || isNull(*value)) return true;
  return !value->get_bool().get(out);
}

// An object of record ids without a repeated id, each value read by `take`; false when any is not.
template <class Take>
bool readIdMap(std::optional<simdjson::dom::element> value, Take take) {
  if (!value || isNull(*value)) return true;
  simdjson::dom::object object;
  if (value->get_object().get(object)) return false;
  std::unordered_set<std::string_view> seen;
  for (const auto field : object) {
    if (!seen.insert(field.key).second || !take(field.key, field.value)) return false;
  }
  return true;
}

bool readRecords(std::optional<simdjson::dom::element> value, std::vector<ChainedRecord>& out,
                 std::vector<std::string>& ids) {
  if (!value || isNull(*value)) return true;
  simdjson::dom::array list;
  if (value->get_array().get(list)) return false;
  out.reserve(list.size());
  simdjson::dom::parser bodyParser;
  for (const simdjson::dom::element item : list) {
    simdjson::dom::object object;
    if (item.get_object().get(object)) return false;
    std::optional<simdjson::dom::element> seq;
    std::optional<std::string_view> body;
    for (const auto field : object) {
      if (field.key == "seq") {
        if (seq) return false;
        seq = field.value;
      } else if (field.key == "body") {
        if (body) return false;
        std::string_view text;
        if (field.value.get_string().get(text)) return false;
        body = text;
      }
    }
    if (!seq || isNull(*seq) || !body) return false;
    const auto number = wholeNumber(*seq);
    if (!number || jsonTooDeepAt(*body)) return false;
    // The body checks of the Json reader: an object that repeats no key.
    simdjson::dom::element root;
    if (parseWithinDepth(bodyParser, *body).get(root) || !root.is_object() || repeatedKey(root)) return false;
    std::string_view id;
    if (root["record_id"].get(id)) id = {};
    ids.emplace_back(id);
    out.push_back(ChainedRecord{static_cast<std::uint64_t>(*number), std::string(*body)});
  }
  return true;
}

}  // namespace

std::optional<SyncPage> readSyncPageText(std::string_view text) {
  if (jsonTooDeepAt(text)) return std::nullopt;
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  simdjson::dom::object object;
  if (parser.parse(text.data(), text.size()).get(root) || root.get_object().get(object)) return std::nullopt;

  // The parts the device reads, each at most once: the Json reader would keep the last of a repeated
  // key, this one the first.
  constexpr std::array<std::string_view, 7> kParts = {"accepted", "rejected", "repair",   "records",
                                                      "more",     "head_seq", "head_hash"};
  std::array<std::optional<simdjson::dom::element>, kParts.size()> parts;
  for (const auto field : object) {
    for (std::size_t i = 0; i < kParts.size(); ++i) {
      if (field.key != kParts[i]) continue;
      if (parts[i]) return std::nullopt;
      parts[i] = field.value;
    }
  }

  SyncPage page;
  SyncAnswer& out = page.answer;
  const bool read = readIdMap(parts[0],
                              [&](std::string_view id, simdjson::dom::element value) {
                                const auto seq = wholeNumber(value);
                                if (seq) out.accepted.emplace_back(std::string(id), *seq);
                                return seq.has_value();
                              }) &&
                    readIdMap(parts[1],
                              [&](std::string_view id, simdjson::dom::element value) {
                                std::string_view reason;
                                if (value.get_string().get(reason)) return false;
                                out.rejected.emplace_back(std::string(id), std::string(reason));
                                return true;
                              }) &&
                    readFlag(parts[2], out.repair) &&
                    readRecords(parts[3], out.records, page.recordIds.emplace()) &&
                    readFlag(parts[4], page.more_);
  if (!read) return std::nullopt;

  // The head: missing when either half is absent or null (head() then says so), else well formed.
  const auto& seq = parts[5];
  const auto& hash = parts[6];
  if (seq && !isNull(*seq) && hash && !isNull(*hash)) {
    const auto number = wholeNumber(*seq);
    std::string_view hashText;
    if (!number || hash->get_string().get(hashText)) return std::nullopt;
    page.head_ = ChainPosition{static_cast<std::uint64_t>(*number), std::string(hashText)};
  }
  return page;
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
