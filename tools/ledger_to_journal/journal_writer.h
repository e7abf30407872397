#pragma once

// The live trades of a ledger written as an hledger journal and as a beancount file, so that other
// ledger programs can be timed on the same holdings, and their balances read back and compared with
// the positions vantory-cli prints.
//
// Every (portfolio, ticker) holding becomes one account, "Assets:P<portfolio>:T<ticker>", with both
// texts escaped so that any portfolio id or ticker gives a name both programs accept and that reads
// back to the same pair: letters and digits stay, "-" becomes "--", any other byte "-" and two
// upper-case hex digits. Each live trade is one transaction moving its shares between that account
// and "Equity:Trades".

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/fold.h"
#include "domain/records.h"

namespace vantory::journal {

struct LiveTrade {
  std::string portfolioId;
  std::string ticker;
  std::string date;  // YYYY-MM-DD
  double shares = 0;
};

// The trades that count towards positions (neither voided nor hidden), in the state's order.
std::vector<LiveTrade> liveTrades(const AccountState& state);

// Folds the elements of an export file's "records" as an import on an empty device keeps them:
// refused elements (not an object, failing validation at `now`) and repeated record ids are left out.
AccountState foldExport(const Json& records, Instant now);

std::string escapeName(std::string_view text);
std::optional<std::string> unescapeName(std::string_view text);
std::string accountName(std::string_view portfolioId, std::string_view ticker);
// The (portfolio id, ticker) of an account written by accountName; nothing for any other name.
std::optional<std::pair<std::string, std::string>> holdingOfAccount(std::string_view account);

// The commodity for a ticker: the ticker itself when beancount accepts it as a commodity name, else
// "TK" and the ticker's number in `others` (filled in as new tickers come).
std::string commodityName(const std::string& ticker, std::map<std::string, std::string>& others);

// A share count as plain decimal text, as short as reads back to the same double.
std::string decimalText(double value);

void writeHledger(std::ostream& out, const std::vector<LiveTrade>& trades);
void writeBeancount(std::ostream& out, const std::vector<LiveTrade>& trades);

// Share totals per portfolio id, then ticker.
using Totals = std::map<std::pair<std::string, std::string>, double>;

// From `vantory-cli positions --json`.
Totals totalsFromPositions(const Json& positions);
// From CSV rows of an account column and a balance column whose text starts with the amount
// (`hledger bal -O csv`) or is a Python Decimal (`bean-query -f csv` selecting str(sum(number))). Rows of
// other accounts are ignored; a header row is skipped. Throws std::runtime_error on a row it cannot read.
Totals totalsFromCsv(std::string_view csv);

// The holdings whose totals differ by more than `tolerance` (a missing holding counts as 0), one
// line each; empty when all agree.
std::vector<std::string> compareTotals(const Totals& expected, const Totals& actual, double tolerance = 1e-6);

}  // namespace vantory::journal
