// ledger-to-journal EXPORT --hledger FILE --beancount FILE
//   Writes the live trades of an export file (as vantory-ledgergen or vantory-cli export write it)
//   as an hledger journal and a beancount file.
// ledger-to-journal compare POSITIONS_JSON CSV...
//   Compares the share totals of `vantory-cli positions --json` with the per-account balances other
//   programs printed as CSV from those files; exit status 1 and one line per holding that differs.

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "domain/json_depth.h"
#include "journal_writer.h"

namespace {

constexpr std::string_view kUsage =
    "usage: ledger-to-journal EXPORT --hledger FILE --beancount FILE\n"
    "       ledger-to-journal compare POSITIONS_JSON CSV...\n";

// The file is read whole in binary; a failure throws, which main reports with exit status 1.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Opening or writing failures both leave the stream failed, and the flush check reports either
// one.
void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

int convert(const std::vector<std::string>& args) {
  std::string input;
  std::string hledger;
  std::string beancount;
  // "--hledger" and "--beancount" take the next argument, a repeat replacing the earlier one; the
  // first argument without a leading dash is the input, and anything else, including a flag with
  // no value, gives the usage text and status 2.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if ((args[i] == "--hledger" || args[i] == "--beancount") && i + 1 < args.size()) {
      (args[i] == "--hledger" ? hledger : beancount) = args[i + 1];
      ++i;
    } else if (input.empty() && !args[i].starts_with("-")) {
      input = args[i];
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  // The input and at least one output file are required.
  if (input.empty() || (hledger.empty() && beancount.empty())) {
    std::cerr << kUsage;
    return 2;
  }
  using namespace vantory;
  const Json file = parseJsonWithin<Json>(readFile(input));
  // Text that parses as JSON is still refused with status 1 unless it is an object whose "format"
  // is "vantory-records" and whose "records" is an array.
  if (!file.is_object() || file.value("format", "") != "vantory-records" || !file.contains("records") ||
      !file["records"].is_array()) {
    std::cerr << "ledger-to-journal: " << input << " is not a Vantory export\n";
    return 1;
  }
  // The current time cut to microseconds is the instant foldExport validates against.
  const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  const auto trades = journal::liveTrades(journal::foldExport(file["records"], now));
  // Both outputs are written from the same list of trades.
  if (!hledger.empty()) {
    std::ostringstream out;
    journal::writeHledger(out, trades);
    writeFile(hledger, out.str());
  }
  if (!beancount.empty()) {
    std::ostringstream out;
    journal::writeBeancount(out, trades);
    writeFile(beancount, out.str());
  }
  std::cout << trades.size() << " live trades\n";
  return 0;
}

// Each CSV is compared against the same positions on its own; any difference sets status 1, but
// every file is still reported.
int compare(const std::vector<std::string>& args) {
  if (args.size() < 2) {
    std::cerr << kUsage;
    return 2;
  }
  using namespace vantory;
  const auto expected = journal::totalsFromPositions(parseJsonWithin<Json>(readFile(args[0])));
  int status = 0;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const auto differences = journal::compareTotals(expected, journal::totalsFromCsv(readFile(args[i])));
    if (differences.empty()) {
      std::cout << args[i] << ": the same share totals for all " << expected.size() << " holdings\n";
      continue;
    }
    status = 1;
    std::cout << args[i] << ": " << differences.size() << " holdings differ\n";
    for (const auto& line : differences) std::cout << "  " << line << '\n';
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    // Help is recognised only as the first argument.
    if (!args.empty() && (args[0] == "-h" || args[0] == "--help")) {
      std::cout << kUsage;
      return 0;
    }
    // A first argument of "compare" selects comparison; anything else is taken as conversion.
    if (!args.empty() && args[0] == "compare") return compare({args.begin() + 1, args.end()});
    return convert(args);
  } catch (const std::exception& e) {
    std::cerr << "ledger-to-journal: " << e.what() << '\n';
    return 1;
  }
}
