#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vantory::cli {

// The commands that work on the local database: import, export, add, state, positions, figures.
// `args` starts after the command name; `--db FILE` (or VANTORY_DB) picks the database file.
// Returns the exit code, or -1 when `command` is not one of them.
int runLedgerCommand(const std::string& command, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err);

}  // namespace vantory::cli
