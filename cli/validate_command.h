#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vantory::cli {

// `validate [--now ISO-INSTANT] [FILE]`: one line per record, "ok" or the first validation message.
// Exit 0 when all are valid, 1 when any is not, 2 when the input cannot be read as JSON.
int runValidate(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace vantory::cli
