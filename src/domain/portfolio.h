#pragma once

// The figures of one portfolio: each open holding valued at the latest quote in its own currency and
// converted once into the reference currency, and the portfolio's totals, deductions and tax.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "domain/fold.h"
#include "domain/ids.h"
#include "domain/ledger_math.h"

namespace vantory {

// A live portfolio, for lists and pickers.
struct PortfolioRef {
  std::string id;
  std::string name;
};

// The portfolios that are not deleted, in state order.
std::vector<PortfolioRef> livePortfolios(const AccountState& state);

// One trade of a holding with the average-cost walk after it.
struct TradeRow {
  std::string id;
  Instant tradeTime;
  double shares = 0;
  double price = 0;  // price_native
  std::string broker;
  double heldAfter = 0;
  double costAfter = 0;  // heldAfter × the average cost after the trade
  std::optional<double> avgAfterBuy;
  std::optional<double> avgAtSell;
  std::optional<double> realized;

  [[nodiscard]] double total() const;
  // The sale price against the average it took out at; none for a buy or a sale at average 0.
  [[nodiscard]] std::optional<double> returnPct() const;
  // How the price moved since the trade, in percent; for a sale a rise counts against it.
  [[nodiscard]] double sinceTradePct(double currentPrice) const;
};

// Rows for trade entries already in time order.
std::vector<TradeRow> tradeRows(std::span<const TradeEntry> entries);

// The rows of a holding, read like a vector. Figures computed again over a group whose trades did
// not change share that group's walked rows instead of copying them; changing the rows of one
// holding first gives it a copy of its own.
class TradeRows {
 public:
  using value_type = TradeRow;
  using const_iterator = std::vector<TradeRow>::const_iterator;
  using const_reverse_iterator = std::vector<TradeRow>::const_reverse_iterator;

  TradeRows() = default;
  explicit TradeRows(std::shared_ptr<const std::vector<TradeRow>> rows) : rows_(std::move(rows)) {}
  // Rows made on their own, held as the only owner.
  TradeRows(std::vector<TradeRow> rows)  // NOLINT(google-explicit-constructor): stands for the vector
      : rows_(std::make_shared<std::vector<TradeRow>>(std::move(rows))), owned_(true) {}
  TradeRows(std::initializer_list<TradeRow> rows) : TradeRows(std::vector<TradeRow>(rows)) {}

  [[nodiscard]] bool empty() const { return all().empty(); }
  [[nodiscard]] std::size_t size() const { return all().size(); }
  const TradeRow& operator[](std::size_t i) const { return all()[i]; }
  [[nodiscard]] const TradeRow& front() const { return all().front(); }
  [[nodiscard]] const TradeRow& back() const { return all().back(); }
  [[nodiscard]] const_iterator begin() const { return all().begin(); }
  [[nodiscard]] const_iterator end() const { return all().end(); }
  [[nodiscard]] const_reverse_iterator rbegin() const { return all().rbegin(); }
  [[nodiscard]] const_reverse_iterator rend() const { return all().rend(); }
  [[nodiscard]] const std::vector<TradeRow>& all() const;
  operator const std::vector<TradeRow>&() const { return all(); }  // NOLINT: read as the vector it is

  void push_back(TradeRow row) { own().push_back(std::move(row)); }
  TradeRow& emplace_back() { return own().emplace_back(); }
  void reserve(std::size_t n) { own().reserve(n); }
  void clear() { rows_.reset(); }

 private:
  std::vector<TradeRow>& own();
  std::shared_ptr<const std::vector<TradeRow>> rows_;
  bool owned_ = false;  // rows_ was made by own(), so it may be changed once no one else shares it
};

// The part of a quote the figures use.
struct QuotePrice {
  std::optional<double> price;
  std::optional<double> previousClose;
};
using Quotes = std::unordered_map<std::string, QuotePrice>;

// The rate that turns an amount in `from` into `to`; 1 for equal currencies and for a pair without
// a known rate.
using FxRate = std::function<double(std::string_view from, std::string_view to)>;

// One open position. Amounts without "Ref" are in the quote currency.
struct Holding {
  std::string ticker;
  std::string nativeCurrency;
  TradeRows rows;
  std::optional<double> price;
  std::optional<double> previousClose;
  double fx = 1;      // nativeCurrency → reference currency
  double before = 0;  // per-stock deduction pools, 0 in whole-portfolio mode
  double after = 0;
  // Where the holding's first live trade stands in the state: holdings of equal value keep this order.
  std::uint32_t stateOrder = 0;

  [[nodiscard]] double shares() const;
  [[nodiscard]] double avgCost() const;
  [[nodiscard]] double cost() const;
  [[nodiscard]] double value() const;
  [[nodiscard]] double realized() const;
  [[nodiscard]] double gain() const;
  [[nodiscard]] double returnPct() const;
  [[nodiscard]] double day() const;
  [[nodiscard]] std::optional<double> dayPct() const;
  [[nodiscard]] double valueRef() const { return value() * fx; }
  [[nodiscard]] double costRef() const { return cost() * fx; }
  [[nodiscard]] double realizedRef() const { return realized() * fx; }
  [[nodiscard]] double gainRef() const { return gain() * fx; }
  [[nodiscard]] double dayRef() const { return day() * fx; }
};

// Everything in the reference currency.
struct PortfolioFigures {
  std::vector<Holding> holdings;  // open holdings, by valueRef, largest first
  double closedRealized = 0;      // realised gains of holdings sold out
  std::string refCurrency;
  bool global = false;  // deductions for the whole portfolio rather than per stock
  double globalBefore = 0;
  double globalAfter = 0;
  double taxPct = 0;
  // The holdings sold out, in their quote currency, kept so that new rates can value them again.
  struct Closed {
    std::string nativeCurrency;
    double realized = 0;
  };
  std::vector<Closed> closed;

  [[nodiscard]] double value() const;
  [[nodiscard]] double cost() const;
  [[nodiscard]] double openGain() const;
  [[nodiscard]] double realized() const;
  [[nodiscard]] double gain() const;
  // Taken from an open gain only, never from a loss.
  [[nodiscard]] double tax() const;
  [[nodiscard]] double openGainAfterTax() const;
  [[nodiscard]] double deductions() const;
  [[nodiscard]] double effectiveValue() const;
  [[nodiscard]] double day() const;
  [[nodiscard]] double dayPct() const;
  // The holdings' quote currencies, in holding order.
  [[nodiscard]] std::vector<std::string> currencies() const;
};

// The figures of one portfolio. Incremental over the state's trade groups: each (portfolio, ticker)
// group is walked once and its walk kept with the state until a trade of that group changes (added,
// replaced, amended, voided, hidden), so after one new trade only its group is walked again and a
// new set of quotes walks nothing. The result is the same as walking everything afresh.
PortfolioFigures computePortfolio(const AccountState& state, std::string_view portfolioId, const FxRate& fx,
                                  const Quotes& quotes, std::string_view refCurrency);

// Values figures already computed for `portfolioId` of `state` at new quotes and rates, without
// touching the trades: prices, rates, per-stock and whole-portfolio pools, tax, the realised gains of
// sold-out holdings and the order of the holdings; the same as computing them again. The state must
// be unchanged since the figures were computed; after a change of trades call computePortfolio.
void revalue(PortfolioFigures& figures, const AccountState& state, std::string_view portfolioId,
             const FxRate& fx, const Quotes& quotes);

// The portfolio's deduction record for `ticker` (none: the whole portfolio) and pool, or null.
const Deduction* pool(const AccountState& state, std::string_view portfolioId,
                      std::optional<std::string_view> ticker, std::string_view poolName);

// The market index to compare the portfolio with: by the currency that weighs most.
std::string referenceIndex(const PortfolioFigures& figures);
std::string referenceIndexName(std::string_view symbol);

}  // namespace vantory
