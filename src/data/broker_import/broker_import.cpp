/*
 * Turns an ImportPlan of read rows into "trade.add" records, plus "portfolio create" records for
 * portfolios that do not exist yet. importTrades walks the plan's trades in order. For each row it
 * derives an id from the row's identity and how often that identity has come up, drops rows whose
 * instrument is unresolved or whose id is already stored or planned, checks the currency, and
 * validates the records. It then appends all portfolio creates, followed by all trades, in one
 * appendAll call. Across the loop it shares the name-to-portfolio map, the pending creates, the
 * occurrence counts and the set of planned ids.
 */
#include "data/broker_import/broker_import.h"

#include <cmath>
#include <set>

#include "data/broker_import/import_text.h"
#include "data/repositories/record_repository.h"
#include "data/services/market_data.h"
#include "data/storage/clock.h"
#include "domain/ids.h"
#include "domain/record_builders.h"

namespace vantory::broker {

namespace {

// Fifteen significant digits make the same parsed value always give the same text, so 12.5 gives
// "12.5" on every run, and the derived id stays stable.
QString number(double value) {
  return QString::number(value, 'g', 15);
}

// Everything that makes a row the row it is, without the occurrence.
QString identityText(const QString& broker, const TradeRow& t) {
  // rowTime comes first because time may be moved by seconds to order a day's trades, and that
  // move depends on the other rows in the file. rowTime does not, so a later export with more
  // trades that day still yields the same ids. The broker is trimmed and case-folded, so "Avanza "
  // and "avanza" give one id.
  return QStringList{QStringLiteral("broker-trade"),
                     broker.trimmed().toCaseFolded(),
                     t.account,
                     t.rowTime.isEmpty() ? t.time : t.rowTime,
                     t.instrumentKey(),
                     number(t.shares),
                     number(t.rawPrice),
                     t.rowId}
      .join(u'\n');
}

// Prefers the ISIN, with the name in parentheses when there is one, then the symbol, then the
// name.
QString labelOf(const TradeRow& t) {
  if (!t.isin.isEmpty()) return t.name.isEmpty() ? t.isin : t.isin + QStringLiteral(" (") + t.name + u')';
  if (!t.symbol.isEmpty()) return t.symbol;
  return t.name;
}

// The flag is set only for whole values below 1e15 in magnitude: 10 sets it and 10.5 does not.
// Shares go through this, while prices are built with PayloadNumber directly.
PayloadNumber payloadNumber(double value) {
  return {value, std::floor(value) == value && std::abs(value) < 1e15};
}

}  // namespace

std::string tradeIdFor(const QString& broker, const TradeRow& trade, int occurrence) {
  QString text = identityText(broker, trade);
  // Only repeats get a suffix, so a row's first occurrence has the same id as if occurrences were
  // not counted at all.
  if (occurrence > 0) text += QStringLiteral("\n#") + QString::number(occurrence);
  return derivedId(text.toStdString());
}

ImportSummary importTrades(RecordRepository& records, const ImportPlan& plan, bool dryRun,
                           const std::function<void(std::size_t, std::size_t)>& progress) {
  // Uses the system clock's current instant as `now`.
  return importTrades(records, plan, dryRun, SystemClock().instant(), progress);
}

ImportSummary importTrades(RecordRepository& records, const ImportPlan& plan, bool dryRun, Instant now,
                           const std::function<void(std::size_t, std::size_t)>& progress) {
  ImportSummary summary;
  summary.skippedByType = plan.skippedByType;
  summary.problems = plan.problems;

  const AccountState& state = records.state();

  // Live portfolios by name; the first of a name wins, as it does in the views' lists.
  std::map<QString, std::string> portfolioByName;
  // Deleted portfolios are left out, and emplace keeps the first live portfolio of each trimmed
  // name.
  for (const auto& entry : state.portfolios()) {
    if (entry.value.deleted) continue;
    portfolioByName.emplace(QString::fromStdString(entry.value.name).trimmed(), entry.key());
  }
  std::vector<RecordDraft> creates;
  // Returns the id of the named portfolio. When none exists, it creates one and registers it at
  // once, so later rows with the same name reuse it instead of creating it again.
  const auto portfolioFor = [&](const QString& wanted) -> std::string {
    const QString name = wanted.trimmed();
    if (const auto it = portfolioByName.find(name); it != portfolioByName.end()) return it->second;
    const std::string id = newId(now);
    creates.push_back(portfolioCreate(id, name.toStdString()));
    summary.createdPortfolios.push_back(name);
    portfolioByName.emplace(name, id);
    return id;
  };

  // Counted for every row before any row is dropped, so occurrence numbers follow the file's order
  // whether or not earlier copies were imported.
  std::map<QString, int> occurrences;
  // Maps an instrument key to its place in summary.unresolved, so each key is listed once, with
  // all its lines, in order of first appearance.
  std::map<QString, std::size_t> unresolvedAt;
  // Ids planned in this run, checked alongside the stored ones, so one id is never appended twice.
  std::set<std::string> planned;
  std::vector<RecordDraft> trades;
  const std::size_t total = plan.trades.size();
  std::size_t done = 0;
  for (const TradeRow& t : plan.trades) {
    const QString identity = identityText(plan.broker, t);
    const int occurrence = occurrences[identity]++;
    if (progress) progress(done, total);
    ++done;

    const auto instrument = plan.instruments.find(t.instrumentKey());
    if (instrument == plan.instruments.end()) {
      const QString key = t.instrumentKey();
      auto at = unresolvedAt.find(key);
      if (at == unresolvedAt.end()) {
        at = unresolvedAt.emplace(key, summary.unresolved.size()).first;
        summary.unresolved.push_back(UnresolvedInstrument{key, labelOf(t), {}});
      }
      summary.unresolved[at->second].lines.push_back(t.line);
      continue;
    }
    const std::string id = tradeIdFor(plan.broker, t, occurrence);
    // A stored or already-planned id counts as already here. This is what makes re-importing an
    // overlapping export add only new rows.
    if (state.trades().contains(id) || planned.contains(id)) {
      ++summary.alreadyHere;
      continue;
    }

    // The price is in the row's currency; a trade states it in the instrument's own.
    const Instrument& inst = instrument->second;
    // The instrument's own currency comes first; the ticker is consulted only when the instrument
    // gives none.
    std::string quoted = inst.currency;
    if (quoted.empty()) quoted = currencyOfTicker(inst.ticker).value_or("");
    // A currency given in the row wins over the quoted one.
    const std::string currency = t.currency.isEmpty() ? quoted : t.currency.toStdString();
    if (currency.empty()) {
      summary.problems.push_back(RowProblem{
          t.line, importText("no currency is known for %1").arg(QString::fromStdString(inst.ticker))});
      continue;
    }
    // There is no conversion. A row priced in a currency other than the one the instrument trades
    // in is reported and left out.
    if (!quoted.empty() && quoted != currency) {
      summary.problems.push_back(
          RowProblem{t.line, importText("the price is in %1 but %2 trades in %3")
                                 .arg(QString::fromStdString(currency), QString::fromStdString(inst.ticker),
                                      QString::fromStdString(quoted))});
      continue;
    }

    // A single plan-wide portfolio wins, then the row's account, then defaultPortfolio.
    const QString portfolioName =
        plan.portfolio ? *plan.portfolio : (t.account.isEmpty() ? plan.defaultPortfolio : t.account);
    // Remembered so that a portfolio created just for this row can be taken back if its record is
    // refused.
    const auto createsBefore = creates.size();
    const std::string portfolioId = portfolioFor(portfolioName);

    // The native price and the entered price are both the row's price, which already includes the
    // fee per share.
    TradeAdd add{.portfolioId = portfolioId,
                 .ticker = inst.ticker,
                 .shares = payloadNumber(t.shares),
                 .priceNative = PayloadNumber(t.price),
                 .nativeCurrency = currency,
                 .enteredPrice = PayloadNumber(t.price),
                 .enteredCurrency = currency,
                 .tradeTime = t.time.toStdString(),
                 .priceSource = "typed"};
    if (!plan.broker.trimmed().isEmpty()) add.broker = plan.broker.trimmed().toStdString();
    RecordDraft draft = tradeAdd(id, add);

    // The record log refuses a whole batch for one bad record, so each is checked here first and a
    // refused one is reported against its row.
    std::optional<std::string> refused;
    // A portfolio created for this row is validated before the trade, because a refused create
    // would sink the whole batch too. The record id made here is a throwaway, used only for
    // checking.
    for (std::size_t i = createsBefore; i < creates.size() && !refused; ++i) {
      refused = validateRecord(creates[i].toRec(newId(now), records.deviceId(), now).toJson(), now);
    }
    if (!refused) refused = validateRecord(draft.toRec(newId(now), records.deviceId(), now).toJson(), now);
    if (refused) {
      // Forgets the name and the create, so a later row with that name tries again rather than
      // referring to a portfolio that will never be written.
      if (creates.size() > createsBefore) {
        // The portfolio was made for this row only; forget it.
        for (std::size_t i = createsBefore; i < creates.size(); ++i) {
          portfolioByName.erase(summary.createdPortfolios.back());
          summary.createdPortfolios.pop_back();
        }
        creates.resize(createsBefore);
      }
      summary.problems.push_back(RowProblem{t.line, QString::fromStdString(*refused)});
      continue;
    }
    planned.insert(id);
    trades.push_back(std::move(draft));
  }
  // A final call reports every trade as done.
  if (progress) progress(total, total);

  // Unresolved rows and problems in line order, as a reader of the file would go through them.
  std::stable_sort(summary.problems.begin(), summary.problems.end(),
                   [](const RowProblem& a, const RowProblem& b) { return a.line < b.line; });

  // On a dry run this counts the trades that would have been added.
  summary.added = static_cast<int>(trades.size());
  // Nothing is written when no trade survives, not even the portfolio creates. Creates go first so
  // the portfolios precede the trades that name them.
  if (!dryRun && !trades.empty()) {
    std::vector<RecordDraft> all = std::move(creates);
    all.insert(all.end(), std::make_move_iterator(trades.begin()), std::make_move_iterator(trades.end()));
    records.appendAll(all);
  }
  return summary;
}

}  // namespace vantory::broker
