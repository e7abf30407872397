#pragma once

// What each console command takes, for `vantory-cli COMMAND --help` and `vantory-cli help COMMAND`.

#include <optional>
#include <string>

namespace vantory::cli {

// The help text of `command`; none for a command that does not exist.
[[nodiscard]] std::optional<std::string> commandHelp(const std::string& command);

}  // namespace vantory::cli
