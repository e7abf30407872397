#pragma once

// Character and calendar facts every reader of dates, instants and symbols shares.

#include <cstdint>

namespace vantory::civil {

constexpr bool isDigit(char c) {
  return static_cast<unsigned char>(c - '0') <= 9;
}

constexpr bool isLeap(std::int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Days in month `m` (1–12) of year `y`.
constexpr unsigned daysInMonth(std::int64_t y, unsigned m) {
  constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace vantory::civil
