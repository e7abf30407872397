/*
 * Holds the console's help texts in a table keyed by command name. commandHelp looks an entry up,
 * appends the shared options, and adds the --server line only for entries whose server flag is
 * set, which here are account and sync. An unknown name yields no text, so the caller decides what
 * to say.
 */
#include "cli/command_help.h"

#include <map>

namespace vantory::cli {

namespace {

// Appended to every command's help. The leading newline leaves a blank line between the command's
// own text and this block.
constexpr const char* kShared =
    "\n"
    "shared options (before or after the command):\n"
    "  --db FILE        the database (else VANTORY_DB, else the desktop program's)\n"
    "  --json           machine-readable output where the command has it\n";

// Appended after kShared, and only for entries whose server flag is true.
constexpr const char* kServer =
    "  --server URL     the sync server (else VANTORY_SERVER_URL, else the stored one)\n";

// One command's help. server marks the commands whose help also lists --server, the ones that talk
// to the sync server.
struct Help {
  const char* text;
  bool server;
};

// A function-local static, built on the first call and returned by reference afterwards, so every
// lookup sees the same table. Keys are matched exactly, so "Sync" finds nothing.
const std::map<std::string, Help>& helps() {
  static const std::map<std::string, Help> table{
      {"validate",
       {"usage: vantory-cli validate [--now ISO-INSTANT] [FILE]\n"
        "Checks record envelopes: one envelope, or a JSON array of them, from FILE or standard input.\n"
        "Prints one line per record; exit 0 when every record is valid, 1 otherwise.\n"
        "  --now ISO-INSTANT   judge times against this instant instead of the clock\n",
        false}},
      {"import",
       {"usage: vantory-cli import FILE\n"
        "Adds the records of an export file. Records already here are skipped, invalid ones are\n"
        "refused with their reason; prints the counts added, already here and refused.\n",
        false}},
      {"import-csv",
       {"usage: vantory-cli import-csv FILE [--preset avanza|nordnet] [--map COLUMNS] [--portfolio NAME]\n"
        "                                [--instrument ISIN=TICKER]... [--dry-run]\n"
        "Adds the buys and sells of a broker's CSV export as trades. Avanza's and Nordnet's exports are\n"
        "recognised by their header row; other files need --map. Dividends, deposits, withdrawals,\n"
        "interest and fees are skipped and counted. The fee is folded into the price (a buy's price\n"
        "includes its brokerage, a sale's is net of it). Instruments are found by ISIN, symbol or name\n"
        "through the quote service; one that is ambiguous or unknown is not imported and is listed with\n"
        "its candidates. Each trade's id comes from its row, so importing a file again, or a later\n"
        "export that overlaps it, adds only what is new. A date without a time is taken at noon,\n"
        "Stockholm time, so that the day stays the same wherever the ledger is read.\n"
        "  --preset NAME     read the file as avanza's or nordnet's export\n"
        "  --map COLUMNS     which header holds what, for example\n"
        "                    "
        "date=Datum,side=Typ,quantity=Antal,price=Kurs,currency=Valuta,fee=Courtage,isin=ISIN\n"
        "                    (columns: date side signed_quantity quantity price currency fee isin symbol\n"
        "                    name account type row_id amount; #N names the Nth column); remembered for\n"
        "                    files with the same header\n"
        "  --portfolio NAME  every trade into this portfolio (made when missing); without it each\n"
        "                    account goes to the portfolio of its name, and trades without one to\n"
        "                    \"Imported\"\n"
        "  --instrument ISIN=TICKER\n"
        "                    the ticker for an instrument the quote service leaves ambiguous or does\n"
        "                    not know (also SYMBOL=TICKER or NAME=TICKER, as the file names it);\n"
        "                    remembered for later imports\n"
        "  --dry-run         read, resolve and report, but write nothing\n"
        "Exit 0 when every buy and sell is in the ledger afterwards, 1 when some row was refused (the\n"
        "others are imported), 2 when nothing could be imported.\n",
        false}},
      {"export",
       {"usage: vantory-cli export [FILE]\n"
        "Writes the export file of the whole ledger to FILE, or to standard output without FILE.\n",
        false}},
      {"add",
       {"usage: vantory-cli add KIND ENTITY_ID PAYLOAD_JSON\n"
        "Validates and appends one record (for example \"portfolio.create\") and prints its envelope.\n",
        false}},
      {"state",
       {"usage: vantory-cli state [--json]\n"
        "Prints the account state folded from the ledger: portfolios, trades, tracked tickers,\n"
        "alerts, reminders and settings.\n",
        false}},
      {"positions",
       {"usage: vantory-cli positions [--json]\n"
        "Prints the positions of every portfolio per ticker: shares, average cost, realised gain.\n",
        false}},
      {"figures",
       {"usage: vantory-cli figures PORTFOLIO_ID [--json] [--quotes FILE]\n"
        "Prints a portfolio's figures: value, gains, the day's change, fees and taxes.\n"
        "  --quotes FILE   price at these quotes and rates (JSON) instead of live ones\n",
        false}},
      {"quote",
       {"usage: vantory-cli quote SYMBOL... [--json]\n"
        "Prints live quotes: price, day change, currency, and whether the price is fresh or stale.\n"
        "VANTORY_QUOTE_BASE (https, or http on loopback) sends the requests elsewhere.\n",
        false}},
      {"account",
       {"usage: vantory-cli account signup USERNAME [--email E] [--replace]\n"
        "       vantory-cli account login USERNAME [--replace]\n"
        "       vantory-cli account logout [--erase]\n"
        "       vantory-cli account status\n"
        "The password is read from standard input, or asked for without echo on a terminal; it is\n"
        "never taken from the command line. --replace confirms leaving another account's synced\n"
        "records behind; --erase also removes the local data.\n",
        true}},
      {"sync",
       {"usage: vantory-cli sync\n"
        "Runs one sync pass and prints the sync status; exit 0 when the pass succeeded, 1 otherwise.\n",
        true}},
  };
  // The reference stays valid for the program's lifetime because the table is static.
  return table;
}

}  // namespace

// For example, "sync" gives its own usage, then kShared, then kServer, while "export" gets only
// its usage and kShared.
std::optional<std::string> commandHelp(const std::string& command) {
  const auto it = helps().find(command);
  if (it == helps().end()) return std::nullopt;
  // A copy, so appending never alters the shared table.
  std::string text = it->second.text;
  text += kShared;
  if (it->second.server) text += kServer;
  return text;
}

}  // namespace vantory::cli
