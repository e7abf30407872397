#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vantory::cli {

// "account signup|login|logout|status" and "sync": the program's account and sync from a terminal
// or a scheduled job. `args` starts after the command name. Returns the exit code, or -1 when
// `command` is neither "account" nor "sync".
int runAccountCommand(const std::string& command, const std::vector<std::string>& args, std::istream& in,
                      std::ostream& out, std::ostream& err);

}  // namespace vantory::cli
