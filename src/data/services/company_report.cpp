/*
 * Turns a quote-summary JSON answer into a CompanyReport and caches reports per symbol.
 * reportFromSummary reads only the first result and treats each missing module as an empty object.
 * Where two modules may carry the same value, it prefers one of them. The has* predicates group
 * fields by section, and isEmpty combines them. ReportCache counts an empty report as a failure,
 * keeps successful reports for the rest of its life, and stops calling its loader for a day after
 * repeated failures for a symbol.
 */
#include "data/services/company_report.h"

#include <QDebug>
#include <QTimeZone>
#include <cmath>

#include "data/logging.h"
#include "data/services/yahoo/yahoo_mapper.h"

namespace vantory {
namespace {

using detail::member;
using detail::number;
using detail::text;

// A module, or an empty object when it is missing, so that a missing module reads as empty.
const Json& module(const Json& value) {
  static const Json empty = Json::object();
  // The static empty object lets callers keep a reference that stays valid whatever the input.
  return value.is_object() ? value : empty;
}

// The objects among the first `limit` elements of a list.
std::vector<const Json*> objects(const Json& list, std::size_t limit) {
  std::vector<const Json*> out;
  if (!list.is_array()) return out;
  // The limit counts elements looked at, not objects kept, so non-objects among the first ten
  // leave fewer than ten.
  for (std::size_t i = 0; i < list.size() && i < limit; ++i) {
    if (list[i].is_object()) out.push_back(&list[i]);
  }
  return out;
}

// Seconds since 1970 as a UTC date-time, rounded to milliseconds; only above 0.
std::optional<QDateTime> time(const Json& value) {
  const auto secs = number(value);
  // Zero and negative seconds mean no date. 1700000000.5 becomes 1700000000500 ms.
  if (!secs || *secs <= 0) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(*secs * 1000)), Qt::UTC);
}

std::optional<double> firstOf(const Json& a, const char* keyA, const Json& b, const char* keyB) {
  auto v = number(member(a, keyA));
  // The first source wins whenever it holds a number, 0 included.
  return v ? v : number(member(b, keyB));
}

std::vector<CompanyHolder> holders(const Json& module) {
  std::vector<CompanyHolder> out;
  for (const Json* h : objects(member(module, "ownershipList"), 10)) {
    out.push_back({time(member(*h, "reportDate")), text(*h, "organization").value_or(""),
                   number(member(*h, "pctHeld")), number(member(*h, "position"))});
  }
  return out;
}

}  // namespace

bool CompanyReport::hasValuation() const {
  // Fields count when present, whatever their value, so a market cap of 0 still fills the section.
  return marketCap || trailingPE || forwardPE || pegRatio || priceToBook || enterpriseToEbitda ||
         trailingEps || sharesOutstanding || dividendYield || payoutRatio || beta;
}

bool CompanyReport::hasFinancials() const {
  return totalRevenue || revenueGrowth || grossMargins || operatingMargins || profitMargins ||
         returnOnEquity || debtToEquity || freeCashflow;
}

bool CompanyReport::hasCompany() const {
  // An empty description does not count, while every other field counts when present.
  return (about && !about->empty()) || sector || industry || headquarters || employees || website ||
         !officers.empty();
}

bool CompanyReport::hasOwnership() const {
  return insidersPercentHeld || institutionsPercentHeld || !institutions.empty() || !funds.empty();
}

bool CompanyReport::isEmpty() const {
  return !hasValuation() && !hasFinancials() && !earningsDate && !exDividendDate && !hasCompany() &&
         !hasOwnership() && insiderTrades.empty();
}

std::optional<CompanyReport> reportFromSummary(const Json& answer) {
  const Json& results = member(member(answer, "quoteSummary"), "result");
  // An answer without a usable first result gives no report at all rather than an empty one.
  if (!results.is_array() || results.empty() || !results.front().is_object()) return std::nullopt;
  const Json& r = results.front();
  const Json& asset = module(member(r, "assetProfile"));
  const Json& summary = module(member(r, "summaryDetail"));
  const Json& stats = module(member(r, "defaultKeyStatistics"));
  const Json& financial = module(member(r, "financialData"));
  const Json& earnings = module(member(module(member(r, "calendarEvents")), "earnings"));
  const Json& major = module(member(r, "majorHoldersBreakdown"));
  const Json& institutions = module(member(r, "institutionOwnership"));
  const Json& funds = module(member(r, "fundOwnership"));
  const Json& insiders = module(member(r, "insiderTransactions"));
  const Json& price = module(member(r, "price"));

  CompanyReport c;
  c.marketCap = firstOf(summary, "marketCap", price, "marketCap");
  c.trailingPE = number(member(summary, "trailingPE"));
  c.forwardPE = firstOf(summary, "forwardPE", stats, "forwardPE");
  c.pegRatio = number(member(stats, "pegRatio"));
  c.priceToBook = number(member(stats, "priceToBook"));
  c.enterpriseToEbitda = number(member(stats, "enterpriseToEbitda"));
  c.trailingEps = number(member(stats, "trailingEps"));
  c.sharesOutstanding = number(member(stats, "sharesOutstanding"));
  c.dividendYield = number(member(summary, "dividendYield"));
  c.payoutRatio = number(member(summary, "payoutRatio"));
  c.beta = firstOf(stats, "beta", summary, "beta");

  c.financialCurrency = text(financial, "financialCurrency");
  c.totalRevenue = number(member(financial, "totalRevenue"));
  c.revenueGrowth = number(member(financial, "revenueGrowth"));
  c.grossMargins = number(member(financial, "grossMargins"));
  c.operatingMargins = number(member(financial, "operatingMargins"));
  c.profitMargins = number(member(financial, "profitMargins"));
  c.returnOnEquity = number(member(financial, "returnOnEquity"));
  c.debtToEquity = number(member(financial, "debtToEquity"));
  c.freeCashflow = number(member(financial, "freeCashflow"));

  if (const Json& dates = member(earnings, "earningsDate"); dates.is_array() && !dates.empty()) {
    c.earningsDate = time(dates.front());
  }
  c.exDividendDate = time(member(summary, "exDividendDate"));

  c.about = text(asset, "longBusinessSummary");
  // The display form of sector and industry is preferred over the plain one.
  c.sector = text(asset, "sectorDisp") ? text(asset, "sectorDisp") : text(asset, "sector");
  c.industry = text(asset, "industryDisp") ? text(asset, "industryDisp") : text(asset, "industry");
  std::string headquarters;
  for (const char* key : {"city", "country"}) {
    // City and country are joined with a comma: "Paris" and "France" give "Paris, France", and
    // either one alone stands by itself.
    if (auto part = text(asset, key)) headquarters += (headquarters.empty() ? "" : ", ") + *part;
  }
  if (!headquarters.empty()) c.headquarters = headquarters;
  if (auto site = text(asset, "website")) {
    std::string bare = detail::bareWebsite(*site);
    // A site that reduces to nothing stays unset.
    if (!bare.empty()) c.website = std::move(bare);
  }
  if (auto employees = number(member(asset, "fullTimeEmployees"))) {
    // A fractional count is cut towards zero: 1234.7 gives 1234.
    c.employees = static_cast<long long>(std::trunc(*employees));
  }
  for (const Json* o : objects(member(asset, "companyOfficers"), 5)) {
    // Officers without a name are dropped, and a missing title becomes empty.
    if (auto name = text(*o, "name")) c.officers.push_back({*name, text(*o, "title").value_or("")});
  }

  c.insidersPercentHeld = number(member(major, "insidersPercentHeld"));
  c.institutionsPercentHeld = number(member(major, "institutionsPercentHeld"));
  c.institutions = holders(institutions);
  c.funds = holders(funds);
  for (const Json* t : objects(member(insiders, "transactions"), 10)) {
    c.insiderTrades.push_back({time(member(*t, "startDate")), text(*t, "filerName").value_or(""),
                               text(*t, "filerRelation").value_or(""), number(member(*t, "shares")),
                               text(*t, "transactionText").value_or(""), number(member(*t, "value"))});
  }
  return c;
}

QCoro::Task<std::optional<CompanyReport>> ReportCache::get(std::string symbol) {
  // A copy: QCoro's co_return moves from any lvalue it is given, which would empty the cache.
  if (const auto it = reports_.find(symbol); it != reports_.end()) co_return CompanyReport(it->second);
  // After a third failure in a row, the loader is skipped until 24 hours have passed since the
  // last failure. For example, failures ending at 10:00 mean no new attempt before 10:00 the next
  // day.
  if (const auto it = failures_.find(symbol); it != failures_.end() && it->second.count > 2 &&
                                              it->second.last.msecsTo(clock_.now()) < 24LL * 3600 * 1000) {
    co_return std::nullopt;
  }
  std::optional<CompanyReport> report;
  try {
    // A loader exception is logged and then handled like an empty answer.
    report = co_await loader_(symbol);
  } catch (const std::exception& e) {
    qCDebug(lcMarket).noquote() << QString(QStringLiteral("Company report failed: ") %
                                           QString::fromUtf8(e.what()));
  }
  // Only a non-empty report is cached, and storing it clears the symbol's failure record.
  if (report && !report->isEmpty()) {
    reports_[symbol] = *report;
    failures_.erase(symbol);
    co_return report;
  }
  // An empty or failed load adds a failure and restarts the 24-hour window from now.
  Failures& f = failures_[symbol];
  f.count += 1;
  f.last = clock_.now();
  co_return std::nullopt;
}

}  // namespace vantory
