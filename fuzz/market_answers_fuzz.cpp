// The quote service's answers as the program reads them: the full quote, chart and batch (spark) answers,
// search, the company summary and its report. The mappers promise no exceptions for missing or odd
// data, so any exception or crash here is a finding.

#include <QDateTime>
#include <cstddef>
#include <cstdint>

#include "data/services/company_report.h"
#include "data/services/yahoo/yahoo_mapper.h"
#include "domain/json_depth.h"
#include "fuzz_support.h"

using namespace vantory;
using detail::member;

namespace {

// Each entry of answer[outer]["result"], where the client reads quotes and charts.
template <typename F>
void eachResult(const Json& answer, const char* outer, F&& f) {
  const Json& results = member(member(answer, outer), "result");
  if (!results.is_array()) return;
  for (const Json& result : results) f(result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Json answer = parseJsonWithin<Json>(fuzz::text(data, size), false);
  if (answer.is_discarded()) return 0;
  static const QDateTime now = QDateTime::fromString(QStringLiteral("2026-06-01T12:00:00Z"), Qt::ISODate);

  eachResult(answer, "quoteResponse", [](const Json& result) { (void)quoteFromV7(result, now); });
  eachResult(answer, "chart", [](const Json& result) {
    (void)seriesFromChart(result);
    const Json& meta = member(result, "meta");
    (void)quoteFromMeta(meta, now);
    (void)statusFromMeta(meta, now);
  });
  eachResult(answer, "spark", [](const Json& element) {
    const Json& response = member(element, "response");
    if (!response.is_array() || response.empty()) return;
    const Json& meta = member(response.front(), "meta");
    (void)quoteFromMeta(meta, now);
    (void)detail::instrument(meta);
  });
  (void)instrumentsFromSearch(answer);
  (void)headlinesFromSearch(answer);
  (void)profileFromSummary(answer);
  (void)reportFromSummary(answer);
  return 0;
}
