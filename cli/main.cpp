#include <iostream>
#include <string>
#include <vector>

#include "cli/validate_command.h"

namespace {

constexpr const char* kUsage =
    "usage: vantory-cli COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  validate [--now ISO-INSTANT] [FILE]   check record envelopes (one, or a JSON array of them)\n";

}  // namespace

int main(int argc, char* argv[]) {
  std::ios::sync_with_stdio(false);
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    (argc < 2 ? std::cerr : std::cout) << kUsage;
    return argc < 2 ? 2 : 0;
  }
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "validate") return vantory::cli::runValidate(args, std::cin, std::cout, std::cerr);
  std::cerr << "vantory-cli: unknown command " << command << "\n" << kUsage;
  return 2;
}
