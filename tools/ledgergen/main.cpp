// vantory-ledgergen --records N --seed S [--tickers T] [FILE]
// Writes a generated ledger as an export file (what `vantory-cli import` reads) to FILE, or to
// standard output.

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "ledger_generator.h"

namespace {

constexpr std::string_view kUsage =
    "usage: vantory-ledgergen --records N --seed S [--tickers T] [FILE]\n"
    "Writes a generated ledger as an export file (for vantory-cli import) to FILE or standard output.\n";

// The whole text must be decimal digits within the range of a 64-bit unsigned value, so "12x",
// "-3", "+5" and "" are refused.
bool parseCount(std::string_view text, std::uint64_t& out) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

int main(int argc, char** argv) {
  vantory::LedgerOptions options;
  std::string file;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    // A flag needs a whole number right after it, and a later repeat replaces an earlier one.
    if (arg == "--records" || arg == "--seed" || arg == "--tickers") {
      std::uint64_t value = 0;
      if (i + 1 >= argc || !parseCount(argv[i + 1], value)) {
        std::cerr << "vantory-ledgergen: " << arg << " needs a whole number\n" << kUsage;
        return 2;
      }
      ++i;
      if (arg == "--records") options.records = value;
      if (arg == "--seed") options.seed = value;
      // A ticker count of 0 is raised to 1.
      if (arg == "--tickers") options.tickers = value == 0 ? 1 : value;
    } else if (!arg.starts_with("-") && file.empty()) {
      file = arg;
    } else {
      std::cerr << "vantory-ledgergen: unexpected argument " << arg << "\n" << kUsage;
      return 2;
    }
  }

  const auto ledger = vantory::generateLedger(options);
  if (file.empty()) {
    vantory::writeExportFile(std::cout, ledger);
    // Success on standard output is judged by the stream's state after writing.
    return std::cout ? 0 : 1;
  }
  std::ofstream out(file, std::ios::binary);
  if (!out) {
    std::cerr << "vantory-ledgergen: cannot write " << file << "\n";
    return 1;
  }
  vantory::writeExportFile(out, ledger);
  // Closing flushes the last buffered data, so the check after it also catches errors at that
  // final write.
  out.close();
  if (!out) {
    std::cerr << "vantory-ledgergen: cannot write " << file << "\n";
    return 1;
  }
  return 0;
}
