/*
 * Resolves a row's instrument through the market data search, asking with the ISIN, then the
 * symbol, then the name, and moving on only while the answer is unknown. Each answer is judged by
 * how many results fit. The run's cache and the stored preferences are consulted first through
 * known. Resolved answers are stored through confirm, which the user's own choices also use.
 * Ambiguous and unknown answers are cached for the run only, and an unreachable service returns at
 * once without caching. resolveAll drops duplicate keys and resolves the rest one at a time so
 * that progress can be reported.
 */
#include "data/broker_import/instrument_resolver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <set>

#include "data/broker_import/broker_rows.h"
#include "data/repositories/prefs_repository.h"
#include "data/services/market_data.h"

namespace vantory::broker {

namespace {

const char* const kPrefPrefix = "broker_instrument.";

// The preference name is the prefix followed by the query's key exactly as it is.
std::string prefKey(const QString& key) {
  return kPrefPrefix + key.toStdString();
}

bool sameText(const std::string& a, const QString& b) {
  // Both sides are trimmed and compared case-insensitively, so " abc " matches "ABC".
  return QString::fromStdString(a).trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Search answers carry no currency; the exchange suffix tells it where that is certain.
Instrument withCurrency(Instrument instrument) {
  // A currency the instrument already has is kept; currencyOfTicker is asked only when it is
  // empty, and no answer leaves it empty.
  if (instrument.currency.empty()) {
    if (auto c = currencyOfTicker(instrument.ticker)) instrument.currency = *c;
  }
  return instrument;
}

ResolvedInstrument resolvedAs(Instrument instrument) {
  return {Resolution::resolved, withCurrency(std::move(instrument)), {}};
}

// One answer judged: exactly one candidate that `fits` resolves; other candidates are for the user.
template <typename Fits>
ResolvedInstrument judge(const std::vector<Instrument>& found, Fits fits) {
  std::vector<Instrument> fitting;
  for (const Instrument& i : found) {
    if (fits(i)) fitting.push_back(i);
  }
  // Example: one fitting result out of three resolves to it; two fitting results come back as
  // ambiguous candidates; no fitting result from a non-empty answer is ambiguous with every result
  // as a candidate; an empty answer is unknown.
  if (fitting.size() == 1) return resolvedAs(fitting.front());
  ResolvedInstrument out;
  out.state = found.empty() ? Resolution::unknown : Resolution::ambiguous;
  for (const Instrument& i : fitting.empty() ? found : fitting) out.candidates.push_back(withCurrency(i));
  return out;
}

}  // namespace

// A TradeRow is built only to reuse instrumentKey, so the two keys are computed by the same code.
QString InstrumentQuery::key() const {
  TradeRow row;
  row.isin = isin;
  row.symbol = symbol;
  row.name = name;
  return row.instrumentKey();
}

InstrumentQuery InstrumentQuery::of(const TradeRow& row) {
  return {row.isin, row.symbol, row.name};
}

InstrumentResolver::InstrumentResolver(MarketData& market, PrefsRepository* prefs, bool remember)
    : market_(market), prefs_(prefs), remember_(remember) {}

std::optional<ResolvedInstrument> InstrumentResolver::known(const QString& key) const {
  // The run's cache answers first whatever its state, so a cached ambiguous or unknown answer
  // stops further requests for that key in this run.
  if (const auto it = cache_.find(key); it != cache_.end()) return it->second;
  if (!prefs_) return std::nullopt;
  const auto stored = prefs_->get(prefKey(key));
  if (!stored) return std::nullopt;
  // A stored value that is not a JSON object, or that has no ticker, gives no answer, and resolve
  // then asks the service.
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(*stored)).object();
  Instrument instrument;
  instrument.ticker = o.value(QStringLiteral("ticker")).toString().toStdString();
  if (instrument.ticker.empty()) return std::nullopt;
  instrument.symbol = o.value(QStringLiteral("symbol")).toString().toStdString();
  instrument.name = o.value(QStringLiteral("name")).toString().toStdString();
  instrument.exchange = o.value(QStringLiteral("exchange")).toString().toStdString();
  instrument.currency = o.value(QStringLiteral("currency")).toString().toStdString();
  return ResolvedInstrument{Resolution::resolved, std::move(instrument), {}};
}

void InstrumentResolver::confirm(const InstrumentQuery& query, const Instrument& instrument) {
  const QString key = query.key();
  // The cache is written even when nothing is stored. The stored fields come from the cached copy,
  // whose currency withCurrency may have filled in.
  cache_[key] = resolvedAs(instrument);
  if (!prefs_ || !remember_) return;
  const Instrument& kept = *cache_[key].instrument;
  const QJsonObject o{{QStringLiteral("ticker"), QString::fromStdString(kept.ticker)},
                      {QStringLiteral("symbol"), QString::fromStdString(kept.symbol)},
                      {QStringLiteral("name"), QString::fromStdString(kept.name)},
                      {QStringLiteral("exchange"), QString::fromStdString(kept.exchange)},
                      {QStringLiteral("currency"), QString::fromStdString(kept.currency)}};
  prefs_->set(prefKey(key), QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString());
}

QCoro::Task<ResolvedInstrument> InstrumentResolver::resolve(InstrumentQuery query) {
  const QString key = query.key();
  // A known answer costs no request and is returned unchanged.
  if (auto answer = known(key)) co_return *answer;

  ResolvedInstrument result;
  // ISIN first: it names one security, though that security may trade on several exchanges.
  if (!query.isin.isEmpty()) {
    ++requests_;
    const InstrumentSearch found = co_await market_.findInstruments(query.isin.toStdString());
    // Returning here skips the cache write at the end, which is why an unreachable answer is asked
    // again later.
    if (!found.reached) co_return ResolvedInstrument{Resolution::unreachable, std::nullopt, {}};
    // Every ISIN result fits, so a single result resolves and several come back ambiguous; neither
    // is unknown, so symbol and name are not tried.
    result = judge(found.found, [](const Instrument&) { return true; });
  }
  // The symbol is tried only when there is no ISIN or the ISIN search found nothing.
  if (result.state == Resolution::unknown && !query.symbol.isEmpty()) {
    ++requests_;
    const InstrumentSearch found = co_await market_.findInstruments(query.symbol.toStdString());
    if (!found.reached) co_return ResolvedInstrument{Resolution::unreachable, std::nullopt, {}};
    const QString symbol = query.symbol;
    result = judge(found.found, [&symbol](const Instrument& i) {
      return sameText(i.ticker, symbol) || sameText(i.symbol, symbol);
    });
  }
  if (result.state == Resolution::unknown && !query.name.isEmpty()) {
    ++requests_;
    const InstrumentSearch found = co_await market_.findInstruments(query.name.toStdString());
    if (!found.reached) co_return ResolvedInstrument{Resolution::unreachable, std::nullopt, {}};
    const QString name = query.name;
    // A name only resolves when it is the instrument's own name; anything looser is the user's call.
    result = judge(found.found, [&name](const Instrument& i) { return sameText(i.name, name); });
  }
  // A resolved answer goes through confirm, so it also reaches the preferences when prefs_ is set
  // and remember_ is true.
  if (result.state == Resolution::resolved) {
    confirm(query, *result.instrument);
  } else {
    cache_[key] = result;
  }
  co_return result;
}

QCoro::Task<std::map<QString, ResolvedInstrument>> InstrumentResolver::resolveAll(
    std::vector<InstrumentQuery> queries, std::function<void(int, int)> progress) {
  std::vector<InstrumentQuery> distinct;
  std::set<QString> seen;
  for (const InstrumentQuery& q : queries) {
    // The first query with a given key is kept and later ones are dropped, so total counts
    // distinct keys.
    if (seen.insert(q.key()).second) distinct.push_back(q);
  }
  std::map<QString, ResolvedInstrument> out;
  const int total = static_cast<int>(distinct.size());
  int done = 0;
  for (const InstrumentQuery& q : distinct) {
    // Each query is awaited before the next, so requests never overlap and each resolve sees the
    // cache entries written by the ones before it.
    ResolvedInstrument answer = co_await resolve(q);
    // out also holds unreachable answers, though they are not in the cache.
    out[q.key()] = std::move(answer);
    ++done;
    if (progress) progress(done, total);
  }
  co_return out;
}

}  // namespace vantory::broker
