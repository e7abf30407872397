#pragma once

// Turns the quote service's JSON answers into the program's market values. Pure: no input/output,
// no state, and no exceptions for missing data (a missing required member gives no result, a
// missing optional member its default).

#include <QDateTime>
#include <optional>
#include <string>
#include <vector>

#include "data/repositories/instrument_repository.h"
#include "data/services/market_data.h"
#include "domain/records.h"

namespace vantory {

// One entry of "quoteResponse"/"result" of the full quote.
std::optional<Quote> quoteFromV7(const Json& result, const QDateTime& now);
// The "meta" object of a chart or batch answer.
std::optional<Quote> quoteFromMeta(const Json& meta, const QDateTime& now);
// One entry of "chart"/"result"; points whose close is not a number are left out.
Series seriesFromChart(const Json& result);
std::vector<Instrument> instrumentsFromSearch(const Json& answer);
std::vector<Headline> headlinesFromSearch(const Json& answer);
std::optional<Profile> profileFromSummary(const Json& answer);
MarketStatus statusFromMeta(const Json& meta, const QDateTime& now);
AssetKind kindOf(const std::optional<std::string>& type, const std::string& symbol);

// Readers shared by the market data units; not for views.
namespace detail {
// A number, or an object's "raw" member read the same way; anything else is absent.
std::optional<double> number(const Json& value);
// Seconds since 1970 (truncated) as a UTC date-time; anything but a number gives the epoch.
QDateTime epoch(const Json& value);
// The member `key` of an object, or a null value when `value` is not an object or lacks it.
const Json& member(const Json& value, const char* key);
// The member as text, when it is one.
std::optional<std::string> text(const Json& value, const char* key);
// A search entry, a full-quote entry or a chart meta as an instrument; none without "symbol".
std::optional<Instrument> instrument(const Json& map);
// A company's website without scheme, "www." prefix and trailing "/".
std::string bareWebsite(const std::string& website);
}  // namespace detail

}  // namespace vantory
