#pragma once

// Small record builders shared by the ledger tests: readable ids and envelopes with fixed metadata.

#include <cstdio>
#include <string>

#include "domain/record_builders.h"
#include "domain/records.h"

namespace vantory::testing {

// A canonical UUID whose last group is `n`, so test ids read as numbers.
inline std::string uuid(int n) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "00000000-0000-7000-8000-%012d", n);
  return buf;
}

inline const std::string kMain = uuid(1);
inline const std::string kOther = uuid(2);

// The envelope of a built record; only kind, entity and payload matter to the fold.
inline Json rec(const RecordDraft& record) {
  return record.toRec(uuid(9000), "device-0001", parseIsoInstant("2025-06-01T10:00:00Z").value()).toJson();
}

// An envelope of `kind` about `entity` with a payload as given, for the payloads no program writes:
// keys out of order, fields given as null, unknown kinds.
inline Json rec(const std::string& kind, const std::string& entity, Json payload = Json::object()) {
  return Rec{uuid(9000), kind, entity, "device-0001", "2025-06-01T10:00:00.000Z", std::move(payload)}
      .toJson();
}

}  // namespace vantory::testing
