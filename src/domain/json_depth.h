#pragma once

// The nesting limit every JSON text read from outside passes before it is parsed: request bodies,
// server and quote answers, import files and stored bodies. The parsers read any depth without
// recursion, but copying, comparing and writing a parsed value recurse once per level, so a text
// nested a few thousand levels deep would end the process on a stack overflow. Nothing this system
// writes nests more than a handful of levels.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantory {

inline constexpr std::size_t maxJsonDepth = 64;

// "JSON nested deeper than 64 levels".
const std::string& jsonTooDeepMessage();

// The offset of the bracket that opens the first level beyond `limit`, or nothing when the text nests
// no deeper. One pass over the bytes that skips strings (and what is escaped in them); the rest of
// the syntax is left to the parser, which refuses anything else malformed.
std::optional<std::size_t> jsonTooDeepAt(std::string_view text, std::size_t limit = maxJsonDepth);

// nlohmann's parse behind that check, for nlohmann::json and ordered_json alike. A text nested too
// deep is one more text that cannot be read: a parse_error naming the limit, or a discarded value
// when `allowExceptions` is false.
template <class J>
J parseJsonWithin(std::string_view text, bool allowExceptions = true) {
  if (const auto at = jsonTooDeepAt(text)) {
    if (!allowExceptions) return J(J::value_t::discarded);
    throw J::parse_error::create(101, *at + 1, jsonTooDeepMessage(), nullptr);
  }
  return J::parse(text, nullptr, allowExceptions);
}

}  // namespace vantory
