#pragma once

// One quote-standin for the whole test program, started on first use and stopped at the end.

#include <QString>
#include <ostream>

#include "tests/data/market/standin.h"

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace vantory::testing {

// Serves the fixed "now" of the trade fixture.
Standin& sharedStandin();

}  // namespace vantory::testing
