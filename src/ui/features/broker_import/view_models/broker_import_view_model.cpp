/*
 * Drives a broker CSV import through its steps: the file is read on a worker thread, its columns
 * are mapped from a detected preset or a remembered map, the trades are read on another thread,
 * their instruments are looked up, the user settles the ones not found, a portfolio is picked, and
 * the trades are written and summed up. `step_` says where the flow stands, and every change to it
 * emits `changed()`, while `progressed()` reports bars. Each asynchronous step takes `generation_`
 * before waiting and drops its result if the number has moved on, which `openFile`,
 * `confirmColumns`, `back` and `restart` cause. The calls run in order `openFile`,
 * `confirmColumns`, `continueToPortfolio`, `runImport`, and each returns early when called from
 * the wrong step.
 */
#include "ui/features/broker_import/view_models/broker_import_view_model.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <exception>
#include <set>

#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "data/services/market_data.h"
#include "data/storage/clock.h"
#include "l10n/language.h"
#include "ui/core/format.h"

namespace vantory {
namespace {

using broker::Column;
using broker::PreviewRow;
using broker::Resolution;

// Rows in the preview of the columns step.
constexpr int kPreviewRows = 8;
// Values of a column shown beside its name in the mapping table.
constexpr int kSampleValues = 3;
// Files are read in pieces of this size, so that the bar moves.
constexpr qint64 kReadChunk = 256 * 1024;

// Runs `work` on a thread of its own and completes with its result on the event thread. `work`
// takes the promise so that it can report progress, which `onProgress` receives (on the event
// thread) as (value, maximum).
template <typename T, typename Work>
QCoro::Task<T> offThread(QObject* context, Work work, std::function<void(int, int)> onProgress) {
  QPromise<T> promise;
  QFutureWatcher<T> watcher;
  if (onProgress) {
    QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged, context,
                     [&watcher, onProgress](int value) { onProgress(value, watcher.progressMaximum()); });
  }
  // The future is taken and watched before the promise is moved into the thread's lambda; after
  // the move the local `promise` is empty.
  watcher.setFuture(promise.future());
  QThread* thread = QThread::create([promise = std::move(promise), work = std::move(work)]() mutable {
    // The result is added before `finish()`, so `takeResult()` below always finds exactly one
    // result.
    promise.start();
    promise.addResult(work(promise));
    promise.finish();
  });
  // The thread deletes itself once `work` returns; nothing else holds on to it.
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
  // The watcher reports the end through the event loop, so this always waits at least one turn.
  co_await qCoro(&watcher, &QFutureWatcherBase::finished);
  co_return watcher.future().takeResult();
}

// What reading the file gives: the table, or why there is none.
using FileRead = std::variant<broker::CsvTable, QString>;

// Runs on the worker thread and returns a message instead of a table when the file cannot be
// opened or read, when the CSV reader fails, when there is no header, or when there is a header
// but no rows.
FileRead readFile(const QString& path, QPromise<FileRead>& promise) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return BrokerImportViewModel::tr("The file could not be opened: %1").arg(file.errorString());
  }
  const qint64 size = file.size();
  // Progress counts kibibytes: QPromise counts in int.
  promise.setProgressRange(0, static_cast<int>(std::max<qint64>(1, size / 1024)));
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(size));
  while (!file.atEnd()) {
    const QByteArray chunk = file.read(kReadChunk);
    // `read` returns an empty chunk both at the end and on an error; only the error state tells
    // them apart.
    if (chunk.isEmpty() && file.error() != QFileDevice::NoError) {
      return BrokerImportViewModel::tr("The file could not be read: %1").arg(file.errorString());
    }
    // Empty with no error ends the loop even if `atEnd()` has not yet said so.
    if (chunk.isEmpty()) break;
    bytes += chunk;
    // After the first 256 KiB chunk this reports 256.
    promise.setProgressValue(static_cast<int>(bytes.size() / 1024));
  }
  auto table = broker::readCsv(bytes);
  if (auto* error = std::get_if<broker::CsvError>(&table)) return error->message;
  auto& read = std::get<broker::CsvTable>(table);
  if (read.header.empty()) return BrokerImportViewModel::tr("The file is empty.");
  if (read.rows.empty()) return BrokerImportViewModel::tr("The file has a header row but no rows below it.");
  return std::move(read);
}

// Joins the known parts with " · ", leaving out a symbol that repeats the ISIN; with all three
// empty the result is an empty string.
QString instrumentText(const QString& isin, const QString& symbol, const QString& name) {
  QStringList parts;
  if (!isin.isEmpty()) parts << isin;
  if (!symbol.isEmpty() && symbol != isin) parts << symbol;
  if (!name.isEmpty()) parts << name;
  return parts.join(QStringLiteral(" · "));
}

}  // namespace

BrokerImportViewModel::BrokerImportViewModel(RecordRepository& records, PrefsRepository& prefs,
                                             MarketData* market, const Clock& clock, QObject* parent)
    : QObject(parent), records_(records), prefs_(prefs), market_(market), clock_(clock) {
  // The resolver exists only with market data; `resolveKeys`, `retryResolve` and `choose` each
  // check for it.
  if (market_ != nullptr) resolver_ = std::make_unique<broker::InstrumentResolver>(*market_, &prefs_);
}

BrokerImportViewModel::~BrokerImportViewModel() = default;

QStringList BrokerImportViewModel::stepLabels() {
  return {tr("File"), tr("Columns"), tr("Instruments"), tr("Portfolio"), tr("Summary")};
}

// Folds the seven internal steps onto the five labels of `stepLabels()`: reading counts as File,
// importing as Summary.
int BrokerImportViewModel::stepIndex() const {
  switch (step_) {
    case BrokerImportStep::file:
    case BrokerImportStep::reading:
      return 0;
    case BrokerImportStep::columns:
      return 1;
    case BrokerImportStep::instruments:
      return 2;
    case BrokerImportStep::portfolio:
      return 3;
    case BrokerImportStep::importing:
    case BrokerImportStep::summary:
      return 4;
  }
  return 0;
}

// Emits even when the step is unchanged, which is how step-local changes such as `failure_` reach
// the page.
void BrokerImportViewModel::setStep(BrokerImportStep step) {
  step_ = step;
  Q_EMIT changed();
}

// --- The file.

QCoro::Task<void> BrokerImportViewModel::openFile(QString path) {
  // A second open while a read or an import runs is ignored.
  if (step_ == BrokerImportStep::reading || step_ == BrokerImportStep::importing) co_return;
  QPointer<BrokerImportViewModel> self(this);
  // Bumping the generation makes any earlier read, reading of trades or lookup still in flight
  // drop its result.
  const int generation = ++generation_;
  failure_.clear();
  fileName_ = QFileInfo(path).fileName();
  readDone_ = 0;
  // The total comes from the file's size before reading; the progress listener clamps to it.
  readTotal_ = QFileInfo(path).size();
  setStep(BrokerImportStep::reading);
  // The work and its listener are made before the co_await: GCC 12 miscompiles lambdas that
  // capture by copy inside a co_await expression (the copy is not counted).
  auto work = [path](QPromise<FileRead>& promise) { return readFile(path, promise); };
  std::function<void(int, int)> onProgress = [self](int done, int) {
    if (self == nullptr) return;
    // Progress arrives in kibibytes: 300 becomes 307200 bytes, clamped so the bar never passes the
    // size taken at the start.
    self->readDone_ = std::min<qint64>(static_cast<qint64>(done) * 1024, self->readTotal_);
    Q_EMIT self->progressed();
  };
  FileRead read = co_await offThread<FileRead>(this, std::move(work), std::move(onProgress));
  // A destroyed model or a newer open, back or restart makes this result stale.
  if (self == nullptr || generation != generation_) co_return;
  if (auto* message = std::get_if<QString>(&read)) {
    failure_ = *message;
    setStep(BrokerImportStep::file);
    co_return;
  }
  // Rounding down to kibibytes can leave up to 1023 bytes uncounted, so the bar is filled here.
  readDone_ = readTotal_;
  applyTable(std::move(std::get<broker::CsvTable>(read)));
}

// Clears every piece of state from the columns step onward, so nothing from an earlier file
// carries into this one.
void BrokerImportViewModel::applyTable(broker::CsvTable table) {
  table_ = std::move(table);
  preset_ = nullptr;
  recognised_ = false;
  remembered_ = false;
  editing_ = false;
  map_ = {};
  reading_ = {};
  picks_.clear();
  confirmed_.clear();
  if (auto match = broker::detectPreset(table_.header)) {
    preset_ = match->preset;
    // Only a complete match counts as recognised; `confirmColumns` uses this to decide whether the
    // map is worth keeping.
    recognised_ = match->complete();
    // A header that differs from what the preset knows starts the mapping from what it did find.
    map_ = match->map;
  }
  // The user's own map for this header wins: it was made for exactly these columns.
  if (auto remembered = broker::rememberedMap(prefs_, table_.header)) {
    map_ = *remembered;
    remembered_ = true;
  }
  setStep(BrokerImportStep::columns);
}

// --- The columns.

QStringList BrokerImportViewModel::header() const {
  QStringList out;
  for (const QString& name : table_.header) out << name;
  return out;
}

// Gives up to three distinct, non-empty, trimmed values in row order; rows too short for the
// column are passed over, and a column out of range yields an empty string. For values "USD",
// "USD", " ", "EUR", "GBP", "CHF" it gives "USD, EUR, GBP".
QString BrokerImportViewModel::sample(int column) const {
  QStringList values;
  for (const broker::CsvRow& row : table_.rows) {
    if (column < 0 || static_cast<std::size_t>(column) >= row.fields.size()) continue;
    const QString value = row.fields[static_cast<std::size_t>(column)].trimmed();
    if (value.isEmpty() || values.contains(value)) continue;
    values << value;
    if (values.size() == kSampleValues) break;
  }
  return values.join(QStringLiteral(", "));
}

std::optional<Column> BrokerImportViewModel::role(int column) const {
  // A preset may give one column two roles: its type words also tell buys from sells. The type
  // says more, so that is the one shown.
  std::optional<Column> found;
  for (const auto& [role, index] : map_.entries()) {
    if (index != column) continue;
    if (role == Column::type) return role;
    if (!found) found = role;
  }
  return found;
}

// Ignores a column outside the header, and changes nothing when the new role equals the one shown,
// so a column holding type and side keeps both when type is picked again.
void BrokerImportViewModel::setRole(int column, std::optional<Column> newRole) {
  if (column < 0 || static_cast<std::size_t>(column) >= table_.header.size()) return;
  if (role(column) == newRole) return;
  std::vector<Column> old;
  for (const auto& [role, index] : map_.entries()) {
    if (index == column) old.push_back(role);
  }
  // Every role the column held is cleared first, so choosing "none" empties it and choosing a role
  // leaves it with that one only.
  for (Column role : old) map_.clear(role);
  if (newRole) map_.set(*newRole, column);
  Q_EMIT changed();
}

// The order in which roles are offered in the mapping table.
std::vector<Column> BrokerImportViewModel::roles() {
  return {Column::date,  Column::type,    Column::side,     Column::quantity, Column::signedQuantity,
          Column::price, Column::fee,     Column::currency, Column::isin,     Column::symbol,
          Column::name,  Column::account, Column::amount,   Column::rowId};
}

QString BrokerImportViewModel::roleLabel(Column role) {
  switch (role) {
    case Column::date:
      return tr("Date");
    case Column::side:
      return tr("Buy or sell");
    case Column::signedQuantity:
      return tr("Quantity (− for a sale)");
    case Column::quantity:
      return tr("Quantity");
    case Column::price:
      return tr("Price");
    case Column::currency:
      return tr("Currency");
    case Column::fee:
      return tr("Fee");
    case Column::isin:
      return tr("ISIN");
    case Column::symbol:
      return tr("Symbol");
    case Column::name:
      return tr("Name");
    case Column::account:
      return tr("Account");
    case Column::type:
      return tr("Transaction type");
    case Column::rowId:
      return tr("Row id");
    case Column::amount:
      return tr("Amount");
  }
  return {};
}

QString BrokerImportViewModel::presetName() const {
  return preset_ != nullptr ? preset_->displayName : QString();
}

void BrokerImportViewModel::editColumns() {
  editing_ = true;
  Q_EMIT changed();
}

// Empty when the map lacks nothing; otherwise the labels of the missing roles, comma-separated.
QString BrokerImportViewModel::missingText() const {
  const std::vector<Column> missing = map_.missing();
  if (missing.empty()) return {};
  QStringList names;
  for (Column column : missing) names << roleLabel(column);
  return tr("Choose a column for: %1").arg(names.join(QStringLiteral(", ")));
}

// Without a preset the default words decide which type values mean buy and which mean sell.
const broker::SideWords& BrokerImportViewModel::words() const {
  return preset_ != nullptr ? preset_->words : broker::defaultSideWords();
}

int BrokerImportViewModel::rowCount() const {
  return static_cast<int>(table_.rows.size());
}

// Builds at most `kPreviewRows` lines with the current map, so the preview follows every role
// change; an empty table gives no lines.
std::vector<BrokerPreviewLine> BrokerImportViewModel::preview() const {
  std::vector<BrokerPreviewLine> out;
  if (table_.rows.empty()) return out;
  const QString locale = Language::currentName();
  for (const PreviewRow& row : broker::previewRows(table_, map_, words(), kPreviewRows)) {
    BrokerPreviewLine line;
    line.line = row.line;
    line.kind = row.kind;
    if (row.kind == PreviewRow::Kind::trade && row.trade) {
      const broker::TradeRow& t = *row.trade;
      // The time is read as ISO 8601 and shown in local time; text that does not parse is shown as
      // it stands.
      const QDateTime time = QDateTime::fromString(t.time, Qt::ISODateWithMs).toLocalTime();
      line.date = time.isValid() ? formatSkeleton(time, QStringLiteral("yMMMd"), locale) : t.time;
      // The sign gives the side and the magnitude the count: −5 shows as "Sell" and 5, while 0
      // shows as "Buy".
      line.side = t.shares >= 0 ? tr("Buy") : tr("Sell");
      line.shares = formatNumber(locale, std::fabs(t.shares), 6);
      line.price = formatNumber(locale, t.price, 4);
      // A fee of zero or less leaves the cell blank.
      line.fee = t.fee > 0 ? formatNumber(locale, t.fee, 2) : QString();
      line.currency = t.currency;
      line.instrument = instrumentText(t.isin, t.symbol, t.name);
    } else if (row.kind == PreviewRow::Kind::skipped) {
      line.note = tr("Skipped: %1").arg(row.reason);
    } else {
      line.note = row.reason;
    }
    out.push_back(std::move(line));
  }
  return out;
}

// Does nothing outside the columns step or while a required role still lacks a column.
QCoro::Task<void> BrokerImportViewModel::confirmColumns() {
  if (step_ != BrokerImportStep::columns || !columnsComplete()) co_return;
  QPointer<BrokerImportViewModel> self(this);
  const int generation = ++generation_;
  // The user's map is kept for the next file with this header; a preset's own needs no keeping.
  if (!recognised_ || editing_ || remembered_) broker::rememberMap(prefs_, table_.header, map_);
  // Long files are read on a thread of their own; the table is copied for it.
  broker::CsvTable table = table_;
  broker::ColumnMap map = map_;
  broker::SideWords sideWords = words();
  resolving_ = true;
  resolveDone_ = 0;
  resolveTotal_ = 0;
  picks_.clear();
  confirmed_.clear();
  setStep(BrokerImportStep::instruments);
  auto work = [table = std::move(table), map, sideWords](QPromise<broker::TradeReading>&) {
    return broker::readTrades(table, map, sideWords);
  };
  // An empty function makes `offThread` connect no progress listener.
  std::function<void(int, int)> noProgress;
  broker::TradeReading reading = co_await offThread<broker::TradeReading>(this, std::move(work), noProgress);
  // A `back()` or a newer open during the reading drops this result.
  if (self == nullptr || generation != generation_) co_return;
  reading_ = std::move(reading);

  // Each instrument is asked for once, in order of its first trade.
  std::vector<broker::InstrumentQuery> queries;
  std::set<QString> seen;
  for (const broker::TradeRow& trade : reading_.trades) {
    broker::InstrumentQuery query = broker::InstrumentQuery::of(trade);
    if (seen.insert(query.key()).second) queries.push_back(std::move(query));
  }
  co_await resolveKeys(std::move(queries));
}

// --- The instruments.

QCoro::Task<void> BrokerImportViewModel::resolveKeys(std::vector<broker::InstrumentQuery> queries) {
  QPointer<BrokerImportViewModel> self(this);
  const int generation = generation_;
  resolving_ = true;
  resolveDone_ = 0;
  resolveTotal_ = static_cast<int>(queries.size());
  Q_EMIT changed();
  std::map<QString, broker::ResolvedInstrument> answers;
  if (resolver_) {
    // Progress from a lookup that has gone stale is ignored.
    std::function<void(int, int)> progress = [self, generation](int done, int total) {
      if (self == nullptr || generation != self->generation_) return;
      self->resolveDone_ = done;
      self->resolveTotal_ = total;
      Q_EMIT self->progressed();
    };
    answers = co_await resolver_->resolveAll(queries, std::move(progress));
  } else {
    // Nothing to ask: every instrument waits for the user.
    for (const broker::InstrumentQuery& query : queries)
      answers[query.key()] = {Resolution::unreachable, {}, {}};
  }
  // Stale answers are dropped and `resolving_` stays as the newer step set it.
  if (self == nullptr || generation != generation_) co_return;
  resolving_ = false;
  buildPicks(answers);
  Q_EMIT changed();
}

// Rebuilds `picks_` in order of first trade: resolved answers go straight to `confirmed_` with no
// pick; others become picks that keep an earlier choice or exclusion; keys not asked this time
// keep their earlier pick, and are dropped if they had none.
void BrokerImportViewModel::buildPicks(const std::map<QString, broker::ResolvedInstrument>& answers) {
  // Earlier choices survive a retry.
  std::map<QString, InstrumentPick> earlier;
  for (InstrumentPick& pick : picks_) earlier.emplace(pick.query.key(), std::move(pick));
  picks_.clear();
  std::map<QString, int> rows;
  // Counts the trades per instrument, for the row count shown on each pick.
  for (const broker::TradeRow& trade : reading_.trades) ++rows[trade.instrumentKey()];
  std::set<QString> seen;
  for (const broker::TradeRow& trade : reading_.trades) {
    const QString key = trade.instrumentKey();
    if (!seen.insert(key).second) continue;
    auto answer = answers.find(key);
    if (answer == answers.end()) {
      // Not asked this time: what the earlier pass left.
      if (auto old = earlier.find(key); old != earlier.end()) picks_.push_back(std::move(old->second));
      continue;
    }
    const broker::ResolvedInstrument& found = answer->second;
    if (found.state == Resolution::resolved && found.instrument) {
      confirmed_[key] = *found.instrument;
      continue;
    }
    InstrumentPick pick;
    pick.query = broker::InstrumentQuery::of(trade);
    pick.label = instrumentText(trade.isin, trade.symbol, trade.name);
    pick.rows = rows[key];
    pick.state = found.state;
    pick.candidates = found.candidates;
    if (auto old = earlier.find(key); old != earlier.end()) {
      pick.chosen = old->second.chosen;
      pick.leftOut = old->second.leftOut;
    }
    picks_.push_back(std::move(pick));
  }
}

// True while some pick the service could not reach is still neither chosen nor left out.
bool BrokerImportViewModel::serviceUnreachable() const {
  return std::any_of(picks_.begin(), picks_.end(), [](const InstrumentPick& pick) {
    return pick.state == Resolution::unreachable && !pick.settled();
  });
}

// Only unsettled unreachable picks are asked again; an empty list returns without a pass, and the
// rest keep their state through `buildPicks`.
QCoro::Task<void> BrokerImportViewModel::retryResolve() {
  if (step_ != BrokerImportStep::instruments || resolving_ || !resolver_) co_return;
  std::vector<broker::InstrumentQuery> queries;
  for (const InstrumentPick& pick : picks_) {
    if (pick.state == Resolution::unreachable && !pick.settled()) queries.push_back(pick.query);
  }
  if (queries.empty()) co_return;
  co_await resolveKeys(std::move(queries));
}

// The same map feeds the import plan, so instruments without an entry go into it unresolved.
int BrokerImportViewModel::resolvedCount() const {
  // Found at once, or chosen by the user.
  return static_cast<int>(confirmed_.size());
}

// Only the first pick with the key changes, and `buildPicks` makes keys unique; an unknown key
// does nothing.
void BrokerImportViewModel::choose(const QString& key, const Instrument& instrument) {
  for (InstrumentPick& pick : picks_) {
    if (pick.query.key() != key) continue;
    pick.chosen = instrument;
    pick.leftOut = false;
    confirmed_[key] = instrument;
    // Remembered, so that the next export with this instrument needs no choice.
    if (resolver_) resolver_->confirm(pick.query, instrument);
    Q_EMIT changed();
    return;
  }
}

void BrokerImportViewModel::leaveOut(const QString& key) {
  for (InstrumentPick& pick : picks_) {
    if (pick.query.key() != key) continue;
    pick.chosen.reset();
    pick.leftOut = true;
    // Once removed here, the instrument's trades count in `unconfirmedTrades()`.
    confirmed_.erase(key);
    Q_EMIT changed();
    return;
  }
}

// Key and text are taken by value because the coroutine outlives the caller's arguments; blank
// text or no market data does nothing, and results replace the pick's candidates.
QCoro::Task<void> BrokerImportViewModel::search(QString key, QString text) {
  if (market_ == nullptr || text.trimmed().isEmpty()) co_return;
  QPointer<BrokerImportViewModel> self(this);
  const int generation = generation_;
  const InstrumentSearch found = co_await market_->findInstruments(text.trimmed().toStdString());
  // Results that arrive after a back or restart, or after the pick is gone, change nothing.
  if (self == nullptr || generation != generation_) co_return;
  for (InstrumentPick& pick : picks_) {
    if (pick.query.key() != key) continue;
    pick.candidates = found.found;
    pick.searchUnreachable = !found.reached;
    Q_EMIT changed();
    co_return;
  }
}

// Counts trade rows, not instruments: three trades of one unfound instrument count three.
int BrokerImportViewModel::unconfirmedTrades() const {
  return static_cast<int>(
      std::count_if(reading_.trades.begin(), reading_.trades.end(),
                    [this](const broker::TradeRow& t) { return !confirmed_.contains(t.instrumentKey()); }));
}

// Refused while a lookup runs; a name already set, by the user or an earlier visit, is kept.
void BrokerImportViewModel::continueToPortfolio() {
  if (step_ != BrokerImportStep::instruments || resolving_) return;
  if (portfolioName_.isEmpty()) {
    // The portfolio the user has open, else the first one, else a new one named for the broker.
    const QStringList names = portfolioNames();
    // The preference holds an id; a portfolio that is missing or deleted is passed over.
    if (auto selected = prefs_.get("selected_portfolio")) {
      if (const Portfolio* p = records_.state().portfolios().find(*selected); p != nullptr && !p->deleted) {
        portfolioName_ = QString::fromStdString(p->name);
      }
    }
    if (portfolioName_.isEmpty() && !names.isEmpty()) portfolioName_ = names.first();
    if (portfolioName_.isEmpty()) portfolioName_ = preset_ != nullptr ? preset_->displayName : tr("Imported");
  }
  setStep(BrokerImportStep::portfolio);
}

// --- The portfolio.

QStringList BrokerImportViewModel::portfolioNames() const {
  QStringList names;
  for (const auto& entry : records_.state().portfolios()) {
    if (!entry.value.deleted) names << QString::fromStdString(entry.value.name);
  }
  return names;
}

// Groups trades by account in order of first appearance: accounts A, B, A give (A, 2) and (B, 1);
// an empty account is a group of its own.
std::vector<AccountTrades> BrokerImportViewModel::accounts() const {
  std::vector<AccountTrades> out;
  for (const broker::TradeRow& trade : reading_.trades) {
    auto it = std::find_if(out.begin(), out.end(),
                           [&](const AccountTrades& a) { return a.account == trade.account; });
    if (it == out.end()) {
      out.push_back({trade.account, 1});
    } else {
      ++it->trades;
    }
  }
  return out;
}

void BrokerImportViewModel::setPerAccount(bool perAccount) {
  if (perAccount_ == perAccount) return;
  perAccount_ = perAccount;
  Q_EMIT changed();
}

void BrokerImportViewModel::setPortfolioName(const QString& name) {
  if (portfolioName_ == name) return;
  portfolioName_ = name;
  Q_EMIT changed();
}

// The name is trimmed before comparing, so a trailing space does not make a new portfolio.
bool BrokerImportViewModel::isNewPortfolio(const QString& name) const {
  return !portfolioNames().contains(name.trimmed());
}

// Per-account mode needs no name; otherwise a blank name blocks the import.
bool BrokerImportViewModel::canImport() const {
  return step_ == BrokerImportStep::portfolio && (perAccount_ || !portfolioName_.trimmed().isEmpty());
}

// The plan copies the trades and the confirmed instruments; `defaultPortfolio` falls back to
// "Imported" when the name is blank.
QCoro::Task<void> BrokerImportViewModel::runImport() {
  if (!canImport()) co_return;
  QPointer<BrokerImportViewModel> self(this);
  broker::ImportPlan plan;
  plan.broker = presetName();
  plan.trades = reading_.trades;
  plan.instruments = confirmed_;
  // In per-account mode no single portfolio is named.
  if (!perAccount_) plan.portfolio = portfolioName_.trimmed();
  plan.defaultPortfolio = portfolioName_.trimmed().isEmpty() ? tr("Imported") : portfolioName_.trimmed();
  plan.skippedByType = reading_.skippedByType;
  plan.problems = reading_.problems;
  importDone_ = 0;
  importTotal_ = static_cast<qint64>(plan.trades.size());
  failure_.clear();
  setStep(BrokerImportStep::importing);
  // One turn of the event loop, so that the page says what is happening before the writing starts.
  QTimer turn;
  turn.setSingleShot(true);
  turn.start(0);
  co_await turn;
  // Only destruction is checked: `back` and `restart` do nothing while importing, so the
  // generation cannot move.
  if (self == nullptr) co_return;
  try {
    summary_ = broker::importTrades(records_, plan, false, clock_.instant(),
                                    [this](std::size_t done, std::size_t total) {
                                      importDone_ = static_cast<qint64>(done);
                                      importTotal_ = static_cast<qint64>(total);
                                      Q_EMIT progressed();
                                    });
  } catch (const std::exception& e) {
    // The transaction was rolled back: nothing was added.
    failure_ = tr("The trades were not saved: %1").arg(QString::fromUtf8(e.what()));
    setStep(BrokerImportStep::portfolio);
    co_return;
  }
  setStep(BrokerImportStep::summary);
}

// --- The summary.

QString BrokerImportViewModel::summaryHeadline() const {
  const QString locale = Language::currentName();
  return tr("%1 added · %2 already here")
      .arg(formatNumber(locale, summary_.added, 0), formatNumber(locale, summary_.alreadyHere, 0));
}

QStringList BrokerImportViewModel::skippedLines() const {
  QStringList lines;
  const QString locale = Language::currentName();
  for (const auto& [type, count] : summary_.skippedByType) {
    // One line for each skipped type; an empty type is shown as "(no type)".
    lines << tr("%1: %2").arg(type.isEmpty() ? tr("(no type)") : type, formatNumber(locale, count, 0));
  }
  return lines;
}

QStringList BrokerImportViewModel::unresolvedLines() const {
  QStringList lines;
  for (const broker::UnresolvedInstrument& item : summary_.unresolved) {
    QStringList numbers;
    for (int line : item.lines) numbers << QString::number(line);
    lines << tr("%1 (%n line(s): %2)", nullptr, static_cast<int>(item.lines.size()))
                 .arg(item.label, numbers.join(QStringLiteral(", ")));
  }
  return lines;
}

QStringList BrokerImportViewModel::problemLines() const {
  QStringList lines;
  for (const broker::RowProblem& problem : summary_.problems) {
    lines << tr("Line %1: %2").arg(problem.line).arg(problem.reason);
  }
  return lines;
}

// --- Moving about.

bool BrokerImportViewModel::canGoBack() const {
  switch (step_) {
    case BrokerImportStep::columns:
    case BrokerImportStep::instruments:
    case BrokerImportStep::portfolio:
      return true;
    case BrokerImportStep::file:
    case BrokerImportStep::reading:
    case BrokerImportStep::importing:
    case BrokerImportStep::summary:
      return false;
  }
  return false;
}

// From columns the whole file is dropped; from instruments the map is kept and in-flight work
// silenced; from portfolio the instrument choices stay and only the failure is cleared.
void BrokerImportViewModel::back() {
  switch (step_) {
    case BrokerImportStep::columns:
      restart();
      return;
    case BrokerImportStep::instruments:
      // A lookup in flight is left to finish unheard.
      ++generation_;
      resolving_ = false;
      setStep(BrokerImportStep::columns);
      return;
    case BrokerImportStep::portfolio:
      failure_.clear();
      setStep(BrokerImportStep::instruments);
      return;
    case BrokerImportStep::file:
    case BrokerImportStep::reading:
    case BrokerImportStep::importing:
    case BrokerImportStep::summary:
      return;
  }
}

// Refused while importing; everything except the portfolio name and the per-account choice is
// cleared, and the generation bump silences any read, lookup or search still pending.
void BrokerImportViewModel::restart() {
  if (step_ == BrokerImportStep::importing) return;
  ++generation_;
  failure_.clear();
  fileName_.clear();
  table_ = {};
  preset_ = nullptr;
  recognised_ = false;
  remembered_ = false;
  editing_ = false;
  map_ = {};
  reading_ = {};
  resolving_ = false;
  picks_.clear();
  confirmed_.clear();
  summary_ = {};
  setStep(BrokerImportStep::file);
}

}  // namespace vantory
