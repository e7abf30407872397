#pragma once

// One alert check as a pure computation: from the account state, current prices, the sides the
// last check stored and today's notification log, which price alerts fire, which move, insight or
// summary note is due, and what goes into the log. The caller fetches the inputs and carries out
// the result.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/alert_rules.h"
#include "domain/fold.h"

namespace vantory {

// Trading state of a symbol's market, as far as alerts care: a closed market stops its alerts; the
// once-a-day pricing of funds does not.
enum class PriceState { open, closed, daily };

struct PriceNow {
  double price = 0;
  std::string currency;
  double pct = 0;  // the day's change in percent
  PriceState state = PriceState::closed;
};

// One row of the notification log.
struct LogEntry {
  std::string key;
  std::string kind;  // "alert", "move", "summary" or "insight"
  std::optional<std::string> ticker;
  bool counts = false;  // toward the daily cap
  std::string day;

  friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

enum class NoteKind { priceAlert, move, insight, summary };

struct Note {
  NoteKind kind = NoteKind::priceAlert;
  std::string key;
  std::optional<std::string> ticker;
  std::optional<double> price;
  std::optional<std::string> currency;
  std::optional<std::string> condition;
  std::optional<double> target;
  std::optional<double> pct;
  std::vector<std::pair<std::string, double>> moves;  // summaries only: symbol and day change
};

struct FiredAlert {
  std::string alertId;
  double price = 0;

  friend bool operator==(const FiredAlert&, const FiredAlert&) = default;
};

struct CheckInput {
  const AccountState& state;
  std::map<std::string, PriceNow> prices;  // only symbols with a usable quote
  std::map<std::string, Side> sides;       // alert id → side stored by the last check
  std::vector<LogEntry> log;               // today's entries
  LocalNow now;
  std::optional<double> portfolioPct;
};

struct CheckResult {
  std::vector<Note> notes;  // price alerts in alert order, then at most one other note
  std::vector<FiredAlert> fired;
  std::map<std::string, Side> sides;  // every alert evaluated now
  std::vector<LogEntry> log;          // new entries
};

CheckResult runCheck(const CheckInput& input);

// "alert:" + id + ":" + the instant in UTC with milliseconds.
std::string alertNoteKey(const std::string& alertId, Instant now);

}  // namespace vantory
