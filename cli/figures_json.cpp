/*
 * Builds one portfolio's figures as JSON and prints them as a table. figuresJson reads optional
 * prices and SEK rates from a JSON object and makes an FxRate from the rates. It calls
 * computePortfolio with the reference currency from the settings, then copies each total and each
 * holding into named keys. printFigures reads those same key names back, so the two functions must
 * agree on them.
 */
#include "cli/figures_json.h"

#include <iomanip>
#include <ostream>
#include <sstream>

#include "domain/portfolio.h"

namespace vantory::cli {
namespace {

// An absent value becomes JSON null, which fixed2 later prints as "-".
Json orNull(const std::optional<double>& v) {
  return v ? Json(*v) : Json(nullptr);
}

// A non-object, a missing key or a non-number value all give nullopt, so a malformed quote entry
// means no price rather than an error.
std::optional<double> numberAt(const Json& obj, const char* key) {
  if (!obj.is_object()) return std::nullopt;
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// The "reference_currency" setting is used only when it holds a string; anything else, or no
// setting, means SEK.
std::string referenceCurrency(const AccountState& state) {
  const auto* value = state.settings().find("reference_currency");
  if (value != nullptr && std::holds_alternative<std::string>(*value)) return std::get<std::string>(*value);
  return "SEK";
}

// Any non-number, such as null from orNull or a missing key, prints as "-". A number is rounded to
// two places, so 3.14159 becomes "3.14".
std::string fixed2(const Json& v) {
  if (!v.is_number()) return "-";
  std::ostringstream s;
  s << std::fixed << std::setprecision(2) << v.get<double>();
  return s.str();
}

}  // namespace

// The portfolio is checked before any quote is read, so an unknown id throws std::invalid_argument
// at once.
Json figuresJson(const AccountState& state, const std::string& portfolioId, const Json& quotesFile) {
  if (state.portfolios().find(portfolioId) == nullptr)
    throw std::invalid_argument("no portfolio " + portfolioId);
  Quotes quotes;
  // When quotesFile is not an object or has no "quotes", the map is empty and every ticker goes
  // unpriced.
  const Json quoteMap =
      quotesFile.is_object() && quotesFile.contains("quotes") ? quotesFile["quotes"] : Json::object();
  if (quoteMap.is_object()) {
    for (const auto& [ticker, q] : quoteMap.items()) {
      // Price and previous close are each optional, so a quote may carry one without the other.
      quotes[ticker] = QuotePrice{numberAt(q, "price"), numberAt(q, "previous_close")};
    }
  }
  const Json sekPer =
      quotesFile.is_object() && quotesFile.contains("sek_per") ? quotesFile["sek_per"] : Json::object();
  // Kronor per unit of a currency. SEK is always 1; any other code needs a positive rate, and
  // zero, negative or missing rates give nullopt.
  auto perSek = [&](std::string_view code) -> std::optional<double> {
    if (code == "SEK") return 1.0;
    const auto v = numberAt(sekPer, std::string(code).c_str());
    if (v && *v > 0) return v;
    return std::nullopt;
  };
  // The rate from one currency to another is the first's kronor per unit divided by the second's.
  // With USD at 10 and EUR at 11, USD to EUR is 10 / 11, about 0.909. When either rate is unknown
  // the rate is 1.0, so amounts pass through unconverted.
  const FxRate fx = [&](std::string_view from, std::string_view to) {
    if (from == to) return 1.0;
    const auto a = perSek(from);
    const auto b = perSek(to);
    return a && b ? *a / *b : 1.0;
  };

  // Values ending in _ref are in the reference currency; the plain ones are in each holding's
  // native currency.
  const PortfolioFigures f = computePortfolio(state, portfolioId, fx, quotes, referenceCurrency(state));
  Json holdings = Json::array();
  for (const Holding& h : f.holdings) {
    holdings.push_back({{"ticker", h.ticker},
                        {"native_currency", h.nativeCurrency},
                        {"shares", h.shares()},
                        {"avg_cost", h.avgCost()},
                        {"cost", h.cost()},
                        {"value", h.value()},
                        {"realized", h.realized()},
                        {"gain", h.gain()},
                        {"return_pct", h.returnPct()},
                        {"day", h.day()},
                        {"day_pct", orNull(h.dayPct())},
                        {"fx", h.fx},
                        {"before", h.before},
                        {"after", h.after},
                        {"value_ref", h.valueRef()},
                        {"cost_ref", h.costRef()},
                        {"gain_ref", h.gainRef()},
                        {"day_ref", h.dayRef()}});
  }
  return Json{{"ref_currency", f.refCurrency},
              {"value", f.value()},
              {"cost", f.cost()},
              {"open_gain", f.openGain()},
              {"realized", f.realized()},
              {"gain", f.gain()},
              {"tax", f.tax()},
              {"open_gain_after_tax", f.openGainAfterTax()},
              {"deductions", f.deductions()},
              {"effective_value", f.effectiveValue()},
              {"day", f.day()},
              {"day_pct", f.dayPct()},
              {"closed_realized", f.closedRealized},
              {"tax_pct", f.taxPct},
              {"global", f.global},
              {"holdings", holdings}};
}

// Expects the object made by figuresJson: ref_currency must be a string, and holdings must be
// iterable.
void printFigures(std::ostream& out, const Json& f) {
  const std::string cur = f["ref_currency"].get<std::string>();
  const std::pair<const char*, const char*> totals[] = {{"Value", "value"},
                                                        {"Cost", "cost"},
                                                        {"Open gain", "open_gain"},
                                                        {"Realized", "realized"},
                                                        {"Gain", "gain"},
                                                        {"Tax", "tax"},
                                                        {"Deductions", "deductions"},
                                                        {"Effective value", "effective_value"},
                                                        {"Today", "day"}};
  // Each total is printed with its label left-aligned in 17 columns, then the value right-aligned
  // in 16 columns, then the reference currency.
  for (const auto& [label, key] : totals) {
    out << std::left << std::setw(17) << label << std::right << std::setw(16) << fixed2(f[key]) << ' ' << cur
        << '\n';
  }
  out << std::left << std::setw(17) << "Today %" << std::right << std::setw(16) << fixed2(f["day_pct"])
      << " %\n\n";
  out << std::left << std::setw(14) << "TICKER" << std::right << std::setw(12) << "SHARES" << std::setw(12)
      << "AVG COST" << std::setw(16) << "VALUE " + cur << std::setw(16) << "GAIN " + cur << std::setw(10)
      << "DAY %" << '\n';
  // Holdings show value and gain in the reference currency (value_ref, gain_ref), matching the
  // headings built with cur.
  for (const auto& h : f["holdings"]) {
    out << std::left << std::setw(14) << h["ticker"].get<std::string>() << std::right << std::setw(12)
        << fixed2(h["shares"]) << std::setw(12) << fixed2(h["avg_cost"]) << std::setw(16)
        << fixed2(h["value_ref"]) << std::setw(16) << fixed2(h["gain_ref"]) << std::setw(10)
        << fixed2(h["day_pct"]) << '\n';
  }
}

}  // namespace vantory::cli
