#pragma once

// Helpers shared by the fuzz targets: the bytes as text, and one fixed "now" so that a finding
// replays the same way on every machine and day.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "domain/ids.h"

namespace vantory::fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

inline Instant fixedNow() {
  static const Instant now = parseIsoInstant("2026-06-01T12:00:00.000Z").value();
  return now;
}

}  // namespace vantory::fuzz
