#pragma once

// Finds the instrument a broker's row speaks of through the market data search: by ISIN first, then
// by symbol or name. One request per distinct instrument; answers are cached for the run, and the
// confirmed ones also in the preferences so that the next import need not ask again.

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "data/repositories/instrument_repository.h"

namespace vantory {
class MarketData;
class PrefsRepository;
}  // namespace vantory

namespace vantory::broker {

struct TradeRow;

// What a row says about its instrument.
struct InstrumentQuery {
  QString isin;
  QString symbol;
  QString name;

  // The same key as TradeRow::instrumentKey.
  [[nodiscard]] QString key() const;
  static InstrumentQuery of(const TradeRow& row);
};

enum class Resolution {
  resolved,     // exactly one instrument fits
  ambiguous,    // several fit: `candidates`
  unknown,      // the service knows nothing that fits
  unreachable,  // the service could not be reached: nothing is guessed
};

struct ResolvedInstrument {
  Resolution state = Resolution::unknown;
  std::optional<Instrument> instrument;  // when resolved
  std::vector<Instrument> candidates;    // when ambiguous (and what was found when unknown by name)
};

class InstrumentResolver {
 public:
  // `prefs` may be null: then nothing is remembered across imports. With `remember` false the
  // preferences are read but not written (a dry run changes nothing).
  explicit InstrumentResolver(MarketData& market, PrefsRepository* prefs = nullptr, bool remember = true);

  // The instrument of one query; asks the service only when neither this run nor the preferences
  // know the answer. An unreachable answer is not cached, so a later call asks again.
  QCoro::Task<ResolvedInstrument> resolve(InstrumentQuery query);
  // Every distinct query of `queries` (by key), one after the other; `progress` (done, total)
  // after each.
  QCoro::Task<std::map<QString, ResolvedInstrument>> resolveAll(std::vector<InstrumentQuery> queries,
                                                                std::function<void(int, int)> progress = {});

  // The user's choice for a query that was ambiguous or unknown; remembered like a resolved one.
  void confirm(const InstrumentQuery& query, const Instrument& instrument);
  // What this run knows for `key`, without asking.
  [[nodiscard]] std::optional<ResolvedInstrument> known(const QString& key) const;

  // How many requests went to the service (for tests and the console's summary).
  [[nodiscard]] int requests() const { return requests_; }

 private:
  MarketData& market_;
  PrefsRepository* prefs_;
  bool remember_;
  std::map<QString, ResolvedInstrument> cache_;
  int requests_ = 0;
};

}  // namespace vantory::broker
