#pragma once

// A fast reader for the JSON texts the program reads in bulk (record bodies at start, export files):
// simdjson parses, and the result is built as ordered JSON with the text's key order and number kinds.
// Every text passes the nesting limit of domain/json_depth.h first: building the result recurses once
// per level.

#include <simdjson.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "domain/records.h"

namespace vantory {

class FastJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One parsed value as ordered JSON, with its key order and number kinds. `element` must come from a
// parse below, which bounds its nesting.
Json toOrderedJson(simdjson::dom::element element);

enum class WhenTooDeep {
  depthError,  // the result carries simdjson's DEPTH_ERROR, like any other text it cannot read
  throwError,  // FastJsonError naming the limit, for a text whose reader should learn why
};

// simdjson's parse of `text` behind the nesting limit: a text nested deeper never reaches simdjson.
simdjson::simdjson_result<simdjson::dom::element> parseWithinDepth(
    simdjson::dom::parser& parser, std::string_view text, WhenTooDeep when = WhenTooDeep::depthError);

// The first key found twice in one object anywhere inside `element`, or nothing. Readers disagree on
// which copy of a repeated key counts (simdjson's lookup takes the first, nlohmann the last), so a
// text from outside that has one is refused rather than read two ways.
std::optional<std::string> repeatedKey(simdjson::dom::element element);

class FastJsonReader {
 public:
  FastJsonReader();
  ~FastJsonReader();
  FastJsonReader(const FastJsonReader&) = delete;
  FastJsonReader& operator=(const FastJsonReader&) = delete;

  // Parses `text` into ordered JSON. Throws FastJsonError when it is not JSON, nests too deep or
  // repeats a key.
  Json parse(std::string_view text);

  // What folding needs of a record envelope, without building the rest of it.
  struct EnvelopeParts {
    std::string kind;
    std::string entityId;
    Json payload;
  };
  // Throws FastJsonError when `text` is not JSON, nests too deep, repeats a key or is not an envelope with
  // text `kind` and `entity_id` and an object `payload`.
  EnvelopeParts parseEnvelope(std::string_view text);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace vantory
