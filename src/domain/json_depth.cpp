#include "domain/json_depth.h"

#include <algorithm>

namespace vantory {

const std::string& jsonTooDeepMessage() {
  static const std::string message = "JSON nested deeper than " + std::to_string(maxJsonDepth) + " levels";
  return message;
}

std::optional<std::size_t> jsonTooDeepAt(std::string_view text, std::size_t limit) {
  // Most texts hold fewer opening brackets than the limit and cannot nest deeper: counting them is
  // much cheaper than following strings.
  const auto openers = std::count(text.begin(), text.end(), '[') + std::count(text.begin(), text.end(), '{');
  if (static_cast<std::size_t>(openers) <= limit) return std::nullopt;

  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;  // the escaped character never ends the string
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > limit) return i;
        break;
      case ']':
      case '}':
        // A closer without its opener is malformed text the parser refuses; never counting below
        // zero keeps it from hiding the openers after it.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace vantory
