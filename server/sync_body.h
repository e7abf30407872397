#pragma once

// Records are stored exactly as the device sent them, so the server needs the raw text of each
// element of the request's "pending" array, not a re-serialisation of the parsed value.

#include <optional>
#include <string_view>
#include <vector>

namespace vantory::server {

// The text of each element of the top-level "pending" array, in order (empty when there is no such
// key). Nothing when "pending" is not an array. `body` must already be known to be a valid JSON object
// (the scan itself keeps no stack, so it holds for any nesting the body passed in with).
std::optional<std::vector<std::string_view>> pendingTexts(std::string_view body);

}  // namespace vantory::server
