// The program's reading of a sync answer from the server, and the chain check over the records it
// gives: whatever the server (or something posing as it) sends is read or refused with the readers'
// own exceptions. Any other exception escaping is a finding: the pass would report a library error
// instead of a malformed answer.

#include <cstddef>
#include <cstdint>

#include "data/services/sync_answer.h"
#include "domain/chain.h"
#include "domain/json_depth.h"
#include "fuzz_support.h"

using namespace vantory;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Json answer = parseJsonWithin<Json>(fuzz::text(data, size), false);
  if (answer.is_discarded()) return 0;
  try {
    (void)moreToPull(answer);
    (void)serverHead(answer);
    const SyncAnswer read = readSyncAnswer(answer);
    (void)followChain(ChainPosition{}, read.records);
  } catch (const MalformedAnswer&) {
  } catch (const RecordsOutOfOrder&) {
  }
  return 0;
}
