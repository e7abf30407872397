#pragma once

// A compact binary copy of an account state, so that a large log need not be read and folded again
// when nothing in it changed. The bytes carry a versioned header, the key of the log they were
// folded from and a checksum over everything; a copy that is damaged, truncated, of another format
// version or made for another log is refused, never half read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/fold.h"

namespace vantory {

class StateSnapshot {
 public:
  // Bumped whenever the layout below or the state's meaning changes; older copies are then refused.
  static constexpr std::uint32_t kFormatVersion = 2;

  // `state` with `key` (opaque text naming the log it is the fold of) as bytes.
  [[nodiscard]] static std::string encode(const AccountState& state, std::string_view key);

  // The key and payload of `bytes` when the header and checksum are sound and the version is this one.
  struct Opened {
    std::string key;
    std::string_view payload;  // within `bytes`
  };
  [[nodiscard]] static std::optional<Opened> open(std::string_view bytes);

  // The state of a payload from `open`, or nothing when it does not read as one whole state.
  [[nodiscard]] static std::optional<AccountState> read(std::string_view payload);

  // `open` and `read` for bytes that must carry exactly `key`.
  [[nodiscard]] static std::optional<AccountState> decode(std::string_view bytes, std::string_view key);

 private:
  struct Reader;
  static void read(Reader& in, AccountState& state);
};

}  // namespace vantory
