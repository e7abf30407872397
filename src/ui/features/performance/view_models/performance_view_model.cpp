#include "ui/features/performance/view_models/performance_view_model.h"

#include <QDebug>
#include <algorithm>
#include <exception>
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

// Zone changes fall on whole quarter hours, so one look-up per quarter hour is exact.
constexpr std::int64_t kOffsetBucketMicros = 15LL * 60 * 1'000'000;

std::int64_t perfLocalOffsetAt(Instant at) {
  const qint64 ms = at.time_since_epoch().count() / 1000;
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc();
}

YearMonth perfPreviousMonth(YearMonth m) {
  if (m.month == 1) return {m.year - 1, 12};
  return {m.year, m.month - 1};
}

}  // namespace

PriceRange priceRangeFor(PerfRange range) {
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
  if (portfolio_) disconnect(portfolio_, nullptr, this, nullptr);
}

void PerformanceViewModel::onPortfolioChanged() {
  if (disposed_) return;
  recompute();
  static_cast<void>(reload());
}

// ---- Figures ----

void PerformanceViewModel::recompute() {
  trades_.clear();
  rates_.clear();
  months_.clear();
  wins_ = {};
  empty_ = true;
  if (!portfolio_) return;
  const PortfolioViewModel& pvm = *portfolio_;
  thisMonth_ = localMonth(pvm.clock().instant(), perfLocalOffsetAt);

  // One pass over the state: the selected portfolio's live trades grouped by ticker in state order,
  // and the currency of every ticker as the portfolio view model names it (its first trade anywhere).
  const auto& selected = pvm.selectedId();
  OrderedMap<std::vector<TradeEntry>> entries;
  std::unordered_map<std::string, std::string> currencies;
  for (const auto& entry : pvm.state().trades()) {
    const Trade& t = entry.value;
    currencies.try_emplace(t.ticker, t.nativeCurrency);
    if (!selected || t.voided || t.hidden || t.portfolioId != *selected) continue;
    entries[t.ticker].push_back(TradeEntry{entry.key(), &t});
  }
  const std::string ref = pvm.refCurrency();
  trades_.reserve(entries.size());
  for (auto& e : entries) {
    const auto ordered = orderedTrades(std::move(e.value));
    std::vector<TradeRow> rows = tradeRows(ordered);
    if (!rows.empty()) empty_ = false;
    trades_.insertOrAssign(e.key(), std::move(rows));
    const auto currency = currencies.find(e.key());
    const std::string from = currency != currencies.end() ? currency->second : ref;
    rates_[e.key()] = pvm.fx(from, ref);
  }

  // Local months of the sales: the offset is asked once per quarter hour of trade times.
  std::unordered_map<std::int64_t, std::int64_t> offsets;
  const UtcOffset offset = [&offsets](Instant at) {
    const std::int64_t micros = at.time_since_epoch().count();
    const std::int64_t bucket =
        micros >= 0 ? micros / kOffsetBucketMicros : (micros + 1) / kOffsetBucketMicros - 1;
    const auto it = offsets.find(bucket);
    if (it != offsets.end()) return it->second;
    const std::int64_t found = perfLocalOffsetAt(at);
    offsets.emplace(bucket, found);
    return found;
  };
  const ToRef rate = [this](const std::string& ticker) { return toRef(ticker); };
  months_ = realizedByMonth(rate, trades_, offset);
  wins_ = winRate(trades_);
}

const std::optional<PortfolioFigures>& PerformanceViewModel::figures() const {
  static const std::optional<PortfolioFigures> none;
  return portfolio_ ? portfolio_->figures() : none;
}

std::string PerformanceViewModel::refCurrency() const {
  return portfolio_ ? portfolio_->refCurrency() : std::string("SEK");
}

double PerformanceViewModel::toRef(const std::string& ticker) const {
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
  return cost != 0 ? f->gain() / cost * 100 : 0;
}

double PerformanceViewModel::realizedThisYear() const {
  double sum = 0;
  for (const auto& [month, gain] : months_) {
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
  for (auto it = out.rbegin(); it != out.rend(); ++it) {
    const auto found = months_.find(m);
    *it = MonthGain{m, found != months_.end() ? found->second : 0.0};
    m = perfPreviousMonth(m);
  }
  return out;
}

// ---- The value chart ----

QCoro::Task<void> PerformanceViewModel::setRange(PerfRange range) {
  range_ = range;
  return reload();
}

QCoro::Task<void> PerformanceViewModel::reload() {
  if (disposed_ || !portfolio_) co_return;
  const std::uint64_t ticket = ++generation_;
  const PerfRange range = range_;
  const QDateTime now = portfolio_->clock().now();
  std::vector<std::string> tickers;
  tickers.reserve(trades_.size());
  for (const auto& e : trades_) tickers.push_back(e.key());

  ++running_;
  loading_ = true;
  Q_EMIT changed();

  QPointer<PerformanceViewModel> self(this);
  MarketData* market = market_;
  OrderedMap<PriceHistory> histories;
  std::optional<std::string> failed;
  if (market != nullptr) {
    const PriceRange span = priceRangeFor(range);
    for (const std::string& ticker : tickers) {
      Series series;
      try {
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
    gain = vantory::periodGain(history, cashFlow(history.front().at, history.back().at, rate, trades_));
  }
  history_ = std::move(history);
  periodGain_ = gain;
  historyRange_ = range;
  failedTicker_.reset();
  Q_EMIT changed();
}

}  // namespace vantory
