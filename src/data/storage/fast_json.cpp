#include "data/storage/fast_json.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "domain/json_depth.h"

namespace vantory {
namespace {

Json convert(simdjson::dom::element e) {
  switch (e.type()) {
    case simdjson::dom::element_type::OBJECT: {
      Json obj = Json::object();
      for (auto field : simdjson::dom::object(e)) {
        obj[std::string(field.key)] = convert(field.value);
      }
      return obj;
    }
    case simdjson::dom::element_type::ARRAY: {
      Json arr = Json::array();
      for (auto item : simdjson::dom::array(e)) arr.push_back(convert(item));
      return arr;
    }
    case simdjson::dom::element_type::STRING:
      return Json(std::string(std::string_view(e)));
    case simdjson::dom::element_type::INT64:
      return Json(std::int64_t(e));
    case simdjson::dom::element_type::UINT64:
      return Json(std::uint64_t(e));
    case simdjson::dom::element_type::DOUBLE:
      return Json(double(e));
    case simdjson::dom::element_type::BOOL:
      return Json(bool(e));
    case simdjson::dom::element_type::NULL_VALUE:
      return Json(nullptr);
  }
  return Json(nullptr);
}

// True when `text` holds at most `limit` opening brackets, so that it cannot nest deeper than
// `limit`: the first test jsonTooDeepAt makes, here in blocks the compiler turns into vector
// instructions (a start runs it over every stored body). Exact either way: a text with more
// brackets goes on to the full check.
bool fewBrackets(std::string_view text, std::size_t limit) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t left = text.size();
  std::size_t total = 0;
  while (left > 0) {
    // At most 255 bytes per block, so that the block's count fits the byte it is kept in.
    const std::size_t n = std::min<std::size_t>(left, 255);
    std::uint8_t count = 0;
    // '[' and '{' are the only bytes that become '{' with the 0x20 bit set.
    for (std::size_t i = 0; i < n; ++i) count = static_cast<std::uint8_t>(count + ((p[i] | 0x20) == '{'));
    total += count;
    if (total > limit) return false;
    p += n;
    left -= n;
  }
  return true;
}

void refuseRepeatedKeys(simdjson::dom::element root) {
  if (const auto key = repeatedKey(root))
    throw FastJsonError("the key \"" + *key + "\" appears more than once");
}

}  // namespace

Json toOrderedJson(simdjson::dom::element element) {
  return convert(element);
}

simdjson::simdjson_result<simdjson::dom::element> parseWithinDepth(simdjson::dom::parser& parser,
                                                                   std::string_view text, WhenTooDeep when) {
  if (!fewBrackets(text, maxJsonDepth) && jsonTooDeepAt(text)) {
    if (when == WhenTooDeep::throwError) throw FastJsonError(jsonTooDeepMessage());
    return simdjson::DEPTH_ERROR;
  }
  return parser.parse(text.data(), text.size(), true);
}

std::optional<std::string> repeatedKey(simdjson::dom::element element) {
  // Walked with a list of its own, not by recursion, so deep nesting cannot exhaust the stack.
  std::vector<simdjson::dom::element> pending{element};
  std::vector<std::string_view> keys;
  while (!pending.empty()) {
    const simdjson::dom::element e = pending.back();
    pending.pop_back();
    if (e.type() == simdjson::dom::element_type::ARRAY) {
      for (const simdjson::dom::element item : simdjson::dom::array(e)) pending.push_back(item);
    } else if (e.type() == simdjson::dom::element_type::OBJECT) {
      keys.clear();
      for (const auto field : simdjson::dom::object(e)) {
        keys.push_back(field.key);
        pending.push_back(field.value);
      }
      std::sort(keys.begin(), keys.end());
      if (const auto twice = std::adjacent_find(keys.begin(), keys.end()); twice != keys.end()) {
        return std::string(*twice);
      }
    }
  }
  return std::nullopt;
}

struct FastJsonReader::Impl {
  simdjson::dom::parser parser;
};

FastJsonReader::FastJsonReader() : impl_(new Impl) {}
FastJsonReader::~FastJsonReader() {
  delete impl_;
}

Json FastJsonReader::parse(std::string_view text) {
  simdjson::dom::element root;
  const auto error = parseWithinDepth(impl_->parser, text, WhenTooDeep::throwError).get(root);
  if (error) throw FastJsonError(simdjson::error_message(error));
  refuseRepeatedKeys(root);
  return convert(root);
}

FastJsonReader::EnvelopeParts FastJsonReader::parseEnvelope(std::string_view text) {
  simdjson::dom::element root;
  if (const auto error = parseWithinDepth(impl_->parser, text, WhenTooDeep::throwError).get(root)) {
    throw FastJsonError(simdjson::error_message(error));
  }
  refuseRepeatedKeys(root);
  std::string_view kind;
  std::string_view entity;
  simdjson::dom::element payload;
  if (root["kind"].get(kind) || root["entity_id"].get(entity) || root["payload"].get(payload) ||
      !payload.is_object()) {
    throw FastJsonError("not a record envelope");
  }
  return {std::string(kind), std::string(entity), convert(payload)};
}

}  // namespace vantory
