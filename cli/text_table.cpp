/*
 * Prints rows as a left-aligned table in two passes: first the widest cell of each column, then
 * each row with its cells padded to that width.
 */
#include "cli/text_table.h"

#include <algorithm>
#include <ostream>

namespace vantory::cli {

void printTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
  if (rows.empty()) return;
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const auto& r : rows) {
    for (std::size_t c = 0; c < r.size(); ++c) widths[c] = std::max(widths[c], r[c].size());
  }
  for (const auto& r : rows) {
    std::string line;
    for (std::size_t c = 0; c < r.size(); ++c) {
      line += r[c];
      // The last cell of a row is never padded, so no line ends in spaces.
      if (c + 1 < r.size()) line += std::string(widths[c] - r[c].size() + 2, ' ');
    }
    out << line << '\n';
  }
}

}  // namespace vantory::cli
