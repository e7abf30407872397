#pragma once

// The record envelope, its seventeen kinds and the validation every new or imported record passes.

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "domain/ids.h"

namespace vantory {

// Key order is part of the record format (envelopes, export files), so records use ordered JSON.
using Json = nlohmann::ordered_json;

// The in-memory envelope. `v` is implicit: always 1.
struct Rec {
  std::string recordId;
  std::string kind;
  std::string entityId;
  std::string deviceId;
  std::string clientTime;
  Json payload = Json::object();

  // The seven keys in envelope order: record_id, kind, entity_id, device_id, client_time, v, payload.
  [[nodiscard]] Json toJson() const;
  // Reads the envelope back; throws std::invalid_argument when a key is missing or of the wrong type.
  static Rec fromJson(const Json& json);
};

// The first validation failure of `record` (a JSON envelope) at instant `now`, or nothing when the
// record is valid. Never throws.
std::optional<std::string> validateRecord(const Json& record, Instant now);

// `text` without leading and trailing white space (Unicode White_Space and the byte-order mark),
// the same trimming validation judges printable text by. Malformed UTF-8 is returned unchanged.
std::string trimWhitespace(std::string_view text);

// The record kinds, in the order they are listed to users of the console program.
const std::vector<std::string>& recordKinds();

// A record that failed validation when it was to be appended.
class RecordRejected : public std::runtime_error {
 public:
  explicit RecordRejected(std::string message)
      : std::runtime_error("RecordRejected: " + message), message_(std::move(message)) {}
  [[nodiscard]] const std::string& message() const noexcept { return message_; }

 private:
  std::string message_;
};

}  // namespace vantory
