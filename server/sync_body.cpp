#include "server/sync_body.h"

#include <nlohmann/json.hpp>

#include <string>

namespace vantory::server {

namespace {

// A cursor over text that is valid JSON; it never needs to report syntax errors.
struct Scanner {
  std::string_view text;
  std::size_t pos = 0;

  void skipSpace() {
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r')) {
      ++pos;
    }
  }

  void skipString() {
    ++pos;  // opening quote
    while (pos < text.size() && text[pos] != '"') pos += text[pos] == '\\' ? 2 : 1;
    ++pos;  // closing quote
  }

  // Skips one value starting at pos and returns its text.
  std::string_view value() {
    const std::size_t start = pos;
    if (pos >= text.size()) return {};
    const char c = text[pos];
    if (c == '"') {
      skipString();
    } else if (c == '{' || c == '[') {
      int depth = 0;
      while (pos < text.size()) {
        const char d = text[pos];
        if (d == '"') {
          skipString();
          continue;
        }
        if (d == '{' || d == '[') ++depth;
        if (d == '}' || d == ']') --depth;
        ++pos;
        if (depth == 0) break;
      }
    } else {
      while (pos < text.size() && text[pos] != ',' && text[pos] != '}' && text[pos] != ']' &&
             text[pos] != ' ' && text[pos] != '\t' && text[pos] != '\n' && text[pos] != '\r') {
        ++pos;
      }
    }
    return text.substr(start, pos - start);
  }
};

}  // namespace

std::optional<std::vector<std::string_view>> pendingTexts(std::string_view body) {
  Scanner s{body};
  s.skipSpace();
  if (s.pos >= body.size() || body[s.pos] != '{') return std::nullopt;
  ++s.pos;
  std::vector<std::string_view> found;
  while (true) {
    s.skipSpace();
    if (s.pos >= body.size()) return std::nullopt;
    if (body[s.pos] == '}') break;
    if (body[s.pos] == ',') {
      ++s.pos;
      continue;
    }
    const auto rawKey = s.value();
    // Keys may be written with escapes; decode before comparing.
    const auto key = nlohmann::json::parse(rawKey, nullptr, false);
    s.skipSpace();
    ++s.pos;  // ':'
    s.skipSpace();
    if (key.is_string() && key.get<std::string>() == "pending") {
      // A repeated key counts as the JSON parser counts it: the last one wins.
      found.clear();
      if (s.pos >= body.size() || body[s.pos] != '[') return std::nullopt;
      ++s.pos;
      while (true) {
        s.skipSpace();
        if (s.pos >= body.size()) return std::nullopt;
        if (body[s.pos] == ']') {
          ++s.pos;
          break;
        }
        if (body[s.pos] == ',') {
          ++s.pos;
          continue;
        }
        found.push_back(s.value());
      }
    } else {
      s.value();
    }
  }
  return found;
}

}  // namespace vantory::server
