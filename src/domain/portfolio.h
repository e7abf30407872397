#pragma once

// The figures of one portfolio: each open holding valued at the latest quote in its own currency and
// converted once into the reference currency, and the portfolio's totals, deductions and tax.

#include <functional>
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
  std::vector<TradeRow> rows;
  std::optional<double> price;
  std::optional<double> previousClose;
  double fx = 1;      // nativeCurrency → reference currency
  double before = 0;  // per-stock deduction pools, 0 in whole-portfolio mode
  double after = 0;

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

PortfolioFigures computePortfolio(const AccountState& state, std::string_view portfolioId, const FxRate& fx,
                                  const Quotes& quotes, std::string_view refCurrency);

// The portfolio's deduction record for `ticker` (none: the whole portfolio) and pool, or null.
const Deduction* pool(const AccountState& state, std::string_view portfolioId,
                      std::optional<std::string_view> ticker, std::string_view poolName);

// The market index to compare the portfolio with: by the currency that weighs most.
std::string referenceIndex(const PortfolioFigures& figures);
std::string referenceIndexName(std::string_view symbol);

}  // namespace vantory
