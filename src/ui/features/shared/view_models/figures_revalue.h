#pragma once

// New prices put into figures computed earlier. A quote refresh moves prices only: the trade walks
// (rows, average costs, realised gains), the holdings' currencies and exchange rates stay as they
// were, so walking tens of thousands of trades again on every refresh would only repeat itself.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "domain/fold.h"
#include "domain/portfolio.h"

namespace vantory {

// Where each ticker's trades first appear among the portfolio's live trades in state order: the
// order holdings of equal value keep.
using HoldingRanks = std::unordered_map<std::string, std::uint32_t>;
HoldingRanks holdingRanks(const AccountState& state, std::string_view portfolioId);

// Sets each holding's price and previous close from `quotes` (none when a ticker has no quote),
// works out the deductions that follow from the values, and orders the holdings by value again.
// `figures` must have been computed over the same state, portfolio and rates; the result then equals
// computePortfolio with `quotes`, bit for bit.
void revalueFigures(PortfolioFigures& figures, const AccountState& state, std::string_view portfolioId,
                    const FxRate& fx, const Quotes& quotes, const HoldingRanks& ranks);

}  // namespace vantory
