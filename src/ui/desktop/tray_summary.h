#pragma once

#include <QString>
#include <optional>

#include "ui/desktop/desktop_tray.h"

namespace vantory {

class PortfolioViewModel;

// The tray's figures from the shared portfolio view model, written in `locale`: none when no
// portfolio is selected; the value, today's change, the best and worst holding today and the
// reference index when the portfolio holds something; else only the name and a zero value.
std::optional<TraySummary> traySummary(const PortfolioViewModel& portfolio, const QString& locale);

}  // namespace vantory
