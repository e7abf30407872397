#pragma once

#include <iosfwd>
#include <string>

#include "domain/fold.h"

namespace vantory::cli {

// The figures of one portfolio as JSON, with the reference currency from the account's settings.
// `quotes` is {"quotes": {TICKER: {"price": x, "previous_close": y}}, "sek_per": {CODE: rate}} with
// rates in Swedish kronor per unit; a missing rate counts as 1. Throws std::invalid_argument for an
// unknown portfolio.
Json figuresJson(const AccountState& state, const std::string& portfolioId, const Json& quotes);

// The same figures as a readable table.
void printFigures(std::ostream& out, const Json& figures);

}  // namespace vantory::cli
