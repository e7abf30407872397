#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vantory::cli {

// Prints `rows` as a plain text table with left-aligned columns two spaces apart.
void printTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows);

}  // namespace vantory::cli
