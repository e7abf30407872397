/*
 * Computes the performance figures of the selected portfolio and the history behind the value
 * chart. recompute reads the portfolio view model's state into per-ticker trade rows, currency
 * rates, realised gains by local month and the win rate. It runs only when the view model's walk
 * count or the local month has changed. reload runs on every portfolio change and every range
 * change: it fetches each ticker's price history one at a time, builds the value history, trims it
 * to the range and computes the period gain. A generation counter lets only the newest reload's
 * result land, and the changed signal reports loading, failure and success alike.
 */
#include "ui/features/performance/view_models/performance_view_model.h"

#include <QDebug>
#include <QTimeZone>
#include <algorithm>
#include <exception>
#include <iterator>
#include <limits>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "data/logging.h"
#include "data/storage/clock.h"
#include "domain/fold.h"
#include "domain/ledger_math.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {
namespace {

// Six months back from now, as the chart counts them.
constexpr qint64 kSixMonthsSecs = 182LL * 86'400;

// The instant's tick count divided by 1000 gives the milliseconds Qt expects, read as UTC.
QDateTime perfDateTime(Instant at) {
  return QDateTime::fromMSecsSinceEpoch(at.time_since_epoch().count() / 1000, Qt::UTC);
}

std::int64_t perfLocalOffsetAt(Instant at) {
  // Offset of the local zone at that instant, in seconds, as the conversion to local time reports
  // it.
  return perfDateTime(at).toLocalTime().offsetFromUtc();
}

// The local clock's offsets over a span of time, read once from the zone's transitions: a look-up is
// then a binary search instead of a conversion of a date-time, which on a long ledger is most of the
// work. Where the zone cannot list its transitions, or disagrees with the local clock, every
// look-up asks the local clock.
class LocalOffsets {
 public:
  LocalOffsets(Instant from, Instant to) {
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // A day of margin at each end keeps the first and last trades inside the listed span.
    const QDateTime start = perfDateTime(from).addDays(-1);
    const QDateTime end = perfDateTime(to).addDays(1);
    // The zone is used only where its offsets at both ends match what the local clock gives.
    // Otherwise listed_ stays false and every call falls back to a conversion.
    if (!zone.isValid() || zone.offsetFromUtc(start) != perfLocalOffsetAt(Clock::toInstant(start)) ||
        zone.offsetFromUtc(end) != perfLocalOffsetAt(Clock::toInstant(end))) {
      return;
    }
    listed_ = true;
    before_ = zone.offsetFromUtc(start);
    // Each transition records the UTC instant from which its offset applies.
    for (const QTimeZone::OffsetData& t : zone.transitions(start, end)) {
      changes_.emplace_back(Clock::toInstant(t.atUtc), t.offsetFromUtc);
    }
  }

  std::int64_t operator()(Instant at) const {
    if (!listed_) return perfLocalOffsetAt(at);
    // upper_bound finds the first change strictly after at, and the change before it is the one in
    // force. With changes at t1 (+3600) and t2 (+7200), an instant between them gets +3600, an
    // instant exactly at t1 also gets +3600, and one before t1 gets before_.
    const auto it =
        std::upper_bound(changes_.begin(), changes_.end(), at,
                         [](Instant t, const std::pair<Instant, std::int64_t>& c) { return t < c.first; });
    return it == changes_.begin() ? before_ : std::prev(it)->second;
  }

 private:
  bool listed_ = false;
  std::int64_t before_ = 0;
  std::vector<std::pair<Instant, std::int64_t>> changes_;
};

YearMonth perfPreviousMonth(YearMonth m) {
  // January steps back to December of the previous year; any other month just decreases by one.
  if (m.month == 1) return {m.year - 1, 12};
  return {m.year, m.month - 1};
}

}  // namespace

PriceRange priceRangeFor(PerfRange range) {
  // m6 and ytd fetch a year, like y1; reload then trims their history to their own start.
  switch (range) {
    case PerfRange::m1:
      return PriceRange::m1;
    case PerfRange::all:
      return PriceRange::max;
    case PerfRange::m6:
    case PerfRange::ytd:
    case PerfRange::y1:
      break;
  }
  return PriceRange::y1;
}

PerformanceViewModel::PerformanceViewModel(PortfolioViewModel* portfolio, MarketData* market, QObject* parent)
    : QObject(parent), portfolio_(portfolio), market_(market) {
  // Without a portfolio nothing is connected, but the first run below still clears the figures,
  // and its reload ends at once.
  if (portfolio_)
    connect(portfolio_, &PortfolioViewModel::changed, this, &PerformanceViewModel::onPortfolioChanged);
  onPortfolioChanged();
}

PerformanceViewModel::~PerformanceViewModel() {
  dispose();
}

void PerformanceViewModel::dispose() {
  if (disposed_) return;
  disposed_ = true;
  // Removes every connection from the portfolio view model to this object; disposed_ makes a
  // second call do nothing.
  if (portfolio_) disconnect(portfolio_, nullptr, this, nullptr);
}

void PerformanceViewModel::onPortfolioChanged() {
  if (disposed_) return;
  // New prices alone (every minute) leave the trade rows, rates and realised months as they were.
  const bool same = portfolio_ && walked_ && *walked_ == portfolio_->walks() &&
                    localMonth(portfolio_->clock().instant(), perfLocalOffsetAt) == thisMonth_;
  if (!same) recompute();
  // Prices may have changed even when the rows have not, so the value history is always fetched
  // again; the task is not awaited.
  static_cast<void>(reload());
}

// ---- Figures ----

void PerformanceViewModel::recompute() {
  // Everything is cleared first, so without a portfolio the model reads as empty; resetting
  // walked_ makes the next change recompute.
  trades_.clear();
  rates_.clear();
  months_.clear();
  wins_ = {};
  empty_ = true;
  walked_.reset();
  if (!portfolio_) return;
  const PortfolioViewModel& pvm = *portfolio_;
  walked_ = pvm.walks();
  thisMonth_ = localMonth(pvm.clock().instant(), perfLocalOffsetAt);

  // The selected portfolio's live trades by ticker, the tickers in the state order of their first
  // live trade; and the currency of each ticker as the portfolio view model names it (its first trade
  // anywhere). Read through the state's trade groups, which hold every trade once, so that the
  // portfolio's own trades are looked at and not the whole log's.
  const AccountState& state = pvm.state();
  const auto& selected = pvm.selectedId();
  // Without a selected portfolio, or with one the state does not know, the loop below runs over an
  // empty span and no ticker is listed.
  const std::optional<std::uint32_t> key = selected ? state.portfolioKey(*selected) : std::nullopt;
  // An open holding's rows are walked already, for the figures: they are shared, not walked again.
  std::unordered_map<std::string_view, const TradeRows*> walkedRows;
  if (pvm.figures()) {
    for (const vantory::Holding& h : pvm.figures()->holdings) walkedRows.emplace(h.ticker, &h.rows);
  }
  struct Holding {
    std::uint32_t firstLive = 0;  // place of its first live trade
    const Trade* first = nullptr;
    const TradeRows* walked = nullptr;
    std::vector<TradeEntry> entries;  // its live trades, unless walked
  };
  std::vector<Holding> holdings;
  for (const std::uint32_t g : key ? state.groupsOfPortfolio(*key) : std::span<const std::uint32_t>()) {
    Holding h;
    // Trades before the first live one are skipped. If the first live trade's ticker already has
    // walked rows, the loop stops and those rows are reused; otherwise every live trade of the
    // group, the first one included, is collected.
    for (const std::uint32_t place : state.tradeGroups()[g].trades) {
      const auto& entry = state.trades().at(place);
      if (entry.value.voided || entry.value.hidden) continue;
      if (h.first == nullptr) {
        h.firstLive = place;
        h.first = &entry.value;
        const auto walked = walkedRows.find(entry.value.ticker);
        if (walked != walkedRows.end()) {
          h.walked = walked->second;
          break;
        }
      }
      h.entries.push_back(TradeEntry{entry.key(), &entry.value});
    }
    // A group without any live trade adds no ticker.
    if (h.first != nullptr) holdings.push_back(std::move(h));
  }
  // Sorting by the place of each ticker's first live trade puts the tickers in state order.
  std::sort(holdings.begin(), holdings.end(),
            [](const Holding& a, const Holding& b) { return a.firstLive < b.firstLive; });
  // Holds the smallest place of any trade of each ticker over all groups, voided and hidden trades
  // included; max marks tickers without trades. Every ticker listed above has a group with trades,
  // so its entry is set before it is read below.
  std::vector<std::uint32_t> firstOfTicker(state.tickerKeyCount(), std::numeric_limits<std::uint32_t>::max());
  for (const TradeGroup& g : state.tradeGroups()) {
    if (!g.trades.empty())
      firstOfTicker[g.tickerKey] = std::min(firstOfTicker[g.tickerKey], g.trades.front());
  }
  const std::string ref = pvm.refCurrency();
  trades_.reserve(holdings.size());
  for (Holding& h : holdings) {
    const std::string ticker(h.first->ticker);
    const std::string from(state.trades().at(firstOfTicker[h.first->tickerKey]).value.nativeCurrency);
    // Shared rows are copied; for the other tickers, the collected trades are ordered and walked
    // here.
    TradeRows rows =
        h.walked != nullptr ? *h.walked : TradeRows(tradeRows(orderedTrades(std::move(h.entries))));
    if (!rows.empty()) empty_ = false;
    trades_.insertOrAssign(ticker, std::move(rows));
    // Cached so that toRef can answer without asking the portfolio view model again.
    rates_[ticker] = pvm.fx(from, ref);
  }

  // Local months of the sales.
  std::optional<Instant> first;
  std::optional<Instant> last;
  // The front and back rows are taken as a ticker's earliest and latest trade. The span covers the
  // trades of all tickers, so one LocalOffsets serves every sale.
  for (const auto& e : trades_) {
    if (e.value.empty()) continue;
    if (!first || e.value.front().tradeTime < *first) first = e.value.front().tradeTime;
    if (!last || e.value.back().tradeTime > *last) last = e.value.back().tradeTime;
  }
  // Without any rows, both ends are the zero instant and the table covers only the days around it.
  const LocalOffsets offsets(first.value_or(Instant{}), last.value_or(Instant{}));
  // Captures offsets by reference; the wrapper is used only inside realizedByMonth below, while
  // offsets is still alive.
  const UtcOffset offset = [&offsets](Instant at) { return offsets(at); };
  const ToRef rate = [this](const std::string& ticker) { return toRef(ticker); };
  months_ = realizedByMonth(rate, trades_, offset);
  wins_ = winRate(trades_);
}

const std::optional<PortfolioFigures>& PerformanceViewModel::figures() const {
  // A static empty value gives callers a reference that stays valid when there is no portfolio.
  static const std::optional<PortfolioFigures> none;
  return portfolio_ ? portfolio_->figures() : none;
}

std::string PerformanceViewModel::refCurrency() const {
  return portfolio_ ? portfolio_->refCurrency() : std::string("SEK");
}

double PerformanceViewModel::toRef(const std::string& ticker) const {
  // Cached rates come first. Other tickers ask the portfolio view model, and an unknown currency
  // is treated as the reference one, which gives the rate from the reference currency to itself.
  // Without a portfolio the rate is 1.
  const auto it = rates_.find(ticker);
  if (it != rates_.end()) return it->second;
  if (!portfolio_) return 1.0;
  const std::string ref = portfolio_->refCurrency();
  return portfolio_->fx(portfolio_->currencyOf(ticker).value_or(ref), ref);
}

double PerformanceViewModel::totalReturnPct() const {
  const auto& f = figures();
  if (!f) return 0;
  const double cost = f->cost();
  // A cost of 0 gives 0 instead of a division by zero; a gain of 150 on a cost of 2000 gives 7.5.
  return cost != 0 ? f->gain() / cost * 100 : 0;
}

double PerformanceViewModel::realizedThisYear() const {
  double sum = 0;
  for (const auto& [month, gain] : months_) {
    // Only the year of thisMonth_ is matched, so the sum covers this year's months as counted at
    // the last recompute.
    if (month.year == thisMonth_.year) sum += gain;
  }
  return sum;
}

std::optional<Holding> PerformanceViewModel::best() const {
  const auto& f = figures();
  if (!f) return std::nullopt;
  const Holding* out = nullptr;
  for (const Holding& h : f->holdings) {
    if (!h.price) continue;
    // Holdings without a price are skipped. The strict comparison keeps the earlier holding on a
    // tie, and the result is a copy, so it outlives later figures.
    if (out == nullptr || h.returnPct() > out->returnPct()) out = &h;
  }
  if (out == nullptr) return std::nullopt;
  return *out;
}

std::optional<Holding> PerformanceViewModel::worst() const {
  const auto& f = figures();
  if (!f) return std::nullopt;
  const Holding* out = nullptr;
  for (const Holding& h : f->holdings) {
    if (!h.price) continue;
    if (out == nullptr || h.returnPct() < out->returnPct()) out = &h;
  }
  if (out == nullptr) return std::nullopt;
  return *out;
}

std::vector<MonthGain> PerformanceViewModel::lastMonths(int n) const {
  std::vector<MonthGain> out;
  if (n <= 0) return out;
  out.resize(static_cast<std::size_t>(n));
  YearMonth m = thisMonth_;
  // Filled from the back. With thisMonth_ in March and n = 3, the slots get January, February and
  // March in that order. Months without sales read 0.
  for (auto it = out.rbegin(); it != out.rend(); ++it) {
    const auto found = months_.find(m);
    *it = MonthGain{m, found != months_.end() ? found->second : 0.0};
    m = perfPreviousMonth(m);
  }
  return out;
}

// ---- The value chart ----

QCoro::Task<void> PerformanceViewModel::setRange(PerfRange range) {
  // Set before reload starts, because reload reads range_ before its first await.
  range_ = range;
  return reload();
}

QCoro::Task<void> PerformanceViewModel::reload() {
  if (disposed_ || !portfolio_) co_return;
  // Each reload takes the next number. An older reload finds a different generation_ after its
  // awaits and drops its result.
  const std::uint64_t ticket = ++generation_;
  // The range, the time and the tickers are copied before the first await, so what this reload
  // fetches is fixed when it starts.
  const PerfRange range = range_;
  const QDateTime now = portfolio_->clock().now();
  std::vector<std::string> tickers;
  tickers.reserve(trades_.size());
  for (const auto& e : trades_) tickers.push_back(e.key());

  // Counted when a reload starts and uncounted after the loop, overtaken reloads included; a
  // reload whose object was destroyed returns without touching the count.
  ++running_;
  loading_ = true;
  Q_EMIT changed();

  // self detects deletion of this model during each await; if that happens, the loop returns at
  // once.
  QPointer<PerformanceViewModel> self(this);
  MarketData* market = market_;
  OrderedMap<PriceHistory> histories;
  std::optional<std::string> failed;
  if (market != nullptr) {
    const PriceRange span = priceRangeFor(range);
    for (const std::string& ticker : tickers) {
      Series series;
      try {
        // A thrown error is only logged: series stays empty, and the check below then records the
        // ticker as failed.
        series = co_await market->series(ticker, span);
      } catch (const std::exception& e) {
        qCWarning(lcUi).noquote() << "Price history failed:" << ticker.c_str() << e.what();
      }
      if (!self) co_return;
      // An overtaken reload stops asking: its answer would be dropped anyway.
      if (disposed_ || ticket != generation_) break;
      // The service answers "nothing" when it can neither fetch nor remember a history.
      if (series.empty()) {
        failed = ticker;
        break;
      }
      PriceHistory prices;
      prices.reserve(series.points.size());
      for (const SeriesPoint& p : series.points) prices.push_back({Clock::toInstant(p.at), p.close});
      histories.insertOrAssign(ticker, std::move(prices));
    }
  }
  --running_;
  // An overtaken or disposed reload leaves loading_ and every result to the newest reload.
  if (disposed_ || ticket != generation_) co_return;
  loading_ = false;
  if (failed) {
    // The previous history and gain stay until a reload succeeds.
    failedTicker_ = std::move(failed);
    Q_EMIT changed();
    co_return;
  }

  const ToRef rate = [this](const std::string& ticker) { return toRef(ticker); };
  ValueHistory history = valueHistory(histories, rate, trades_);
  std::optional<Instant> start;
  // m1 and y1 keep the whole fetched history. m6 starts 182 × 86 400 = 15 724 800 seconds before
  // now, ytd at local midnight on 1 January of the current year, and all at the earliest first
  // trade of any ticker.
  if (range == PerfRange::m6) {
    start = Clock::toInstant(now.addSecs(-kSixMonthsSecs));
  } else if (range == PerfRange::ytd) {
    const QDate today = now.toLocalTime().date();
    start = Clock::toInstant(QDateTime(QDate(today.year(), 1, 1), QTime(0, 0), Qt::LocalTime));
  } else if (range == PerfRange::all) {
    for (const auto& e : trades_) {
      if (!e.value.empty() && (!start || e.value.front().tradeTime < *start))
        start = e.value.front().tradeTime;
    }
  }
  if (start) {
    const Instant from = *start;
    std::erase_if(history, [from](const ValuePoint& p) { return p.at < from; });
  }
  double gain = 0;
  if (!history.empty()) {
    // The gain over the trimmed history, given the cash flows between its first and last point; an
    // empty history keeps 0.
    gain = vantory::periodGain(history, cashFlow(history.front().at, history.back().at, rate, trades_));
  }
  // The history, the gain, the range and the cleared failure are applied together and announced
  // with a single changed signal.
  history_ = std::move(history);
  periodGain_ = gain;
  historyRange_ = range;
  failedTicker_.reset();
  Q_EMIT changed();
}

}  // namespace vantory
