/*
 * Turns the portfolio view model's selection and figures into the formatted strings of the tray
 * summary. It returns nothing without both a selected id and a name. With no figures or no
 * holdings, it gives the name and a value formatted in the view model's reference currency.
 * Otherwise it adds the total value, the day change, the best and worst movers and, when a usable
 * quote exists, the reference index's change.
 */
#include "ui/desktop/tray_summary.h"

#include <algorithm>
#include <vector>

#include "domain/portfolio.h"
#include "ui/core/format.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {

std::optional<TraySummary> traySummary(const PortfolioViewModel& portfolio, const QString& locale) {
  const std::optional<std::string> name = portfolio.selectedName();
  if (!portfolio.selectedId() || !name) return std::nullopt;
  TraySummary summary;
  summary.name = QString::fromStdString(*name);
  const std::optional<PortfolioFigures>& figures = portfolio.figures();
  if (!figures || figures->holdings.empty()) {
    summary.value = formatMoney(QString::fromStdString(portfolio.refCurrency()), locale, 0, 0);
    return summary;
  }
  summary.value =
      formatMoney(QString::fromStdString(figures->refCurrency), locale, figures->effectiveValue(), 0);
  summary.day = formatPct(figures->dayPct(), locale, 1);

  // Highest change today first; holdings without a known change take no part.
  std::vector<std::pair<double, const Holding*>> moved;
  for (const Holding& holding : figures->holdings) {
    if (const std::optional<double> pct = holding.dayPct()) moved.emplace_back(*pct, &holding);
  }
  // stable_sort keeps holdings with equal changes in their listed order, so ties resolve to the
  // earlier holding.
  std::stable_sort(moved.begin(), moved.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  const auto shown = [&](const std::pair<double, const Holding*>& entry) {
    return std::pair{QString::fromStdString(portfolio.displaySymbol(entry.second->ticker)),
                     formatPct(entry.first, locale, 1)};
  };
  // With one mover only best is set, so a single holding never shows as both best and worst.
  if (!moved.empty()) summary.best = shown(moved.front());
  if (moved.size() >= 2) summary.worst = shown(moved.back());

  // A zero previous close would divide by zero, so market stays unset. For example, a price of 102
  // against 100 gives (1.02 − 1)·100 = 2, shown with one decimal.
  if (const std::optional<Quote> index = portfolio.marketQuote(); index && index->previousClose != 0) {
    summary.market = std::pair{QString::fromStdString(referenceIndexName(portfolio.marketIndex())),
                               formatPct((index->price / index->previousClose - 1) * 100, locale, 1)};
  }
  return summary;
}

}  // namespace vantory
