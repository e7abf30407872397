#pragma once

// Writes the trades read from a broker's export as ordinary "trade.add" records. Each trade's id is
// derived from the row itself, so importing the same file twice, or a later export that overlaps an
// earlier one, adds only what is new.

#include <QString>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/broker_import/broker_rows.h"
#include "data/repositories/instrument_repository.h"
#include "domain/ids.h"

namespace vantory {
class RecordRepository;
}

namespace vantory::broker {

// The record id of a trade from `broker`'s export: a UUID derived from the broker, the account, the
// time, the instrument, the quantity, the price and the row's own id where the export has one.
// `occurrence` tells apart rows that are the same in all of these (two fills of one order at one
// price); the first is 0.
std::string tradeIdFor(const QString& broker, const TradeRow& trade, int occurrence = 0);

struct ImportPlan {
  QString broker;  // written as the trades' broker and part of their ids ("Avanza"); may be empty
  std::vector<TradeRow> trades;
  // The confirmed instrument per TradeRow::instrumentKey; a trade whose key is missing here is not
  // imported and is listed as unresolved.
  std::map<QString, Instrument> instruments;
  // One portfolio, by name, for every trade; else each account goes to the portfolio of that name
  // and trades without an account to `defaultPortfolio`. A portfolio is created when no live one
  // has the name.
  std::optional<QString> portfolio;
  QString defaultPortfolio = QStringLiteral("Imported");
  // Carried from reading into the summary.
  std::vector<std::pair<QString, int>> skippedByType;
  std::vector<RowProblem> problems;
};

struct UnresolvedInstrument {
  QString key;
  QString label;           // ISIN, symbol or name as the rows give them
  std::vector<int> lines;  // the rows that were not imported
};

struct ImportSummary {
  int added = 0;
  int alreadyHere = 0;
  std::vector<std::pair<QString, int>> skippedByType;
  std::vector<UnresolvedInstrument> unresolved;
  std::vector<RowProblem> problems;        // from reading, and rows the record log would refuse
  std::vector<QString> createdPortfolios;  // by name

  // True when some row was not imported for a reason other than its type: a problem or an
  // instrument left unresolved.
  [[nodiscard]] bool refusedAny() const { return !unresolved.empty() || !problems.empty(); }
};

// Adds the plan's new trades (and the portfolios they need) in one transaction, or with `dryRun`
// only says what it would add. `progress` (trades done, trades in the plan) is called as it goes.
// Throws what RecordRepository::appendAll throws when the store fails; nothing is added then.
ImportSummary importTrades(RecordRepository& records, const ImportPlan& plan, bool dryRun,
                           const std::function<void(std::size_t, std::size_t)>& progress = {});
// The same, judging trade times against `now` (the record log's clock), not the system's.
ImportSummary importTrades(RecordRepository& records, const ImportPlan& plan, bool dryRun, Instant now,
                           const std::function<void(std::size_t, std::size_t)>& progress = {});

}  // namespace vantory::broker
