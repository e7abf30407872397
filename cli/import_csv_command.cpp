/*
 * Imports a broker's CSV export as trades. parse fills Options, run reads the file with
 * broker::readCsv, chooseReading settles the column map and side words, and readTrades turns rows
 * into trades. The trades' instruments are then resolved through the quote service via LiveMarket,
 * and --instrument picks override those answers before importTrades writes the records. After a
 * real run, a map typed with --map and the newly met instruments are stored for later runs. Exit 2
 * means the run stopped before importing; otherwise the code is 1 when the summary refused
 * anything and 0 when it did not.
 */
#include "cli/import_csv_command.h"

#include <QFile>
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "cli/live_market.h"
#include "data/broker_import/broker_columns.h"
#include "data/broker_import/broker_import.h"
#include "data/broker_import/broker_rows.h"
#include "data/broker_import/csv_reader.h"
#include "data/broker_import/instrument_resolver.h"
#include "data/services/endpoints.h"
#include "data/services/market_data.h"
#include "data/stack/local_store.h"
#include "data/storage/clock.h"
#include "domain/records.h"

namespace vantory::cli {

// Named rather than anonymous: the console's sources are built as one unit, and their helpers share names.
namespace import_csv {

using broker::Column;

// Printed after option errors, and alone when no file is given.
constexpr const char* kUsage =
    "usage: vantory-cli import-csv FILE [--preset avanza|nordnet] [--map COLUMNS] [--portfolio NAME] "
    "[--instrument ISIN=TICKER]... [--dry-run] [--json]\n";

struct Options {
  std::string file;
  std::string preset;
  std::optional<std::string> map;
  std::optional<std::string> portfolio;
  bool dryRun = false;
  bool json = false;
  std::string db;
  // The user's choice for an instrument the service leaves open: (ISIN, symbol or name, ticker).
  std::vector<std::pair<QString, QString>> picks;
};

// Converts a QString to a std::string for the output streams.
std::string text(const QString& s) {
  return s.toStdString();
}

// Quotes each header and joins them with ", ": the headers Datum and Typ give "Datum", "Typ".
QString headerList(const std::vector<QString>& header) {
  QStringList names;
  for (const QString& h : header) names << u'"' + h + u'"';
  return names.join(QStringLiteral(", "));
}

// Joins line numbers with ", ", so {3, 7} gives "3, 7" and an empty list gives "".
std::string joinLines(const std::vector<int>& lines) {
  std::string s;
  for (const int line : lines) {
    if (!s.empty()) s += ", ";
    s += std::to_string(line);
  }
  return s;
}

// The ticker followed by name and exchange in parentheses, with exchDisp preferred over exchange.
// Ticker "ABC", name "Abc Corp" and exchange "STO" give "ABC (Abc Corp, STO)"; with no name and no
// exchange, only the ticker remains.
std::string describe(const Instrument& i) {
  std::string s = i.ticker;
  std::string detail = i.name;
  const std::string where = i.exchDisp.value_or(i.exchange);
  if (!where.empty()) detail += detail.empty() ? where : ", " + where;
  if (!detail.empty()) s += " (" + detail + ")";
  return s;
}

// The word written in the JSON "state" field. The return after the switch covers values outside
// the four cases.
std::string stateWord(broker::Resolution r) {
  switch (r) {
    case broker::Resolution::resolved:
      return "resolved";
    case broker::Resolution::ambiguous:
      return "ambiguous";
    case broker::Resolution::unknown:
      return "unknown";
    case broker::Resolution::unreachable:
      return "unreachable";
  }
  return "unknown";
}

// How the file's columns are read, or why they cannot be: the map, the buy and sell words and the
// broker named in the trades.
struct Reading {
  broker::ColumnMap map;
  broker::SideWords words;
  QString broker;
  QString label;  // what the console calls the file's kind
};

// Picks the map in this order: --map, then a detected preset whose map is complete, then the map
// remembered for this exact header. Without any of these it fails. The side words come from the
// detected preset, or the defaults when none is detected, whichever map wins. Failures write their
// reason to err and return nullopt, and run exits 2.
std::optional<Reading> chooseReading(const Options& o, const broker::CsvTable& table,
                                     const PrefsRepository& prefs, std::ostream& err) {
  const broker::Preset* preset = nullptr;
  if (!o.preset.empty()) {
    preset = broker::presetById(QString::fromStdString(o.preset));
    if (!preset) {
      err << "vantory-cli import-csv: unknown preset " << o.preset << " (avanza or nordnet)\n";
      return std::nullopt;
    }
  }
  // With --preset, matchPreset's result is always wrapped, so detected is set even when the header
  // does not fit that preset. Its missing columns then reach the "looks like" message unless --map
  // or a remembered map applies.
  std::optional<broker::PresetMatch> detected =
      preset ? std::optional(broker::matchPreset(*preset, table.header)) : broker::detectPreset(table.header);

  Reading r;
  if (detected) {
    r.words = detected->preset->words;
    r.broker = detected->preset->displayName;
    r.label = detected->preset->displayName + QStringLiteral(" export");
  } else {
    r.words = broker::defaultSideWords();
    r.label = QStringLiteral("CSV file");
  }
  if (o.map) {
    auto parsed = broker::ColumnMap::parseMapText(QString::fromStdString(*o.map), table.header);
    // parseMapText yields either the error text or a ColumnMap; the error is shown along with the
    // file's actual headers.
    if (const auto* why = std::get_if<QString>(&parsed)) {
      err << "vantory-cli import-csv: --map: " << text(*why)
          << "\nthe file's columns: " << text(headerList(table.header)) << '\n';
      return std::nullopt;
    }
    r.map = std::get<broker::ColumnMap>(parsed);
  } else if (detected && detected->complete()) {
    r.map = detected->map;
  } else if (auto remembered = broker::rememberedMap(prefs, table.header)) {
    r.map = *remembered;
    // The label notes that the remembered map was used, since the user gave no --map this time.
    r.label += QStringLiteral(" (columns as mapped before)");
  } else if (detected) {
    // A preset was recognised but lacks columns, so the message names the missing ones.
    err << "vantory-cli import-csv: this looks like a " << text(detected->preset->displayName)
        << " export, but it has no column "
        << text(QStringLiteral("\"") + detected->missing.join(QStringLiteral("\", \"")) + u'"')
        << ".\nMap the columns with --map, for example --map "
           "date=Datum,side=Typ,quantity=Antal,price=Kurs,currency=Valuta,fee=Courtage,isin=ISIN\n"
        << "the file's columns: " << text(headerList(table.header)) << '\n';
    return std::nullopt;
  } else {
    err << "vantory-cli import-csv: the columns of this file are not those of a known broker's export.\n"
        << "Map them with --map, for example --map "
           "date=Datum,side=Typ,quantity=Antal,price=Kurs,currency=Valuta,fee=Courtage,isin=ISIN\n"
        << "the file's columns: " << text(headerList(table.header)) << '\n';
    return std::nullopt;
  }
  // Even a chosen map must cover every required column. Columns with alternatives are named with
  // them, so a missing isin reads "isin, symbol or name".
  if (const auto missing = r.map.missing(); !missing.empty()) {
    std::string names;
    for (const Column c : missing) {
      if (!names.empty()) names += ", ";
      names += c == Column::isin       ? "isin, symbol or name"
               : c == Column::side     ? "side, type or signed_quantity"
               : c == Column::quantity ? "quantity or signed_quantity"
                                       : text(broker::columnKey(c));
    }
    err << "vantory-cli import-csv: the column map lacks " << names << '\n';
    return std::nullopt;
  }
  return r;
}

// Returns 0, or 2 after writing the reason to err. An option that needs a value but ends the list
// is refused before the value is read.
int parse(const std::vector<std::string>& args, Options& o, std::ostream& err) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--dry-run") {
      o.dryRun = true;
    } else if (a == "--json") {
      o.json = true;
    } else if ((a == "--preset" || a == "--map" || a == "--portfolio" || a == "--db" ||
                a == "--instrument") &&
               !hasValue) {
      err << "vantory-cli import-csv: " << a << " needs a value\n" << kUsage;
      return 2;
    } else if (a == "--preset") {
      o.preset = args[++i];
    } else if (a == "--map") {
      o.map = args[++i];
    } else if (a == "--portfolio") {
      o.portfolio = args[++i];
    } else if (a == "--db") {
      o.db = args[++i];
    } else if (a == "--instrument") {
      const QString pick = QString::fromStdString(args[++i]);
      // Splits at the first '=', and both sides must be non-empty, so "=X" and "ABC=" are refused.
      // The ticker is upper-cased: "name=abc" becomes ("name", "ABC").
      const qsizetype eq = pick.indexOf(u'=');
      if (eq <= 0 || eq + 1 >= pick.size()) {
        err << "vantory-cli import-csv: --instrument takes ISIN=TICKER (or SYMBOL= or NAME=)\n";
        return 2;
      }
      o.picks.emplace_back(pick.left(eq).trimmed(), pick.mid(eq + 1).trimmed().toUpper());
    } else if (a.starts_with("--")) {
      err << "vantory-cli import-csv: unknown option " << a << '\n' << kUsage;
      return 2;
    } else if (o.file.empty()) {
      o.file = a;
    } else {
      err << "vantory-cli import-csv: one file at a time\n" << kUsage;
      return 2;
    }
  }
  if (o.file.empty()) {
    err << kUsage;
    return 2;
  }
  // A name that is only spaces is refused, since it is trimmed before use.
  if (o.portfolio && QString::fromStdString(*o.portfolio).trimmed().isEmpty()) {
    err << "vantory-cli import-csv: --portfolio needs a name\n";
    return 2;
  }
  return 0;
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options o;
  if (const int code = parse(args, o, err); code != 0) return code;
  // Without --db, the database path comes from LocalStore::pathFromEnvironment, as in the other
  // commands.
  if (o.db.empty()) o.db = LocalStore::pathFromEnvironment();

  QFile file(QString::fromStdString(o.file));
  if (!file.open(QIODevice::ReadOnly)) {
    err << "vantory-cli import-csv: cannot read " << o.file << ": " << text(file.errorString()) << '\n';
    return 2;
  }
  const QByteArray bytes = file.readAll();
  // An unreadable or malformed CSV ends the run with 2 before the database is opened.
  auto read = broker::readCsv(bytes);
  if (const auto* bad = std::get_if<broker::CsvError>(&read)) {
    err << "vantory-cli import-csv: " << o.file << ": " << text(bad->message) << '\n';
    return 2;
  }
  const broker::CsvTable& table = std::get<broker::CsvTable>(read);

  // From here on, failures exit 2. The catches below order the more specific exceptions first.
  try {
    SystemClock clock;
    LocalStore store(o.db, clock);
    const std::optional<Reading> reading = chooseReading(o, table, store.prefs(), err);
    if (!reading) return 2;
    const broker::TradeReading rows = broker::readTrades(table, reading->map, reading->words);

    // Each distinct instrument once; what stays open is listed with its candidates, not guessed.
    std::vector<broker::InstrumentQuery> queries;
    // One query per trade. The answers are keyed by each query's key(), which is what the
    // summary's unresolved entries refer to.
    for (const auto& t : rows.trades) queries.push_back(broker::InstrumentQuery::of(t));
    std::map<QString, broker::ResolvedInstrument> answers;
    std::optional<LiveMarket> live;
    // LiveMarket is made only when there are trades, so a file without buys or sells never
    // contacts the quote service.
    if (!queries.empty()) live.emplace(store);
    if (live) {
      // The resolver's third argument is false on a dry run.
      broker::InstrumentResolver resolver(live->market(), &store.prefs(), !o.dryRun);
      answers = live->wait(resolver.resolveAll(queries));
      // The user's picks settle what the service left open (and may overrule what it found).
      for (const auto& pick : o.picks) {
        // Named copies: clang 14 cannot capture a structured binding in a lambda.
        const QString& named = pick.first;
        const QString& ticker = pick.second;
        // A pick applies to the first query whose ISIN, symbol or name equals it, ignoring case.
        const auto query =
            std::find_if(queries.begin(), queries.end(), [&](const broker::InstrumentQuery& q) {
              return q.isin.compare(named, Qt::CaseInsensitive) == 0 ||
                     q.symbol.compare(named, Qt::CaseInsensitive) == 0 ||
                     q.name.compare(named, Qt::CaseInsensitive) == 0;
            });
        if (query == queries.end()) {
          err << "vantory-cli import-csv: --instrument: no row names " << text(named) << '\n';
          return 2;
        }
        // operator[] inserts an empty answer when the key is absent, which gives no candidates and
        // sends the pick to the lookup below.
        const auto& offered = answers[query->key()].candidates;
        std::optional<Instrument> chosen;
        // A candidate with exactly the picked ticker is preferred. If several match, the last one
        // wins.
        for (const Instrument& c : offered) {
          if (QString::fromStdString(c.ticker) == ticker) chosen = c;
        }
        // Otherwise the ticker is looked up directly; an unknown ticker ends the run with 2.
        if (!chosen) chosen = live->wait(live->market().lookup(ticker.toStdString()));
        if (!chosen) {
          err << "vantory-cli import-csv: --instrument: the quote service knows no ticker " << text(ticker)
              << '\n';
          return 2;
        }
        // After confirming, the answer is replaced by what the resolver now holds for that key, so
        // the plan below uses the pick.
        resolver.confirm(*query, *chosen);
        answers[query->key()] = *resolver.known(query->key());
      }
    } else if (!o.picks.empty()) {
      err << "vantory-cli import-csv: --instrument: the file has no buys or sells\n";
      return 2;
    }

    broker::ImportPlan plan;
    plan.broker = reading->broker;
    plan.trades = rows.trades;
    plan.skippedByType = rows.skippedByType;
    plan.problems = rows.problems;
    if (o.portfolio) plan.portfolio = QString::fromStdString(*o.portfolio).trimmed();
    // Only resolved answers enter plan.instruments; ambiguous, unknown and unreachable ones are
    // left out.
    for (const auto& [key, answer] : answers) {
      if (answer.state == broker::Resolution::resolved) plan.instruments.emplace(key, *answer.instrument);
    }
    const broker::ImportSummary summary =
        broker::importTrades(store.records(), plan, o.dryRun, clock.instant());

    // Nothing is remembered on a dry run.
    if (!o.dryRun) {
      // Only a map typed with --map is remembered, keyed by the header, so the next file with the
      // same header finds it in chooseReading.
      if (o.map) broker::rememberMap(store.prefs(), table.header, reading->map);
      // The names and currencies of what was imported, so that views need not ask again.
      std::vector<Instrument> newlyKnown;
      for (const auto& [key, instrument] : plan.instruments) {
        // Only instruments the store does not yet hold under their ticker are added, and only when
        // at least one record was added.
        if (!store.instruments().get(instrument.ticker)) newlyKnown.push_back(instrument);
      }
      if (summary.added > 0 && !newlyKnown.empty()) store.instruments().putAll(newlyKnown);
    }

    if (o.json) {
      Json j{{"dry_run", o.dryRun}, {"added", summary.added}, {"already_here", summary.alreadyHere}};
      Json skipped = Json::object();
      for (const auto& [type, count] : summary.skippedByType) skipped[text(type)] = count;
      j["skipped_by_type"] = skipped;
      Json unresolved = Json::array();
      for (const auto& u : summary.unresolved) {
        // at() requires every unresolved key to be among the answers; if one is missing,
        // std::out_of_range is thrown and caught below with exit 2.
        const auto& answer = answers.at(u.key);
        Json candidates = Json::array();
        for (const auto& c : answer.candidates) candidates.push_back(c.ticker);
        unresolved.push_back(Json{{"instrument", text(u.label)},
                                  {"state", stateWord(answer.state)},
                                  {"lines", u.lines},
                                  {"candidates", candidates}});
      }
      j["unresolved"] = unresolved;
      Json problems = Json::array();
      for (const auto& p : summary.problems)
        problems.push_back(Json{{"line", p.line}, {"reason", text(p.reason)}});
      j["problems"] = problems;
      Json created = Json::array();
      for (const auto& name : summary.createdPortfolios) created.push_back(text(name));
      j["created_portfolios"] = created;
      out << j.dump() << '\n';
    } else {
      out << o.file << ": " << text(reading->label) << ", " << table.rows.size() << " rows"
          << (o.dryRun ? " (dry run: nothing was written)" : "") << '\n';
      out << (o.dryRun ? "would add:    " : "added:        ") << summary.added << '\n';
      out << "already here: " << summary.alreadyHere << '\n';
      if (!summary.createdPortfolios.empty()) {
        out << (o.dryRun ? "would create portfolios: " : "created portfolios: ");
        for (std::size_t i = 0; i < summary.createdPortfolios.size(); ++i) {
          out << (i ? ", " : "") << text(summary.createdPortfolios[i]);
        }
        out << '\n';
      }
      if (!summary.skippedByType.empty()) {
        out << "skipped by type:\n";
        for (const auto& [type, count] : summary.skippedByType)
          out << "  " << text(type) << ": " << count << '\n';
      }
      if (!summary.unresolved.empty()) {
        out << "unresolved instruments (their rows were not imported):\n";
        for (const auto& u : summary.unresolved) {
          const auto& answer = answers.at(u.key);
          // The word is "line" for a single line number and "lines" for several.
          out << "  " << text(u.label) << ", line" << (u.lines.size() > 1 ? "s " : " ") << joinLines(u.lines)
              << ": ";
          switch (answer.state) {
            case broker::Resolution::ambiguous: {
              out << "ambiguous, candidates:";
              for (const auto& c : answer.candidates) out << "\n      " << describe(c);
              break;
            }
            case broker::Resolution::unreachable:
              out << "the quote service could not be reached; try again later";
              break;
            // Covers unknown, and any other state that reaches this list.
            default:
              out << "the quote service knows no such instrument";
              if (!answer.candidates.empty()) {
                out << "; near matches:";
                for (const auto& c : answer.candidates) out << "\n      " << describe(c);
              }
              break;
          }
          out << '\n';
        }
      }
      if (!summary.problems.empty()) {
        out << "problems (rows not imported):\n";
        for (const auto& p : summary.problems) out << "  line " << p.line << ": " << text(p.reason) << '\n';
      }
    }
    // refusedAny() decides between 1 (some rows refused, the others imported) and 0.
    return summary.refusedAny() ? 1 : 0;
  } catch (const endpoints::EndpointError& e) {
    err << "vantory-cli import-csv: " << e.what() << '\n';
    return 2;
  } catch (const RecordRejected& e) {
    err << "vantory-cli import-csv: nothing was imported: " << e.what() << '\n';
    return 2;
  } catch (const std::exception& e) {
    err << "vantory-cli import-csv: nothing was imported: " << e.what() << '\n';
    return 2;
  }
}

}  // namespace import_csv

// The entry point for the import-csv command; it returns the exit code from import_csv::run.
int runImportCsv(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return import_csv::run(args, out, err);
}

}  // namespace vantory::cli
