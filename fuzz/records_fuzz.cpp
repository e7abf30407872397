// Record validation and the fold over whatever passes it: a record from an import file or another
// device is checked by validateRecord, and only what passes reaches the fold, so the fold must
// survive every record the check lets through.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "domain/fold.h"
#include "domain/json_depth.h"
#include "domain/records.h"
#include "fuzz_support.h"

using namespace vantory;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Json parsed = parseJsonWithin<Json>(fuzz::text(data, size), false);
  if (parsed.is_discarded()) return 0;
  // One record, or an array of them as an export holds.
  std::vector<Json> valid;
  const auto consider = [&](const Json& record) {
    if (!validateRecord(record, fuzz::fixedNow())) valid.push_back(record);
  };
  if (parsed.is_array()) {
    for (const Json& record : parsed) consider(record);
  } else {
    consider(parsed);
  }
  if (!valid.empty()) {
    const AccountState state = fold(valid);
    (void)state;
  }
  return 0;
}
