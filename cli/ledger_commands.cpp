/*
 * Runs the console commands that read or change the local record database. Each command's
 * arguments go through one parser into Options, and a LocalStore is opened on the chosen database
 * file with the system clock. A do-function then works on its RecordRepository and writes to the
 * given streams. runLedgerCommand is the single entry point: it maps a UsageError to exit 2 and
 * any other std::exception to exit 1, while the do-functions return 0 or 1 themselves for outcomes
 * they report. Tables go through printTable, --json prints the same data as one JSON line, and
 * figures without a quotes file reaches the live market through liveFiguresQuotes.
 */
#include "cli/ledger_commands.h"

#include <QString>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "cli/figures_json.h"
#include "cli/quote_command.h"
#include "cli/text_table.h"
#include "data/stack/local_store.h"
#include "data/storage/clock.h"
#include "domain/json_depth.h"
#include "domain/ledger_math.h"

namespace vantory::cli {
namespace {

// Thrown for a malformed command line; runLedgerCommand turns it into exit 2 rather than 1, so a
// caller can tell a usage mistake from a failure.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The parsed command line: --db, --json and --quotes wherever they appear, and every other word
// kept in order as positional.
struct Options {
  std::string db;
  bool json = false;
  std::string quotes;
  std::vector<std::string> positional;
};

// Walks the words once, so a later --db or --quotes overrides an earlier one. For example,
// {"p1","--json","--quotes","q.json"} gives positional {"p1"}, json true and quotes "q.json".
Options parse(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Captures i by reference and advances it past the value, so the value is never read again as
    // a word; an option in last place throws instead of reading past the end.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--db") {
      o.db = value();
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--quotes") {
      o.quotes = value();
    } else if (a.starts_with("--")) {
      throw UsageError("unknown option " + a);
    } else {
      o.positional.push_back(a);
    }
  }
  // An empty value given to --db also falls back to the environment path, because only emptiness
  // is checked.
  if (o.db.empty()) o.db = LocalStore::pathFromEnvironment();
  return o;
}

// Reads the whole file as bytes, without newline translation; a file that cannot be opened throws
// runtime_error, which the dispatcher reports as exit 1.
std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Both bounds are inclusive. For example, export accepts 0 or 1 positional words, and any other
// count throws a UsageError carrying the usage line.
void expectPositional(const Options& o, std::size_t min, std::size_t max, const char* usage) {
  if (o.positional.size() < min || o.positional.size() > max)
    throw UsageError(std::string("usage: ") + usage);
}

std::string number(double v) {
  std::ostringstream s;
  s << std::setprecision(10) << v;
  return s.str();
}

// Nests portfolio id, then ticker, then each position's own JSON, in the iteration order of
// positions().
Json positionsJson(const AccountState& state) {
  Json out = Json::object();
  for (const auto& byPortfolio : positions(state)) {
    Json tickers = Json::object();
    for (const auto& byTicker : byPortfolio.value) tickers[byTicker.key()] = byTicker.value.toJson();
    out[byPortfolio.key()] = std::move(tickers);
  }
  return out;
}

// Exit 1 only when the text is not an export at all; refused rows inside a valid export are listed
// but still give exit 0. The file is read outside the try, so an unreadable file exits 1 through
// the dispatcher.
int doImport(RecordRepository& repo, const Options& o, std::ostream& out) {
  expectPositional(o, 1, 1, "vantory-cli import FILE");
  const std::string text = readFile(o.positional[0]);
  try {
    const ImportResult r = repo.importJson(text);
    out << r.added << " added \u00b7 " << r.skipped << " already here \u00b7 " << r.errors.size()
        << " refused\n";
    for (const auto& line : r.errors) out << line << '\n';
    return 0;
  } catch (const NotAnExport& e) {
    out << e.what() << '\n';
    return 1;
  }
}

int doExport(RecordRepository& repo, const Options& o, std::ostream& out, std::ostream& err) {
  expectPositional(o, 0, 1, "vantory-cli export [FILE]");
  // Unreadable stored records come back as a count with the export instead of failing it, so the
  // export goes on and only reports them.
  const ExportResult exported = repo.exportJson();
  // Said on standard error, so that standard output stays the file itself.
  const auto reportUnreadable = [&] {
    if (exported.unreadable == 0) return;
    err << "vantory-cli export: " << exported.unreadable
        << (exported.unreadable == 1 ? " stored record could not be read and is"
                                     : " stored records could not be read and are")
        << " not in the export\n";
  };
  // Without FILE the JSON goes to standard output followed by a newline.
  if (o.positional.empty()) {
    out << exported.json << '\n';
    reportUnreadable();
    return 0;
  }
  // Written beside the target and renamed over it, so a failed write never leaves half a file.
  const std::string tmp = o.positional[0] + ".part";
  {
    // trunc discards any earlier .part file, and flush reports a failed write before the rename is
    // tried.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << exported.json;
    if (!f.flush()) throw std::runtime_error("cannot write " + o.positional[0]);
  }
  // A nonzero result from std::rename is reported under the target's name, not the .part name.
  if (std::rename(tmp.c_str(), o.positional[0].c_str()) != 0)
    throw std::runtime_error("cannot write " + o.positional[0]);
  reportUnreadable();
  return 0;
}

// The payload is parsed with parseJsonWithin. A parse failure is a usage error (exit 2), while a
// record the repository refuses exits 1 with its reason on standard error.
int doAdd(RecordRepository& repo, const Options& o, std::ostream& out, std::ostream& err) {
  expectPositional(o, 3, 3, "vantory-cli add KIND ENTITY_ID PAYLOAD_JSON");
  Json payload;
  try {
    payload = parseJsonWithin<Json>(o.positional[2]);
  } catch (const Json::parse_error& e) {
    throw UsageError(std::string("PAYLOAD_JSON is not JSON: ") + e.what());
  }
  try {
    // Prints the envelope the repository returns for the appended record, as one compact JSON
    // line.
    out << repo.append(o.positional[0], o.positional[1], payload).toJson().dump() << '\n';
    return 0;
  } catch (const RecordRejected& e) {
    err << e.what() << '\n';
    return 1;
  }
}

int doState(const RecordRepository& repo, const Options& o, std::ostream& out) {
  expectPositional(o, 0, 0, "vantory-cli state [--json]");
  const AccountState& s = repo.state();
  if (o.json) {
    out << s.toJson().dump() << '\n';
    return 0;
  }
  std::vector<std::vector<std::string>> rows = {{"PORTFOLIO", "NAME", "DEDUCTIONS", "TRADES", "STATUS"}};
  for (const auto& p : s.portfolios()) {
    std::size_t trades = 0;
    // Voided trades are left out of the per-portfolio count, while the summary line below counts
    // every trade in the state, voided ones included.
    for (const auto& t : s.trades()) trades += t.value.portfolioId == p.key() && !t.value.voided ? 1 : 0;
    rows.push_back({p.key(), p.value.name, p.value.deductionMode, std::to_string(trades),
                    p.value.deleted ? "deleted" : "live"});
  }
  printTable(out, rows);
  out << '\n'
      << s.trades().size() << " trades, " << s.tracked().size() << " tracked tickers, "
      << s.deductions().size() << " deductions, " << s.settings().size() << " settings, " << s.alerts().size()
      << " alerts, " << s.reminders().size() << " reminders\n";
  return 0;
}

int doPositions(const RecordRepository& repo, const Options& o, std::ostream& out) {
  expectPositional(o, 0, 0, "vantory-cli positions [--json]");
  if (o.json) {
    out << positionsJson(repo.state()).dump() << '\n';
    return 0;
  }
  std::vector<std::vector<std::string>> rows = {
      {"PORTFOLIO", "TICKER", "SHARES", "AVG COST", "COST BASIS", "REALIZED", "OVERSOLD"}};
  for (const auto& byPortfolio : positions(repo.state())) {
    const auto* portfolio = repo.state().portfolios().find(byPortfolio.key());
    // Positions whose portfolio is not in the state are still listed, under their id instead of a
    // name.
    const std::string name = portfolio != nullptr ? portfolio->name : byPortfolio.key();
    for (const auto& p : byPortfolio.value) {
      // A missing average cost shows as "-", and only oversold positions fill the last column.
      rows.push_back({name, p.key(), number(p.value.shares), p.value.avgCost ? number(*p.value.avgCost) : "-",
                      number(p.value.costBasis), number(p.value.realizedGain),
                      p.value.oversold ? "yes" : ""});
    }
  }
  printTable(out, rows);
  return 0;
}

// Takes the whole store rather than the repository because the live quotes need it.
int doFigures(LocalStore& store, const Options& o, std::ostream& out) {
  const RecordRepository& repo = store.records();
  expectPositional(o, 1, 1, "vantory-cli figures PORTFOLIO_ID [--json] [--quotes FILE]");
  Json quotes = Json::object();
  // A --quotes file wins over live data; with neither a file nor a known portfolio id, the figures
  // are built from an empty quotes object.
  if (!o.quotes.empty()) {
    try {
      quotes = parseJsonWithin<Json>(readFile(o.quotes));
    } catch (const Json::parse_error& e) {
      throw UsageError(std::string("--quotes file is not JSON: ") + e.what());
    }
  } else if (repo.state().portfolios().find(o.positional[0]) != nullptr) {
    // No file: the live quotes and rates of the portfolio's tickers (VANTORY_QUOTE_BASE applies).
    quotes = liveFiguresQuotes(store, o.positional[0]);
  }
  const Json figures = figuresJson(repo.state(), o.positional[0], quotes);
  if (o.json) {
    out << figures.dump() << '\n';
  } else {
    printFigures(out, figures);
  }
  return 0;
}

}  // namespace

int runLedgerCommand(const std::string& command, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err) {
  static const std::vector<std::string> commands = {"import", "export",    "add",
                                                    "state",  "positions", "figures"};
  // Returns -1 before opening any database for a command outside this list, so main can report it
  // as unknown.
  if (std::find(commands.begin(), commands.end(), command) == commands.end()) return -1;
  try {
    const Options o = parse(args);
    SystemClock clock;
    // The store is opened before any do-function checks its positional count, so even a wrong
    // argument count needs an openable database.
    LocalStore store(o.db, clock);
    RecordRepository& repo = store.records();
    if (command == "import") return doImport(repo, o, out);
    if (command == "export") return doExport(repo, o, out, err);
    if (command == "add") return doAdd(repo, o, out, err);
    if (command == "state") return doState(repo, o, out);
    if (command == "positions") return doPositions(repo, o, out);
    // Only figures remains once the list check has passed.
    return doFigures(store, o, out);
  } catch (const UsageError& e) {
    err << "vantory-cli " << command << ": " << e.what() << '\n';
    return 2;
  } catch (const std::exception& e) {
    err << "vantory-cli " << command << ": " << e.what() << '\n';
    return 1;
  }
}

}  // namespace vantory::cli
