/*
 * Entry point of vantory-cli: it answers --help and --version itself, moves the shared options
 * that come before the command to the end of the command's arguments, and hands the command to the
 * module that owns it. Help for one command is printed for `help COMMAND` or for --help/-h
 * anywhere after it, before any command runs. validate runs before the application names are set.
 * quote, import-csv, account and sync have their own entry points, and every other command goes to
 * runLedgerCommand, whose -1 means an unknown command. Every usage problem handled here exits 2.
 */
#include <algorithm>
#include <cstddef>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "cli/account_commands.h"
#include "cli/command_help.h"
#include "cli/import_csv_command.h"
#include "cli/ledger_commands.h"
#include "cli/quote_command.h"
#include "cli/validate_command.h"
#include "platform/large_heap_pages.h"
#include "vantory_version.h"

namespace {

// Printed to standard output when asked for, and to standard error with exit 2 when the command
// line cannot be split or names an unknown command.
constexpr const char* kUsage =
    "usage: vantory-cli [--db FILE] [--server URL] [--json] COMMAND [ARGS]\n"
    "       vantory-cli --version | --help | help COMMAND | COMMAND --help\n"
    "\n"
    "commands:\n"
    "  validate [--now ISO-INSTANT] [FILE]   check record envelopes (one, or a JSON array of them)\n"
    "  import FILE                           add the records of an export file\n"
    "  import-csv FILE [--preset avanza|nordnet] [--map COLUMNS] [--portfolio NAME]\n"
    "             [--instrument ISIN=TICKER]... [--dry-run]\n"
    "                                        add the buys and sells of a broker's CSV export\n"
    "  export [FILE]                         write the export file (standard output without FILE)\n"
    "  add KIND ENTITY_ID PAYLOAD_JSON       append one record and print its envelope\n"
    "  state [--json]                        the account state\n"
    "  positions [--json]                    positions per portfolio and ticker\n"
    "  figures PORTFOLIO_ID [--json] [--quotes FILE]\n"
    "                                        a portfolio's figures at the given quotes (live\n"
    "                                        quotes and rates without --quotes)\n"
    "  quote SYMBOL... [--json]              live quotes: price, day change, currency, fresh or stale\n"
    "  account signup USERNAME [--email E] [--replace]\n"
    "  account login USERNAME [--replace]    sign in to the sync server (password on standard input,\n"
    "                                        or asked for without echo); --replace confirms leaving\n"
    "                                        another account's synced records behind\n"
    "  account logout [--erase]              sign out (--erase also removes the local data)\n"
    "  account status                        who is signed in, on which server, pending and refused\n"
    "  sync                                  one sync pass; prints the sync status; exit 1 on failure\n"
    "\n"
    "The ledger commands use the desktop program's database; --db FILE or VANTORY_DB picks another.\n"
    "Quotes come from the public quote service; VANTORY_QUOTE_BASE (an https address, or http on\n"
    "loopback) sends them elsewhere, for example to a local quote-standin.\n"
    "The account and sync commands use --server URL, else VANTORY_SERVER_URL, else the stored address;\n"
    "a given address is stored. The session token is kept in the system keyring only.\n";

// The options every command shares may come before the command as well as after it; they are
// handed to the command after its own arguments, where its parser reads them.
struct CommandLine {
  std::string command;
  std::vector<std::string> args;
};

// Consumes a leading --json, --db VALUE or --server VALUE until the first other word, which
// becomes the command. For example, `--db a.db --json positions --json` gives command positions
// with args {--json, --db, a.db, --json}. Returns nullopt when no command word is left, or when
// --db or --server ends the line without a value.
std::optional<CommandLine> splitCommandLine(const std::vector<std::string>& words) {
  std::vector<std::string> leading;
  std::size_t i = 0;
  for (; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "--json") {
      leading.push_back(w);
    } else if (w == "--db" || w == "--server") {
      if (i + 1 >= words.size()) return std::nullopt;
      leading.push_back(w);
      leading.push_back(words[++i]);
    } else {
      break;
    }
  }
  if (i >= words.size()) return std::nullopt;
  CommandLine line{words[i],
                   std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end())};
  line.args.insert(line.args.end(), leading.begin(), leading.end());
  return line;
}

}  // namespace

int main(int argc, char* argv[]) {
  vantory::preferLargeHeapPages();
  // Decouples the C++ streams from C stdio for faster output; mixing C stdio output with std::cout
  // would then interleave unpredictably.
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> words(argv + 1, argv + argc);
  // Only the first word is checked here; a later --help is handled below as help for the command.
  if (!words.empty() && (words[0] == "--help" || words[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (!words.empty() && words[0] == "--version") {
    std::cout << "vantory-cli " << vantory::kAppVersion << "\n";
    return 0;
  }
  const std::optional<CommandLine> line = splitCommandLine(words);
  // No command word, or --db/--server without a value.
  if (!line) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string& command = line->command;
  const std::vector<std::string>& args = line->args;
  // "help COMMAND", and "--help" anywhere after a command, print that command's help.
  const bool helpAsked = std::find_if(args.begin(), args.end(), [](const std::string& a) {
                           return a == "--help" || a == "-h";
                         }) != args.end();
  if (command == "help" || helpAsked) {
    // `help` alone prints the general usage, while `help X` and `X --help` both look up the help
    // for X.
    const std::string topic = command == "help" ? (args.empty() ? std::string() : args.front()) : command;
    if (topic.empty()) {
      std::cout << kUsage;
      return 0;
    }
    if (const auto help = vantory::cli::commandHelp(topic)) {
      std::cout << *help;
      return 0;
    }
    std::cerr << "vantory-cli: unknown command " << topic << "\n" << kUsage;
    return 2;
  }
  // validate reads standard input and needs no database, so it runs before the application names
  // are set.
  if (command == "validate") return vantory::cli::runValidate(args, std::cin, std::cout, std::cerr);
  // The same folder names as the desktop program, so both find the same database file.
  QCoreApplication::setOrganizationName(QStringLiteral("Tessaly"));
  QCoreApplication::setApplicationName(QStringLiteral("Vantory"));
  // These commands parse their own arguments and are tried before the ledger commands.
  if (command == "quote") return vantory::cli::runQuote(args, std::cout, std::cerr);
  if (command == "import-csv") return vantory::cli::runImportCsv(args, std::cout, std::cerr);
  if (command == "account" || command == "sync") {
    return vantory::cli::runAccountCommand(command, args, std::cin, std::cout, std::cerr);
  }
  // runLedgerCommand returns -1 only for a command outside its list, and that is the only case
  // that reaches the unknown-command message.
  const int code = vantory::cli::runLedgerCommand(command, args, std::cout, std::cerr);
  if (code >= 0) return code;
  std::cerr << "vantory-cli: unknown command " << command << "\n" << kUsage;
  return 2;
}
