// Company reports: building them from a quote summary, and the cache that stops asking for symbols
// that keep failing.

#include "data/services/company_report.h"

#include <gtest/gtest.h>

#include "tests/data/market/standin.h"
#include "tests/support/run_task.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

// Wraps one result object in quoteSummary.result, the shape reportFromSummary reads.
Json summary(const Json& result) {
  return Json{{"quoteSummary", {{"result", Json::array({result})}}}};
}

TEST(ReportFromSummary, FieldsAndFallbacks) {
  // Fields come both as {"raw": ...} objects and as bare numbers (forwardPE 11, dividendYield
  // 0.03), so the parser takes either. The numeric officer name and the "junk" ownership entry
  // check filtering.
  const Json answer = summary(Json::parse(R"j({
    "summaryDetail": {"trailingPE": {"raw": 12.5, "fmt": "12.50"}, "dividendYield": 0.03, "exDividendDate": {"raw": 1700000000}},
    "price": {"marketCap": {"raw": 5000}},
    "defaultKeyStatistics": {"forwardPE": 11, "beta": 1.1, "trailingEps": 2},
    "financialData": {"financialCurrency": "EUR", "totalRevenue": {"raw": 900}},
    "calendarEvents": {"earnings": {"earningsDate": [{"raw": 1710000000.5}, {"raw": 1720000000}]}},
    "assetProfile": {"sector": "Tech", "industryDisp": "Chips", "city": "Espoo", "website": "http://www.nokia.com/",
      "fullTimeEmployees": 86000,
      "companyOfficers": [{"name": "A", "title": "CEO"}, {"name": 5}, {"name": "C"}, {"name": "D"}, {"name": "E"},
                          {"name": "F (sixth)"}]},
    "institutionOwnership": {"ownershipList": [{"organization": "Fund A", "pctHeld": {"raw": 0.05}, "position": 10,
                                                "reportDate": {"raw": 1700000000}}, "junk"]},
    "insiderTransactions": {"transactions": [{"filerName": "X", "startDate": {"raw": 0}, "shares": 5}]}
  })j"));
  const auto r = reportFromSummary(answer);
  ASSERT_TRUE(r);
  // summaryDetail has no marketCap here, so the value comes from the price module.
  EXPECT_EQ(r->marketCap, 5000) << "price module's market cap when summaryDetail has none";
  EXPECT_EQ(r->trailingPE, 12.5);
  EXPECT_EQ(r->forwardPE, 11);
  EXPECT_EQ(r->beta, 1.1);
  EXPECT_EQ(r->financialCurrency, "EUR");
  EXPECT_EQ(r->totalRevenue, 900);
  // The first earnings date is used, and its fractional seconds are kept: 1710000000.5 s gives
  // 1710000000500 ms.
  EXPECT_EQ(r->earningsDate, QDateTime::fromMSecsSinceEpoch(1710000000500, Qt::UTC));
  EXPECT_EQ(r->exDividendDate, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
  EXPECT_EQ(r->sector, "Tech");
  EXPECT_EQ(r->industry, "Chips");
  EXPECT_EQ(r->headquarters, "Espoo");
  EXPECT_EQ(r->website, "nokia.com");
  EXPECT_EQ(r->employees, 86000);
  // Of the first five entries, those with a text name; the sixth is never looked at.
  const std::vector<CompanyOfficer> officers = {{"A", "CEO"}, {"C", ""}, {"D", ""}, {"E", ""}};
  EXPECT_EQ(r->officers, officers);
  // The "junk" string in ownershipList is skipped, so one institution remains.
  ASSERT_EQ(r->institutions.size(), 1u);
  EXPECT_EQ(r->institutions[0].name, "Fund A");
  EXPECT_EQ(r->institutions[0].pct, 0.05);
  EXPECT_EQ(r->institutions[0].shares, 10);
  ASSERT_EQ(r->insiderTrades.size(), 1u);
  EXPECT_FALSE(r->insiderTrades[0].date) << "a start date of 0 gives no date";
  EXPECT_EQ(r->insiderTrades[0].shares, 5);
  EXPECT_TRUE(r->hasValuation());
  EXPECT_TRUE(r->hasFinancials());
  EXPECT_TRUE(r->hasCompany());
  EXPECT_TRUE(r->hasOwnership());
  EXPECT_FALSE(r->isEmpty());
}

// present means a usable result object was found, and empty means it held no usable field. An
// absent report is never checked for emptiness.
TEST(ReportFromSummary, EmptinessRules) {
  struct Case {
    const char* name;
    Json answer;
    bool present;
    bool empty;
  };
  // An ex-dividend date of 0 counts as no date, modules that are not objects are ignored, and an
  // empty summary text adds nothing, so each of these reports is empty.
  const std::vector<Case> cases = {
      {"only an empty price module", summary(Json{{"price", Json::object()}}), true, true},
      {"only an ex-dividend date", summary(Json{{"summaryDetail", {{"exDividendDate", 1700000000}}}}), true,
       false},
      {"an ex-dividend date of 0", summary(Json{{"summaryDetail", {{"exDividendDate", 0}}}}), true, true},
      {"modules that are not objects", summary(Json{{"assetProfile", 5}, {"summaryDetail", "x"}}), true,
       true},
      {"an empty summary text", summary(Json{{"assetProfile", {{"longBusinessSummary", ""}}}}), true, true},
      {"only insider trades",
       summary(Json{{"insiderTransactions", {{"transactions", {Json{{"filerName", "X"}}}}}}}), true, false},
      {"no result", Json{{"quoteSummary", {{"result", Json::array()}}}}, false, true},
      {"a result that is not an object", Json{{"quoteSummary", {{"result", {1}}}}}, false, true},
      {"no quoteSummary", Json::object(), false, true},
  };
  for (const auto& c : cases) {
    const auto r = reportFromSummary(c.answer);
    EXPECT_EQ(r.has_value(), c.present) << c.name;
    // isEmpty is only checked when a report exists.
    if (r) {
      EXPECT_EQ(r->isEmpty(), c.empty) << c.name;
    }
  }
}

// There are 15 holders in fundOwnership, and only the first ten are kept, H0 to H9, in their
// order.
TEST(ReportFromSummary, ListsAreCutBeforeFiltering) {
  Json list = Json::array();
  for (int i = 0; i < 15; ++i) list.push_back(Json{{"organization", "H" + std::to_string(i)}});
  const auto r = reportFromSummary(summary(Json{{"fundOwnership", {{"ownershipList", list}}}}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->funds.size(), 10u);
  EXPECT_EQ(r->funds.back().name, "H9");
}

// The cache's rules with a loader that answers from a script (the loader is the cache's own seam; the
// network path is covered through the market data tests).
class ReportCacheTest : public ::testing::Test {
 protected:
  // The scripted loader counts calls per symbol and takes one script character per call; an empty
  // script acts as 'f'. Any character other than 'x', 'e' or 'f' gives a report with trailingPE
  // set, so that report is not empty.
  QCoro::Task<std::optional<CompanyReport>> load(std::string symbol) {
    ++calls_[symbol];
    const auto outcome = script_.empty() ? 'f' : script_.front();
    if (!script_.empty()) script_.erase(script_.begin());
    // The exception is thrown inside the coroutine, and the cache counts it as a failure just like
    // 'e' and 'f'.
    if (outcome == 'x') throw std::runtime_error("network down");
    if (outcome == 'e') co_return CompanyReport{};
    if (outcome == 'f') co_return std::nullopt;
    CompanyReport r;
    r.trailingPE = 10;
    co_return r;
  }

  // Drives the cache's task to completion and returns its result, or rethrows what it threw.
  std::optional<CompanyReport> get(const std::string& symbol) {
    return testing::run(cache_.get(symbol)).get();
  }

  // Tests move this clock forward by milliseconds through advance.
  FixedClock clock_{QDateTime::fromSecsSinceEpoch(1710237600, Qt::UTC)};
  std::string script_;  // per load: 'o' a report, 'e' an empty report, 'f' none, 'x' an exception
  std::map<std::string, int> calls_;
  // cache_ is declared after clock_ and script_, and members are built in declaration order, so
  // the clock exists when the cache takes it.
  ReportCache cache_{clock_, [this](std::string s) { return load(std::move(s)); }};
};

TEST_F(ReportCacheTest, ThreeFailuresPauseTheSymbolForADay) {
  // An exception, an empty report and no report each count as one failure, so after three calls
  // nothing is cached.
  script_ = "xef";
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(get("A"));
  EXPECT_EQ(calls_["A"], 3);
  // 23 * 3600 * 1000 = 82,800,000 ms, which is 23 hours after the third failure.
  clock_.advance(23 * 3600 * 1000);
  EXPECT_FALSE(get("A"));
  EXPECT_EQ(calls_["A"], 3) << "the fourth call within 24 hours asks nothing";
  EXPECT_FALSE(get("B")) << "other symbols are not paused";
  EXPECT_EQ(calls_["B"], 1);

  // This adds one more hour, bringing the total to 24 hours since the third failure.
  clock_.advance(3600 * 1000);
  script_ = "f";
  EXPECT_FALSE(get("A"));
  EXPECT_EQ(calls_["A"], 4) << "24 hours after the third failure one attempt is made";
  clock_.advance(3600 * 1000);
  EXPECT_FALSE(get("A"));
  EXPECT_EQ(calls_["A"], 4) << "a failure then extends the pause";
}

TEST_F(ReportCacheTest, ASuccessAfterTwoFailuresIsKept) {
  // Two failures, then a report; the fourth get would hit the empty script and so return none if
  // it asked the loader.
  script_ = "ffo";
  EXPECT_FALSE(get("A"));
  EXPECT_FALSE(get("A"));
  ASSERT_TRUE(get("A"));
  EXPECT_TRUE(get("A"));
  EXPECT_EQ(calls_["A"], 3) << "a cached report is returned without asking";
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
