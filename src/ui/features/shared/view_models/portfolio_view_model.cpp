/*
 * Keeps the selected portfolio's figures, quotes and exchange rates for the views. Record changes
 * trigger a full recompute and a refresh. A coarse timer asks for a refresh every period. refresh
 * joins overlapping requests: each call gets a numbered ticket, and a single loop calls fetchOnce
 * until the latest ticket is covered. fetchOnce gathers symbols and currencies, caches new quotes
 * and rates, then chooses recompute when a rate was asked for or revalue when only prices moved.
 * Write methods append records through the repository, which in turn fires the record-change path;
 * dispose stops the timer and those signals.
 */
#include "ui/features/shared/view_models/portfolio_view_model.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <utility>

#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "data/services/market_data.h"
#include "data/storage/clock.h"
#include "domain/ids.h"
#include "domain/ledger_math.h"
#include "domain/record_builders.h"

namespace vantory {
namespace {

// The same preference is read by recompute and compared by revalue, which treats a different
// stored value as a change made elsewhere.
const std::string kSelectedPref = "selected_portfolio";

// Direction matters: from "USD" to "SEK" gives the key "USD>SEK", which is a different entry from
// "SEK>USD".
std::string rateKey(std::string_view from, std::string_view to) {
  std::string key(from);
  key += '>';
  key += to;
  return key;
}

}  // namespace

PortfolioViewModel::PortfolioViewModel(MarketData* market, PrefsRepository& prefs, RecordRepository& records,
                                       const Clock& clock, QObject* parent,
                                       std::chrono::milliseconds refreshPeriod)
    : QObject(parent), market_(market), prefs_(prefs), records_(records), clock_(clock) {
  connect(&records_, &RecordRepository::changed, this, &PortfolioViewModel::onRecordsChanged);
  timer_.setInterval(refreshPeriod);
  // A missed minute on a busy loop matters less than waking the machine often.
  timer_.setTimerType(Qt::CoarseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { static_cast<void>(refresh()); });
  // Computes the first figures and asks for prices before the timer's first tick.
  onRecordsChanged();
  timer_.start();
}

// Every waiter is released whatever its ticket, so no coroutine awaiting refresh is left
// suspended.
PortfolioViewModel::~PortfolioViewModel() {
  dispose();
  releaseWaiters(UINT64_MAX);
}

// Works on a moved-out list and puts back only tickets above covered. With covered 5 and tickets 4
// and 6, ticket 4 is finished and ticket 6 stays waiting.
void PortfolioViewModel::releaseWaiters(std::uint64_t covered) {
  auto waiting = std::move(waiters_);
  waiters_.clear();
  for (auto& [ticket, promise] : waiting) {
    if (ticket <= covered) {
      promise->finish();
    } else {
      waiters_.emplace_back(ticket, std::move(promise));
    }
  }
}

// Can be called more than once. After it, record changes no longer reach this object, and refresh
// returns at once.
void PortfolioViewModel::dispose() {
  if (disposed_) return;
  disposed_ = true;
  timer_.stop();
  disconnect(&records_, nullptr, this, nullptr);
}

// ---- Read side ----

const AccountState& PortfolioViewModel::state() const {
  return records_.state();
}

// Falls back to "SEK" when the setting is missing, is not a string, or is empty.
std::string PortfolioViewModel::refCurrency() const {
  const auto* value = state().settings().find("reference_currency");
  if (value != nullptr && std::holds_alternative<std::string>(*value)) {
    const auto& code = std::get<std::string>(*value);
    if (!code.empty()) return code;
  }
  return "SEK";
}

// A pair not yet fetched counts as a rate of 1, so amounts pass through unconverted until the rate
// arrives.
double PortfolioViewModel::fx(std::string_view from, std::string_view to) const {
  if (from == to) return 1;
  const auto it = rates_.find(rateKey(from, to));
  return it == rates_.end() ? 1.0 : it->second;
}

std::optional<Quote> PortfolioViewModel::quote(const std::string& ticker) const {
  const auto it = quotes_.find(ticker);
  if (it == quotes_.end()) return std::nullopt;
  return it->second;
}

std::optional<Holding> PortfolioViewModel::holding(const std::string& ticker) const {
  if (!figures_) return std::nullopt;
  for (const Holding& h : figures_->holdings) {
    if (h.ticker == ticker) return h;
  }
  return std::nullopt;
}

bool PortfolioViewModel::isLiveTradeOfSelected(const Trade& trade) const {
  return selectedId_ && !trade.voided && !trade.hidden && trade.portfolioId == *selectedId_;
}

std::set<std::string> PortfolioViewModel::tickers() const {
  std::set<std::string> out;
  if (!selectedId_) return out;
  for (const auto& entry : state().trades()) {
    if (isLiveTradeOfSelected(entry.value)) out.emplace(entry.value.ticker);
  }
  return out;
}

std::vector<TradeRow> PortfolioViewModel::tradeRowsFor(const std::string& ticker) const {
  if (!selectedId_) return {};
  std::vector<TradeEntry> entries;
  for (const auto& entry : state().trades()) {
    if (entry.value.ticker == ticker && isLiveTradeOfSelected(entry.value)) {
      entries.push_back(TradeEntry{entry.key(), &entry.value});
    }
  }
  if (entries.empty()) return {};
  const auto ordered = orderedTrades(std::move(entries));
  return tradeRows(ordered);
}

// Takes the first trade with this ticker in any portfolio, voided or hidden included. Only when
// there is none does it use the quote's currency.
std::optional<std::string> PortfolioViewModel::currencyOf(const std::string& ticker) const {
  for (const auto& entry : state().trades()) {
    if (entry.value.ticker == ticker) return std::string(entry.value.nativeCurrency);
  }
  if (const auto q = quote(ticker); q && !q->currency.empty()) return q->currency;
  return std::nullopt;
}

std::vector<std::string> PortfolioViewModel::favourites() const {
  std::vector<std::string> out;
  for (const auto& entry : state().tracked()) {
    if (entry.value.pinned) out.push_back(entry.key());
  }
  return out;
}

std::string PortfolioViewModel::marketIndex() const {
  if (figures_) return referenceIndex(*figures_);
  return referenceIndex(PortfolioFigures{});
}

std::optional<Quote> PortfolioViewModel::marketQuote() const {
  return quote(marketIndex());
}

std::optional<std::string> PortfolioViewModel::selectedName() const {
  if (!selectedId_) return std::nullopt;
  for (const auto& p : portfolios_) {
    if (p.id == *selectedId_) return p.name;
  }
  return std::nullopt;
}

// Returns the oldest fetch time that is more than kStaleSecs old, among holdings that have a
// quote. Holdings without a quote are ignored, and the result is null when nothing is stale.
std::optional<QDateTime> PortfolioViewModel::staleSince(const QDateTime& now) const {
  if (!figures_) return std::nullopt;
  std::optional<QDateTime> earliest;
  for (const Holding& h : figures_->holdings) {
    const auto it = quotes_.find(h.ticker);
    if (it == quotes_.end()) continue;
    const QDateTime& at = it->second.fetchedAt;
    if (at.msecsTo(now) <= kStaleSecs * 1000) continue;
    if (!earliest || at < *earliest) earliest = at;
  }
  return earliest;
}

bool PortfolioViewModel::globalDeductions() const {
  if (!selectedId_) return false;
  const Portfolio* p = state().portfolios().find(*selectedId_);
  return p != nullptr && p->deductionMode == "global";
}

// Returns zeros when no portfolio is selected or no such deduction exists; a missing part of a
// deduction counts as zero.
PoolAmounts PortfolioViewModel::pool(const std::optional<std::string>& ticker,
                                     const std::string& poolName) const {
  if (!selectedId_) return {};
  std::optional<std::string_view> t;
  if (ticker) t = *ticker;
  const Deduction* d = vantory::pool(state(), *selectedId_, t, poolName);
  if (d == nullptr) return {};
  return PoolAmounts{d->fixed.value_or(0), d->pct.value_or(0)};
}

double PortfolioViewModel::taxPct() const {
  return pool(std::nullopt, "tax").pct;
}

std::optional<Instrument> PortfolioViewModel::instrument(const std::string& ticker) const {
  if (market_ == nullptr) return std::nullopt;
  return market_->instrument(ticker);
}

std::string PortfolioViewModel::displayName(const std::string& ticker) const {
  if (const auto i = instrument(ticker); i && !i->name.empty()) return i->name;
  return displaySymbol(ticker);
}

std::string PortfolioViewModel::displaySymbol(const std::string& ticker) const {
  if (const auto i = instrument(ticker); i && !i->symbol.empty()) return i->symbol;
  return vantory::displaySymbol(ticker);
}

// ---- Write side ----

QCoro::Task<void> PortfolioViewModel::select(std::string id) {
  // recompute reads the selection back from this preference, so it must be stored first.
  prefs_.set(kSelectedPref, id);
  recompute();
  // The newly selected portfolio's prices at once, not at the next tick: until they arrive its
  // holdings are valued at cost. Not awaited, so that selecting never waits for the network.
  if (!disposed_) static_cast<void>(refresh());
  co_return;
}

QCoro::Task<std::string> PortfolioViewModel::createPortfolio(std::string name) {
  // The id is derived from the clock's current instant.
  std::string id = newId(clock_.instant());
  records_.append(portfolioCreate(id, name));
  co_return id;
}

Rec PortfolioViewModel::renamePortfolio(const std::string& id, const std::string& name) {
  return records_.append(portfolioRename(id, name));
}

Rec PortfolioViewModel::deletePortfolio(const std::string& id) {
  return records_.append(portfolioDelete(id));
}

// Returns the current selection, or creates a portfolio named "Main" and selects it.
QCoro::Task<std::string> PortfolioViewModel::ensurePortfolio() {
  // Copied: co_return moves from an lvalue it is given, which would empty the selection.
  if (selectedId_) co_return std::string(*selectedId_);
  std::string name = "Main";
  std::string id = co_await createPortfolio(std::move(name));
  co_await select(id);
  co_return id;
}

Rec PortfolioViewModel::setGlobalDeductions(bool on) {
  // Every write that needs a portfolio throws when none is selected.
  if (!selectedId_) throw std::logic_error("no portfolio selected");
  return records_.append(portfolioSetDeductionMode(*selectedId_, on ? "global" : "per_stock"));
}

Rec PortfolioViewModel::adjustPool(const std::optional<std::string>& ticker, const std::string& poolName,
                                   double fixedChange, double pctChange) {
  if (!selectedId_) throw std::logic_error("no portfolio selected");
  // The changes are added to the current amounts and then clamped. A pct of 98 plus 5 becomes 100;
  // a fixed amount of 10 minus 20 becomes 0.
  const PoolAmounts current = pool(ticker, poolName);
  return records_.append(deductionSet({.portfolioId = *selectedId_,
                                       .pool = poolName,
                                       .ticker = ticker,
                                       .pct = std::clamp(current.pct + pctChange, 0.0, 100.0),
                                       .fixed = std::clamp(current.fixed + fixedChange, 0.0, 999999999.0)}));
}

Rec PortfolioViewModel::setTaxPct(double pct) {
  if (!selectedId_) throw std::logic_error("no portfolio selected");
  return records_.append(
      deductionSet({.portfolioId = *selectedId_, .pool = "tax", .pct = std::clamp(pct, 0.0, 100.0)}));
}

// Returns how many of the given tickers had live trades in the source portfolio and were moved. It
// returns 0 when nothing is selected or the target is the source.
QCoro::Task<int> PortfolioViewModel::moveHoldings(std::vector<std::string> tickers, std::string targetId) {
  if (!selectedId_ || *selectedId_ == targetId) co_return 0;
  const std::string source = *selectedId_;
  // One recompute after the whole move instead of one per appended record.
  disconnect(&records_, &RecordRepository::changed, this, &PortfolioViewModel::onRecordsChanged);
  int moved = 0;
  try {
    for (const std::string& ticker : tickers) {
      // Copies: appending changes the state's trade map under us.
      std::vector<std::pair<std::string, Trade>> trades;
      for (const auto& entry : state().trades()) {
        const Trade& t = entry.value;
        if (t.ticker == ticker && t.portfolioId == source && !t.voided && !t.hidden) {
          trades.emplace_back(entry.key(), t);
        }
      }
      if (trades.empty()) continue;
      std::vector<TradeEntry> entries;
      entries.reserve(trades.size());
      // The entries point into trades, which lives until the end of this pass, so ordered stays
      // valid while it is used.
      for (const auto& [id, t] : trades) entries.push_back(TradeEntry{id, &t});
      const auto ordered = orderedTrades(std::move(entries));
      for (const TradeEntry& e : ordered) {
        // The void and the copy land together or not at all: a refused copy leaves the trade where it
        // was. The copy restates the trade as its record had it (whole numbers stay whole).
        const std::string oldId(e.id);
        records_.appendAll({tradeVoid(oldId), tradeAddCopy(newId(clock_.instant()), *e.trade, targetId)});
      }
      ++moved;
    }
  } catch (...) {
    // Whether the move succeeds or throws, the signal is reconnected, unless the model is
    // disposed, and one recompute covers everything appended so far.
    if (!disposed_)
      connect(&records_, &RecordRepository::changed, this, &PortfolioViewModel::onRecordsChanged);
    onRecordsChanged();
    throw;
  }
  if (!disposed_) connect(&records_, &RecordRepository::changed, this, &PortfolioViewModel::onRecordsChanged);
  onRecordsChanged();
  co_return moved;
}

// Each call takes the next ticket. If tickets 1 to 3 are in flight and a call takes ticket 4, it
// waits; the loop then runs one more pass covering 4 and releases it.
QCoro::Task<void> PortfolioViewModel::refresh() {
  if (disposed_) co_return;
  QPointer<PortfolioViewModel> self(this);
  const std::uint64_t mine = ++refreshesAsked_;
  if (fetching_) {
    // The running fetch, or the one it starts next, covers this request. Nothing of `this` is
    // touched after the wait: the view model may be gone by then.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    waiters_.emplace_back(mine, std::move(promise));
    co_await done;
    co_return;
  }
  fetching_ = true;
  while (self && !self->disposed_ && self->refreshesDone_ < self->refreshesAsked_) {
    // The snapshot is taken before the await, so requests that arrive during this fetch keep the
    // loop going for another pass.
    const std::uint64_t covers = refreshesAsked_;
    try {
      co_await fetchOnce();
    } catch (const std::exception&) {
      // The market data absorbs its own failures; anything that still escapes leaves the caches as
      // they were until the next minute.
    }
    if (!self) co_return;
    refreshesDone_ = covers;
    releaseWaiters(covers);
    Q_EMIT refreshed();
  }
  if (!self) co_return;
  fetching_ = false;
  // Releases requests still waiting when the loop stopped early.
  releaseWaiters(UINT64_MAX);
}

// Symbols are collected in a set order with duplicates dropped: pinned favourites first, then the
// index symbols, then each of the selected portfolio's tickers by the position of its first live
// trade.
QCoro::Task<void> PortfolioViewModel::fetchOnce() {
  if (market_ == nullptr) co_return;
  QPointer<PortfolioViewModel> self(this);
  MarketData* market = market_;

  std::vector<std::string> symbols;
  std::set<std::string> seen;
  std::set<std::string> currencies;
  auto add = [&](const std::string& s) {
    if (!s.empty() && seen.insert(s).second) symbols.push_back(s);
  };
  for (const auto& t : favourites()) add(t);
  for (const char* index : kIndexSymbols) add(index);
  if (selectedId_) {
    // The first live trade of each of the portfolio's tickers, in state order. The state keeps the
    // trades of each (portfolio, ticker) group in state order: a large log's other trades are not walked.
    const AccountState& s = state();
    if (const auto portfolioKey = s.portfolioKey(*selectedId_)) {
      std::vector<std::uint32_t> firstLive;
      for (const std::uint32_t g : s.groupsOfPortfolio(*portfolioKey)) {
        for (const std::uint32_t place : s.tradeGroups()[g].trades) {
          const Trade& t = s.trades().at(place).value;
          if (t.portfolioKey != *portfolioKey || t.voided || t.hidden) continue;
          firstLive.push_back(place);
          break;
        }
      }
      // Groups come in group order; sorting by position restores state order across tickers.
      std::sort(firstLive.begin(), firstLive.end());
      for (const std::uint32_t place : firstLive) {
        const Trade& t = s.trades().at(place).value;
        add(std::string(t.ticker));
        if (!t.nativeCurrency.empty()) currencies.emplace(t.nativeCurrency);
      }
    }
  }

  // A copy is passed, because symbols is used again below for the instrument lookups.
  std::vector<std::string> asked = symbols;
  const std::map<std::string, Quote> got = co_await market->quotes(std::move(asked));
  if (!self || disposed_) co_return;
  bool pricesChanged = false;
  for (const auto& [symbol, q] : got) {
    if (!q.currency.empty()) currencies.insert(q.currency);
    const auto it = quotes_.find(symbol);
    // An identical quote is skipped, so pricesChanged is set only when something actually differs.
    if (it != quotes_.end() && it->second == q) continue;
    quotes_[symbol] = q;
    pricesChanged = true;
  }
  // A rate asked for changes how holdings are converted: that takes a full recompute.
  bool ratesChanged = false;

  const std::string ref = refCurrency();
  for (const std::string& c : currencies) {
    // Both directions are fetched for each currency, for example "USD>SEK" and "SEK>USD" when the
    // reference is SEK. Pairs already in the cache are skipped.
    const std::array<std::pair<std::string, std::string>, 2> pairs{std::pair{c, ref}, std::pair{ref, c}};
    for (const auto& [from, to] : pairs) {
      if (from == to) continue;
      const std::string key = rateKey(from, to);
      if (rates_.contains(key)) continue;
      std::string f = from;
      std::string t = to;
      const std::optional<double> rate = co_await market->fx(std::move(f), std::move(t));
      if (!self || disposed_) co_return;
      // Only positive rates are kept; any rate asked for still marks ratesChanged.
      if (rate && *rate > 0) rates_[key] = *rate;
      ratesChanged = true;
    }
  }

  if (ratesChanged) {
    recompute();
  } else if (pricesChanged) {
    revalue();
  }

  for (const std::string& symbol : symbols) {
    // Each symbol is looked up at most once in this object's lifetime, and not at all if its
    // instrument is already known.
    if (requested_.contains(symbol) || market->instrument(symbol)) continue;
    requested_.insert(symbol);
    // Descriptions arrive on their own time; the fetch does not wait for them.
    [](QPointer<PortfolioViewModel> vm, MarketData* m, std::string s) -> QCoro::Task<void> {
      std::optional<Instrument> found;
      try {
        found = co_await m->lookup(std::move(s));
      } catch (const std::exception&) {
        co_return;
      }
      if (found && vm && !vm->disposed_) Q_EMIT vm->changed();
    }(self, market, symbol);
  }
}

// ---- Recompute ----

void PortfolioViewModel::onRecordsChanged() {
  if (disposed_) return;
  recompute();
  static_cast<void>(refresh());
}

// Keeps only the price and previous close of each cached quote.
Quotes PortfolioViewModel::quotePrices() const {
  Quotes out;
  out.reserve(quotes_.size());
  for (const auto& [symbol, q] : quotes_) out[symbol] = QuotePrice{q.price, q.previousClose};
  return out;
}

// The stored selection is used only if that portfolio is still live; otherwise the first live
// portfolio is chosen, without rewriting the preference. No live portfolio clears the figures.
void PortfolioViewModel::recompute() {
  ++walks_;
  const AccountState& s = state();
  portfolios_ = livePortfolios(s);
  selectedId_.reset();
  const auto stored = prefs_.get(kSelectedPref);
  if (stored) {
    for (const auto& p : portfolios_) {
      if (p.id == *stored) selectedId_ = p.id;
    }
  }
  if (!selectedId_ && !portfolios_.empty()) selectedId_ = portfolios_.front().id;
  if (selectedId_) {
    const FxRate rate = [this](std::string_view from, std::string_view to) { return fx(from, to); };
    figures_ = computePortfolio(s, *selectedId_, rate, quotePrices(), refCurrency());
  } else {
    figures_.reset();
  }
  if (!disposed_) Q_EMIT changed();
}

void PortfolioViewModel::revalue() {
  // The selection is a preference another view model may have changed; then start afresh.
  const auto stored = prefs_.get(kSelectedPref);
  // Falls back to a full recompute when there are no figures yet, nothing is selected, or the
  // stored selection differs from the one these figures were built for.
  if (!figures_ || !selectedId_ || (stored && *stored != *selectedId_)) {
    recompute();
    return;
  }
  const FxRate rate = [this](std::string_view from, std::string_view to) { return fx(from, to); };
  vantory::revalue(*figures_, state(), *selectedId_, rate, quotePrices());
  if (!disposed_) Q_EMIT changed();
}

}  // namespace vantory
