/*
 * Text helpers for the server: folding user names to one ASCII case, trimming white space,
 * checking user names, passwords, e-mail addresses and printable text, comparing dotted version
 * strings, and reading the clock in Unix milliseconds with its ISO form. Each check answers the
 * message to show the user, or nothing when the text passes. The functions share no state.
 */
#include "server/text.h"

#include <chrono>
#include <vector>

#include "domain/ids.h"

namespace vantory::server {

// Only A-Z fold, so bytes of multi-byte UTF-8 characters (all 0x80 and above) pass unchanged; this
// is what makes user names unique regardless of ASCII case.
std::string usernameKey(std::string_view username) {
  std::string out(username);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string trim(std::string_view text) {
  const auto isSpace = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::optional<std::string> usernameProblem(std::string_view username) {
  // Counts bytes, but the allowed characters are all ASCII, so bytes and characters agree for any
  // name that passes.
  if (username.size() < 3 || username.size() > 32) return "user name must be 3-32 characters";
  for (char c : username) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    if (!ok) return "user name may hold only letters, digits, '.', '_' and '-'";
  }
  return std::nullopt;
}

std::optional<std::string> passwordProblem(std::string_view password) {
  if (password.size() < 8) return "password must be at least 8 characters";
  if (password.size() > 1024) return "password is too long";
  return std::nullopt;
}

std::optional<std::string> emailProblem(std::string_view email) {
  // Needs exactly one '@' with something on both sides: "a@b" passes; "@b", "a@" and "a@b@c" do
  // not.
  const auto at = email.find('@');
  if (email.size() > 254 || at == std::string_view::npos || at == 0 || at + 1 == email.size() ||
      email.find('@', at + 1) != std::string_view::npos) {
    return "not a valid e-mail address";
  }
  for (char c : email) {
    if (static_cast<unsigned char>(c) <= 32 || c == 127) return "not a valid e-mail address";
  }
  return std::nullopt;
}

std::optional<std::string> printableProblem(std::string_view raw, std::size_t min, std::size_t max) {
  // The limits apply to the trimmed text and count code points, not bytes: "é" is two bytes but
  // one point.
  const std::string text = trim(raw);
  const std::string message =
      "must be " + std::to_string(min) + "-" + std::to_string(max) + " printable characters";
  std::size_t points = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::uint32_t cp = 0;
    std::size_t len = 0;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      len = 4;
    } else {
      return message;
    }
    if (i + len > text.size()) return message;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return message;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Line breaks are allowed inside longer texts (ticket messages); other control characters are not.
    const bool lineBreak = cp == '\n' || cp == '\r' || cp == '\t';
    // Rejects surrogates and values beyond the Unicode range as well as control characters.
    if ((cp < 32 && !(lineBreak && max > 200)) || cp == 127 || (cp >= 0xD800 && cp <= 0xDFFF) ||
        cp > 0x10FFFF) {
      return message;
    }
    ++points;
    i += len;
  }
  if (points < min || points > max) return message;
  return std::nullopt;
}

namespace {

// Takes at most three dot-separated parts and skips non-digits inside a part, so "1.2.3-beta"
// gives 1, 2, 3 and "2" gives 2, 0, 0.
std::vector<long long> versionParts(std::string_view version) {
  std::vector<long long> parts;
  std::size_t start = 0;
  while (parts.size() < 3) {
    const auto dot = version.find('.', start);
    const auto part =
        version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    long long value = 0;
    bool overflow = false;
    for (char c : part) {
      if (c < '0' || c > '9') continue;
      if (value > 1'000'000'000'000LL) overflow = true;
      value = value * 10 + (c - '0');
    }
    parts.push_back(overflow ? 0 : value);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  parts.resize(3, 0);
  return parts;
}

}  // namespace

// Compares part by part: "1.10" is not older than "1.9" because 10 > 9; equal versions are not
// older.
bool versionOlderThan(std::string_view version, std::string_view minimum) {
  const auto a = versionParts(version);
  const auto b = versionParts(minimum);
  for (std::size_t i = 0; i < 3; ++i) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
}

std::int64_t nowMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string isoFromMillis(std::int64_t millis) {
  return isoUtc(Instant(std::chrono::microseconds(millis * 1000)));
}

}  // namespace vantory::server
