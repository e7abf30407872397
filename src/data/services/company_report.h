#pragma once

// The fundamentals page of a stock: valuation, financials, dates, the company and its officers,
// ownership and insider trades, built from the quote service's quote summary; and the memory of
// reports that stops asking for symbols that keep failing.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/storage/clock.h"
#include "domain/records.h"

namespace vantory {

struct CompanyOfficer {
  std::string name;
  std::string title;

  friend bool operator==(const CompanyOfficer&, const CompanyOfficer&) = default;
};

struct CompanyHolder {
  std::optional<QDateTime> date;
  std::string name;
  std::optional<double> pct;
  std::optional<double> shares;

  friend bool operator==(const CompanyHolder&, const CompanyHolder&) = default;
};

struct InsiderTrade {
  std::optional<QDateTime> date;
  std::string name;
  std::string role;
  std::optional<double> shares;
  std::string text;
  std::optional<double> value;

  friend bool operator==(const InsiderTrade&, const InsiderTrade&) = default;
};

// Amounts in the listing's currency unless `financialCurrency` says otherwise; ratios and yields are
// fractions as the service gives them.
struct CompanyReport {
  std::optional<double> marketCap;
  std::optional<double> trailingPE;
  std::optional<double> forwardPE;
  std::optional<double> pegRatio;
  std::optional<double> priceToBook;
  std::optional<double> enterpriseToEbitda;
  std::optional<double> trailingEps;
  std::optional<double> sharesOutstanding;
  std::optional<double> dividendYield;
  std::optional<double> payoutRatio;
  std::optional<double> beta;

  std::optional<std::string> financialCurrency;
  std::optional<double> totalRevenue;
  std::optional<double> revenueGrowth;
  std::optional<double> grossMargins;
  std::optional<double> operatingMargins;
  std::optional<double> profitMargins;
  std::optional<double> returnOnEquity;
  std::optional<double> debtToEquity;
  std::optional<double> freeCashflow;

  std::optional<QDateTime> earningsDate;
  std::optional<QDateTime> exDividendDate;

  std::optional<std::string> about;
  std::optional<std::string> sector;
  std::optional<std::string> industry;
  std::optional<std::string> headquarters;
  std::optional<std::string> website;
  std::optional<long long> employees;
  std::vector<CompanyOfficer> officers;

  std::optional<double> insidersPercentHeld;
  std::optional<double> institutionsPercentHeld;
  std::vector<CompanyHolder> institutions;
  std::vector<CompanyHolder> funds;
  std::vector<InsiderTrade> insiderTrades;

  [[nodiscard]] bool hasValuation() const;
  [[nodiscard]] bool hasFinancials() const;
  [[nodiscard]] bool hasCompany() const;
  [[nodiscard]] bool hasOwnership() const;
  [[nodiscard]] bool isEmpty() const;

  friend bool operator==(const CompanyReport&, const CompanyReport&) = default;
};

// The report in a quote-summary answer; none when the answer holds no result object.
std::optional<CompanyReport> reportFromSummary(const Json& answer);

// Reports by symbol for the life of the process. A symbol whose loads failed three times in a row is
// not asked again until 24 hours after its last failure.
class ReportCache {
 public:
  using Loader = std::function<QCoro::Task<std::optional<CompanyReport>>(std::string symbol)>;

  ReportCache(const Clock& clock, Loader loader) : clock_(clock), loader_(std::move(loader)) {}

  QCoro::Task<std::optional<CompanyReport>> get(std::string symbol);

 private:
  struct Failures {
    int count = 0;
    QDateTime last;
  };
  const Clock& clock_;
  Loader loader_;
  std::map<std::string, CompanyReport> reports_;
  std::map<std::string, Failures> failures_;
};

}  // namespace vantory
