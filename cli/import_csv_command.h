#pragma once

// `vantory-cli import-csv`: trades from a broker's CSV export into the ledger.

#include <ostream>
#include <string>
#include <vector>

namespace vantory::cli {

// Exit 0 when every buy and sell of the file is in the ledger afterwards (added now or already
// there), 1 when some row was refused (a problem, or an instrument that could not be resolved; the
// other rows are still imported), 2 when nothing could be imported (usage, an unreadable file, a
// header that needs --map).
int runImportCsv(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vantory::cli
