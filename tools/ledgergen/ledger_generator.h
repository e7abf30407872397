#pragma once

// A deterministic generator of realistic ledgers for tests, benchmarks and demos: portfolios, a few
// hundred tickers in several currencies, buys and sells (about a quarter sells), amendments, voids,
// renames, deductions, settings, alerts and reminders. The same options give the same records on
// every machine. Every record passes validation at the returned `now`, and no holding is ever sold
// below zero.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "domain/ids.h"
#include "domain/records.h"

namespace vantory {

struct LedgerOptions {
  std::size_t records = 1000;
  std::uint64_t seed = 1;
  std::size_t tickers = 200;
};

struct GeneratedLedger {
  std::vector<Json> records;  // envelopes, in the order they were made
  Instant now;                // an instant after every generated time, to validate against
};

GeneratedLedger generateLedger(const LedgerOptions& options);

// Writes the ledger as the program's export file: {"format":"vantory-records","version":1,
// "exported_at":..., "records":[...]} without white space, exported at the ledger's `now`.
void writeExportFile(std::ostream& out, const GeneratedLedger& ledger);

}  // namespace vantory
