/*
 * Backs the stock window for one ticker: it fetches the quote, price series, news and company
 * report from the market data, copies the ticker's holding and trade rows from the portfolio view
 * model on each of its changes, and writes the track and pin records. `load()` runs in a fixed
 * order: cached quote, description, fresh quote, then series, news and report at once. After every
 * await a coroutine checks its QPointer and `disposed_`, so a deleted or disposed model drops late
 * answers. `notify()` is the only place `changed` is emitted, and it stays silent after
 * `dispose()`.
 */
#include "ui/features/stock/view_models/stock_view_model.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimeZone>
#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

#include "data/logging.h"
#include "data/repositories/record_repository.h"
#include "data/storage/clock.h"
#include "l10n/language.h"
#include "ui/core/format.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {
namespace {

// Millisecond precision in UTC; `duration_cast` truncates any finer part of the instant.
QDateTime stockTradeTime(const Instant& instant) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch());
  return QDateTime::fromMSecsSinceEpoch(ms.count(), QTimeZone::utc());
}

// The prefix and the exception text are joined into one debug line in the market logging category.
void logStockFailure(const char* what, const std::exception& e) {
  qCDebug(lcMarket).noquote() << QString::fromLatin1(what) + QString::fromUtf8(e.what());
}

}  // namespace

QString priceRangeLabel(PriceRange range) {
  switch (range) {
    case PriceRange::d1:
      return StockViewModel::tr("1D");
    case PriceRange::w1:
      return StockViewModel::tr("1W");
    case PriceRange::m1:
      return StockViewModel::tr("1M");
    case PriceRange::m3:
      return StockViewModel::tr("3M");
    case PriceRange::y1:
      return StockViewModel::tr("1Y");
    case PriceRange::y5:
      return StockViewModel::tr("5Y");
    case PriceRange::max:
      return StockViewModel::tr("Max");
  }
  // Reached only for a value outside the enum, which gets an empty label.
  return {};
}

int priceRangeDays(PriceRange range) {
  switch (range) {
    case PriceRange::d1:
      return 1;
    case PriceRange::w1:
      return 7;
    case PriceRange::m1:
      // Each count is an upper bound of its range; `priceRangeSkeleton` relies on 91 being the
      // largest count that still means days.
      return 31;
    case PriceRange::m3:
      return 91;
    case PriceRange::y1:
      return 366;
    case PriceRange::y5:
      return 5 * 366;
    case PriceRange::max:
      return 100 * 366;
  }
  // An unknown range counts as one day, so it gets time-of-day labels and no trade markers.
  return 1;
}

QString priceRangeSkeleton(PriceRange range) {
  const int days = priceRangeDays(range);
  // For example, d1 gives hours and minutes, w1 through m3 give month and day, and y1, y5 and max
  // give month and year.
  if (days <= 1) return QStringLiteral("Hm");
  if (days <= 91) return QStringLiteral("MMMd");
  return QStringLiteral("MMMyy");
}

QString chartDateText(const QDateTime& at, PriceRange range) {
  // Converts to local time first; the series points and markers are kept in UTC.
  return formatSkeleton(at.toLocalTime(), priceRangeSkeleton(range), Language::currentName());
}

std::vector<PlacedMarker> placeMarkers(const Series& series, const std::vector<ChartMarker>& markers,
                                       PriceRange range) {
  std::vector<PlacedMarker> out;
  const auto& points = series.points;
  // With one day or less, or fewer than 2 points, there is no time span to place trades on, so the
  // result is empty.
  if (points.size() < 2 || priceRangeDays(range) <= 1) return out;
  const qint64 first = points.front().at.toMSecsSinceEpoch();
  const qint64 last = points.back().at.toMSecsSinceEpoch();
  const qint64 span = last - first;
  const int lastIndex = static_cast<int>(points.size()) - 1;
  for (const ChartMarker& m : markers) {
    const qint64 at = m.at.toMSecsSinceEpoch();
    // Trades outside the first-to-last time span of the series are dropped.
    if (at < first || at > last) continue;
    // For example, points spanning 0 to 1000 ms over 11 points give `lastIndex` 10. A trade at 250
    // ms has share 0.25 and index `lround(2.5)` = 3, because rounding goes half away from zero. A
    // zero span puts every trade on index 0.
    const double share = span > 0 ? static_cast<double>(at - first) / static_cast<double>(span) : 0.0;
    out.push_back({static_cast<int>(std::lround(share * lastIndex)), m.buy});
  }
  return out;
}

StockViewModel::StockViewModel(std::string ticker, RecordRepository& records, PortfolioViewModel& portfolio,
                               MarketData& market, const Clock& clock, QObject* parent)
    : QObject(parent),
      ticker_(std::move(ticker)),
      records_(records),
      portfolio_(portfolio),
      market_(market),
      clock_(clock) {
  // Filled here so that reads before the first portfolio change already show the position.
  holding_ = portfolio_.holding(ticker_);
  trades_ = portfolio_.tradeRowsFor(ticker_);
  connect(&portfolio_, &PortfolioViewModel::changed, this, &StockViewModel::onPortfolioChanged);
}

StockViewModel::~StockViewModel() {
  // Disposing here drops the portfolio connection before the members go away.
  dispose();
}

void StockViewModel::dispose() {
  if (disposed_) return;
  disposed_ = true;
  // Removes every connection from the portfolio to this object, so `onPortfolioChanged` no longer
  // runs.
  disconnect(&portfolio_, nullptr, this, nullptr);
}

void StockViewModel::notify() {
  if (!disposed_) Q_EMIT changed();
}

void StockViewModel::onPortfolioChanged() {
  // Rows are worked out once per change here, not on every read of the view.
  holding_ = portfolio_.holding(ticker_);
  trades_ = portfolio_.tradeRowsFor(ticker_);
  notify();
}

// ---- Derived ----

std::optional<Instrument> StockViewModel::instrument() const {
  // Asked anew on each call, so a description that arrives through `lookup` during `load` shows
  // without extra state.
  return market_.instrument(ticker_);
}

std::optional<Instrument> StockViewModel::shownInstrument() const {
  if (auto found = instrument()) return found;
  if (!quote_) return std::nullopt;
  // Built only when the market data has no description. The exchange stays empty and the kind is
  // assumed to be a stock.
  Instrument stand;
  stand.ticker = ticker_;
  stand.symbol = displaySymbol(ticker_);
  stand.name = stand.symbol;
  stand.kind = AssetKind::stock;
  stand.currency = quote_->currency;
  return stand;
}

MarketStatus StockViewModel::status() const {
  const auto found = instrument();
  // Without a description an empty exchange name goes to the market data.
  return market_.status(found ? found->exchange : std::string(), clock_.now());
}

std::vector<ChartMarker> StockViewModel::markers() const {
  std::vector<ChartMarker> out;
  out.reserve(trades_.size());
  // A positive share count marks a buy; zero or a negative count marks a sale.
  for (const TradeRow& row : trades_) out.push_back({stockTradeTime(row.tradeTime), row.shares > 0});
  return out;
}

std::string StockViewModel::refCurrency() const {
  return portfolio_.refCurrency();
}

bool StockViewModel::tracked() const {
  return records_.state().tracked().find(ticker_) != nullptr;
}

bool StockViewModel::pinned() const {
  const TrackedTicker* entry = records_.state().tracked().find(ticker_);
  return entry != nullptr && entry->pinned;
}

std::string StockViewModel::symbol() const {
  return MarketNames(market_).symbolFor(ticker_);
}

bool StockViewModel::stale() const {
  // False when there is no quote yet.
  return quote_ && isStale(*quote_, clock_.now());
}

std::optional<std::pair<double, double>> StockViewModel::rangeChange() const {
  if (!series_ || series_->points.size() < 2) return std::nullopt;
  const double first = series_->points.front().close;
  const double change = series_->points.back().close - first;
  // For example, a first close of 50 and a last close of 55 give (5, 10).
  return std::make_pair(change, first != 0 ? change / first * 100 : 0.0);
}

// ---- Loading ----

QCoro::Task<void> StockViewModel::load() {
  // After each co_await this object may have been deleted, which the QPointer shows as null.
  QPointer<StockViewModel> self(this);
  // 1. What the caches hold shows before the network answers.
  if (auto cached = market_.lastQuote(ticker_); cached && instrument()) {
    quote_ = std::move(cached);
    loaded_ = true;
    notify();
  }
  // 2. An unknown ticker is described first, so that name, exchange and currency are known.
  if (!instrument()) {
    try {
      // A failed lookup is only logged; the quote is still fetched.
      co_await market_.lookup(ticker_);
    } catch (const std::exception& e) {
      logStockFailure("Lookup failed: ", e);
    }
    if (!self || disposed_) co_return;
  }
  // 3. The full quote; without one the cached quote stays.
  std::optional<Quote> fresh;
  try {
    fresh = co_await market_.quote(ticker_);
  } catch (const std::exception& e) {
    logStockFailure("Quote failed: ", e);
  }
  if (!self || disposed_) co_return;
  if (fresh) {
    quote_ = std::move(fresh);
  } else if (!quote_) {
    quote_ = market_.lastQuote(ticker_);
  }
  // Set even when no quote was found at all, which makes `unavailable()` true.
  loaded_ = true;
  notify();
  // 4. The rest together; each part shows as it arrives.
  QCoro::Task<void> series = loadSeries(range_);
  QCoro::Task<void> news = loadNews();
  QCoro::Task<void> report = loadReport();
  co_await std::move(series);
  co_await std::move(news);
  co_await std::move(report);
}

QCoro::Task<void> StockViewModel::setRange(PriceRange range) {
  // The highlight changes before loading, while `seriesRange_` keeps naming the range of the
  // series still shown.
  range_ = range;
  notify();
  co_await loadSeries(range);
}

QCoro::Task<void> StockViewModel::loadSeries(PriceRange range) {
  QPointer<StockViewModel> self(this);
  // For example, an m1 request gets 3 and a later y1 request gets 4. When the m1 answer arrives, 3
  // ≠ 4, so it is dropped.
  const std::uint64_t mine = ++seriesAsked_;
  Series got;
  try {
    got = co_await market_.series(ticker_, range);
  } catch (const std::exception& e) {
    logStockFailure("Price history failed: ", e);
  }
  // An answer overtaken by a newer request is dropped.
  if (!self || disposed_ || mine != seriesAsked_) co_return;
  // A thrown failure also leaves `got` empty, so it is handled like an empty answer.
  if (got.empty()) {
    // The market data gives an empty series when it has nothing, not even a stale copy: the last
    // series stays and the view says the new one could not be loaded.
    seriesFailed_ = true;
  } else {
    series_ = std::move(got);
    seriesRange_ = range;
    seriesFailed_ = false;
  }
  notify();
}

QCoro::Task<void> StockViewModel::loadNews() {
  QPointer<StockViewModel> self(this);
  std::vector<Headline> got;
  // A local list: GCC 12 miscompiles a braced list inside a co_await.
  std::vector<std::string> symbols{ticker_};
  try {
    got = co_await market_.news(std::move(symbols));
  } catch (const std::exception& e) {
    logStockFailure("News failed: ", e);
  }
  // A failure or an empty answer keeps the news shown before.
  if (!self || disposed_ || got.empty()) co_return;
  news_ = std::move(got);
  notify();
}

QCoro::Task<void> StockViewModel::loadReport() {
  QPointer<StockViewModel> self(this);
  std::optional<CompanyReport> got;
  try {
    got = co_await market_.report(ticker_);
  } catch (const std::exception& e) {
    logStockFailure("Company report failed: ", e);
  }
  // Without a report the previous one, if any, stays.
  if (!self || disposed_ || !got) co_return;
  report_ = std::move(got);
  notify();
}

// ---- Records ----

std::optional<RecordDraft> StockViewModel::trackDraft() const {
  // None when the ticker is already tracked or has no description.
  if (tracked()) return std::nullopt;
  const auto found = instrument();
  if (!found) return std::nullopt;
  TickerTrack payload{.ticker = ticker_, .currency = found->currency};
  // A description without a currency takes the quote's, else the reference default (a track needs one).
  if (payload.currency.empty() && quote_) payload.currency = quote_->currency;
  // The final fallback, so the track always carries a currency.
  if (payload.currency.empty()) payload.currency = "SEK";
  payload.name = found->name;
  payload.exchange = found->exchange;
  return tickerTrack(payload);
}

void StockViewModel::addToWatchlist() {
  // If `append` throws RecordRejected, the throw skips `notify`.
  if (auto draft = trackDraft()) records_.append(*draft);
  notify();
}

void StockViewModel::toggleStar() {
  // Read before any draft is made; an untracked ticker counts as unpinned, so the star is set.
  const bool pin = !pinned();
  std::vector<RecordDraft> drafts;
  if (auto draft = trackDraft()) drafts.push_back(std::move(*draft));
  // A star needs a tracked entry to sit on; without a description there is none to make.
  if (drafts.empty() && !tracked()) return;
  drafts.push_back(tickerPin(ticker_, pin));
  // Tracked and starred in one transaction: both or, when the store refuses, neither.
  records_.appendAll(drafts);
  notify();
}

}  // namespace vantory
