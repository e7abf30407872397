#pragma once

// Turns the rows of a broker's export into trades: numbers as Swedish and English exports write
// them, dates with or without a time, the side from the type words, and the brokerage folded into
// the price. A row that cannot be read is reported with its line and the reason, never guessed at.

#include <QString>
#include <QTimeZone>
#include <optional>
#include <utility>
#include <vector>

#include "data/broker_import/broker_columns.h"
#include "data/broker_import/csv_reader.h"

namespace vantory::broker {

struct TradeRow {
  int line = 0;
  // ISO 8601 instant with its zone (UTC, "Z"). Trades of one day given without a time are a second
  // apart from noon on, in the order they happened, so that a buy and a sale of the same day are
  // walked in that order.
  QString time;
  QString rowTime;  // the time as the row gives it (noon for a date alone): part of the row's identity
  QString account;
  QString isin;
  QString symbol;
  QString name;
  double shares = 0;  // positive for a buy, negative for a sale
  // Per share, with the fee folded in: a buy's price includes its brokerage per share, a sale's is
  // net of it (average-cost accounting, as the Swedish tax forms use).
  double price = 0;
  double rawPrice = 0;  // the price as the row gives it, without the fee
  QString currency;     // as the row gives it; empty when the file has no currency column
  double fee = 0;       // the row's fee, never negative
  QString rowId;        // the export's own id of the row, empty when it has none
  QString typeText;     // the side or type word as written

  // What names the instrument for resolving: the ISIN when there is one, else the symbol, else the
  // name (prefixed so that the three cannot collide).
  [[nodiscard]] QString instrumentKey() const;
};

struct RowProblem {
  int line = 0;
  QString reason;  // English, through QCoreApplication::translate("BrokerImport", ...)
};

struct TradeReading {
  std::vector<TradeRow> trades;
  // Rows of other transaction types, by their type word as written, in order of first appearance.
  std::vector<std::pair<QString, int>> skippedByType;
  std::vector<RowProblem> problems;
};

struct ReadOptions {
  // The zone of the export's clock times; a date without a time is taken at noon there, so the day
  // stays the same in every zone a user's devices may be in.
  QTimeZone zone = QTimeZone("Europe/Stockholm");
};

TradeReading readTrades(const CsvTable& table, const ColumnMap& map, const SideWords& words,
                        const ReadOptions& options = {});

// One row as the import will read it (for the preview of the mapping step).
struct PreviewRow {
  enum class Kind { trade, skipped, problem };
  int line = 0;
  Kind kind = Kind::problem;
  std::optional<TradeRow> trade;  // for a trade
  QString reason;                 // the type word of a skipped row, the reason of a problem
};

// The first `count` rows, read by the same code as `readTrades` (times included).
std::vector<PreviewRow> previewRows(const CsvTable& table, const ColumnMap& map, const SideWords& words,
                                    int count, const ReadOptions& options = {});

// Numbers as exports write them: decimal comma or point; thousands grouped by spaces, no-break
// spaces (U+00A0, U+202F), dots or commas; a leading minus, the sign U+2212, or a trailing minus.
// None for anything else (a unit, two decimal marks, digits in groups that are not of three).
// `decimalMark` (',' or '.') is the file's, when known: the other mark then only groups thousands,
// so "1,000" is a thousand in a file with decimal points. Unknown, one mark alone is the decimal mark.
std::optional<double> parseNumber(const QString& text, QChar decimalMark = {});

// The decimal mark the numbers of the mapped columns show beyond doubt ("12,5", "1.234,50",
// "1,234,567"), the one most of them show; none when none does.
QChar decimalMarkOf(const CsvTable& table, const ColumnMap& map);

// The instant of `text`: "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]", "YYYY-MM-DDTHH:MM[:SS]" with or
// without a zone, or "DD.MM.YYYY" [HH:MM[:SS]]. Times without a zone are in `zone`; a date alone is
// noon there. None for other shapes and impossible dates.
std::optional<QDateTime> parseTradeTime(const QString& text, const QTimeZone& zone);

}  // namespace vantory::broker
