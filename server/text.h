#pragma once

// Small text rules shared by the API, the stores and the operator commands.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantory::server {

// The form under which user names are unique: ASCII letters folded to lower case.
std::string usernameKey(std::string_view username);

// Leading and trailing white space removed.
std::string trim(std::string_view text);

// A user name: 3 to 32 characters from letters, digits, ".", "_" and "-". The reason when not.
std::optional<std::string> usernameProblem(std::string_view username);
// A password: 8 to 1024 bytes. The reason when not.
std::optional<std::string> passwordProblem(std::string_view password);
// An e-mail address: at most 254 bytes, one "@" with text on both sides, no white space.
std::optional<std::string> emailProblem(std::string_view email);
// Printable text (no control characters, valid UTF-8) of `min` to `max` code points after trimming.
std::optional<std::string> printableProblem(std::string_view text, std::size_t min, std::size_t max);

// Whether the version `version` is older than `minimum`: the first three dot-separated parts compared
// as numbers (non-digits dropped, missing parts 0), the same rule the program uses.
bool versionOlderThan(std::string_view version, std::string_view minimum);

// Unix milliseconds of now.
std::int64_t nowMillis();
// ISO 8601 UTC text of Unix milliseconds.
std::string isoFromMillis(std::int64_t millis);

}  // namespace vantory::server
