/*
 * Memoizes one-week percent price changes per symbol as futures. pct creates a started promise on
 * the first request for a symbol, stores its future and launches compute; every caller awaits that
 * future. compute fulfils the promise, and a failure erases the entry so a later call retries.
 */
#include "data/services/week_change.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QPromise>

#include "data/logging.h"

namespace vantory {

QCoro::Task<std::optional<double>> WeekChange::pct(std::string symbol) {
  auto it = memo_.find(symbol);
  if (it == memo_.end()) {
    QPromise<std::optional<double>> promise;
    promise.start();
    it = memo_.emplace(symbol, promise.future()).first;
    compute(symbol, std::move(promise));
  }
  // This is a copy, so the awaiter keeps its future even after compute erases the map entry.
  const QFuture<std::optional<double>> future = it->second;
  co_return co_await future;
}

QCoro::Task<void> WeekChange::compute(std::string symbol, QPromise<std::optional<double>> promise) {
  std::optional<double> result;
  try {
    const Series s = co_await market_.series(symbol, PriceRange::w1);
    if (s.points.size() >= 2 && s.points.front().close != 0) {
      // For example, closes of 100 and then 105 give (1.05 − 1) × 100 = 5.
      result = (s.points.back().close / s.points.front().close - 1) * 100;
    }
  } catch (const std::exception& e) {
    // Forgotten, so that the next call tries again.
    memo_.erase(symbol);
    qCDebug(lcMarket).noquote() << QString(QStringLiteral("Week change failed: ") %
                                           QString::fromUtf8(e.what()));
  }
  promise.addResult(result);
  promise.finish();
}

}  // namespace vantory
