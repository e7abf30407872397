#pragma once

// Live market data from a terminal: `vantory-cli quote SYMBOL...`, and the live quotes and exchange
// rates of `vantory-cli figures` without --quotes. Requests go to the quote service, or to
// VANTORY_QUOTE_BASE when it is set.

#include <iosfwd>
#include <string>
#include <vector>

#include "domain/fold.h"

namespace vantory {
class LocalStore;
}

namespace vantory::cli {

// `args` starts after "quote": symbols, `--json`, `--db FILE`. Returns the exit code: 0 when every
// symbol has a quote, 1 when one has none, 2 for a usage or configuration error.
int runQuote(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The quotes and rates the figures of one of the store's portfolios need, in the shape figuresJson
// reads. Market trouble never fails: a ticker without a quote is left out and a missing rate counts
// as 1 there. Throws endpoints::EndpointError when VANTORY_QUOTE_BASE is unusable.
Json liveFiguresQuotes(LocalStore& store, const std::string& portfolioId);

}  // namespace vantory::cli
