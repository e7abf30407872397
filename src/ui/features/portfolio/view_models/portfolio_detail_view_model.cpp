/*
 * Turns the shared portfolio view model's figures and portfolio list into ready-to-show rings,
 * rows and texts for the detail window, and sends every edit back through that view model. Each
 * read goes through figures(), which yields null when the view model is gone or has no figures, so
 * the read then returns an empty result. Synchronous writes run inside attempt, which turns any
 * exception into a DetailOutcome carrying the user's text. The awaited operations (select, create,
 * move) keep their own QPointer copies across the co_await. This object re-emits the view model's
 * changed signal and also emits it itself when the chosen holding or the moving flag changes.
 */
#include "ui/features/portfolio/view_models/portfolio_detail_view_model.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>
#include <stdexcept>
#include <utility>

#include "data/logging.h"
#include "domain/ledger_math.h"
#include "domain/records.h"
#include "l10n/language.h"
#include "ui/core/format.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {

namespace {

// A position counts as open only with more than this many shares, so a near-zero float residue is
// not counted as a holding.
constexpr double kOpenShares = 1e-9;

// Read on every call, so formatted numbers follow a language switch without any cached state.
QString detailLocale() {
  return Language::currentName();
}

}  // namespace

PortfolioDetailViewModel::PortfolioDetailViewModel(PortfolioViewModel& portfolio, DetailTab initial,
                                                   QObject* parent)
    : QObject(parent), portfolio_(&portfolio), tab_(initial) {
  // Forwarding keeps views that listen only to this object in step with portfolio edits.
  connect(&portfolio, &PortfolioViewModel::changed, this, &PortfolioDetailViewModel::changed);
}

// Exact, case-sensitive match. "Portfolios" or an empty value gives the overview, and no query
// value opens the fees tab.
DetailTab PortfolioDetailViewModel::tabFromQuery(const QString& value) {
  return value == QStringLiteral("portfolios") ? DetailTab::portfolios : DetailTab::overview;
}

// Skipping an unchanged tab avoids a redundant tabChanged and the view rebuild it would trigger.
void PortfolioDetailViewModel::setTab(DetailTab tab) {
  if (tab == tab_) return;
  tab_ = tab;
  Q_EMIT tabChanged();
}

PortfolioViewModel* PortfolioDetailViewModel::portfolio() const {
  return portfolio_;
}

QString PortfolioDetailViewModel::refCurrency() const {
  // Used only as a label fallback when the portfolio view model has been destroyed.
  return portfolio_ ? qs(portfolio_->refCurrency()) : QStringLiteral("SEK");
}

const PortfolioFigures* PortfolioDetailViewModel::figures() const {
  if (!portfolio_ || !portfolio_->figures()) return nullptr;
  return &*portfolio_->figures();
}

// Falls back to the raw ticker when the portfolio view model is gone.
QString PortfolioDetailViewModel::shortName(const std::string& ticker) const {
  return portfolio_ ? qs(portfolio_->displaySymbol(ticker)) : qs(ticker);
}

QString PortfolioDetailViewModel::percentText(double pct) {
  return formatNumber(detailLocale(), pct, 2);
}

// Handlers are tried in order, so a RecordRejected keeps its own message even if it derives from a
// type caught further down. Any other logic_error, including one thrown by the write itself, is
// shown as the create-a-portfolio hint.
template <typename Write>
DetailOutcome PortfolioDetailViewModel::attempt(Write&& write, const QString& done) {
  try {
    // Throwing here routes a missing view model into the logic_error branch instead of
    // dereferencing null.
    if (!portfolio_) throw std::logic_error("no portfolio view model");
    write();
  } catch (const RecordRejected& rejected) {
    return {false, tr("Couldn't save: %1").arg(qs(rejected.message()))};
  } catch (const std::logic_error&) {
    // Nothing selected: only possible before the first portfolio exists.
    return {false, tr("Create a portfolio first.")};
  } catch (const std::exception& failed) {
    qCWarning(lcUi).noquote() << QStringLiteral("Portfolio change failed: ") +
                                     QString::fromUtf8(failed.what());
    return {false, tr("Couldn't save: %1").arg(QString::fromUtf8(failed.what()))};
  }
  return {true, done};
}

// ---- Overview ----

bool PortfolioDetailViewModel::hasHoldings() const {
  const PortfolioFigures* f = figures();
  return f != nullptr && !f->holdings.empty();
}

DetailRing PortfolioDetailViewModel::valueRing() const {
  DetailRing ring;
  const PortfolioFigures* f = figures();
  if (f == nullptr) return ring;
  // Segments follow holding order so the labels line up with the positions list. The centre is the
  // portfolio's own value, not a sum of the segments.
  for (const Holding& h : f->holdings) {
    ring.values.push_back(h.valueRef());
    ring.labels << shortName(h.ticker);
  }
  ring.total = f->value();
  return ring;
}

DetailRing PortfolioDetailViewModel::costRing() const {
  DetailRing ring;
  const PortfolioFigures* f = figures();
  if (f == nullptr) return ring;
  for (const Holding& h : f->holdings) {
    ring.values.push_back(h.costRef());
    ring.labels << shortName(h.ticker);
  }
  ring.total = f->cost();
  return ring;
}

DetailKeyFigures PortfolioDetailViewModel::keyFigures() const {
  DetailKeyFigures out;
  const PortfolioFigures* f = figures();
  if (f == nullptr) return out;
  out.unrealized = f->value() - f->cost();
  out.realized = f->realized();
  out.deductions = f->deductions();
  // A std::set sorts and removes duplicates: holdings quoted in USD, SEK and USD give "SEK · USD".
  std::set<std::string> currencies;
  for (const Holding& h : f->holdings) currencies.insert(h.nativeCurrency);
  QStringList codes;
  for (const std::string& c : currencies) codes << qs(c);
  out.currencies = codes.join(QStringLiteral(" · "));
  // Without a tax percentage both optionals stay empty, which tells the view to leave those
  // figures out.
  if (taxPct() > 0) {
    out.gainAfterTax = f->openGain() - f->tax();
    out.taxes = f->tax();
  }
  return out;
}

std::vector<DetailPosition> PortfolioDetailViewModel::positions() const {
  std::vector<DetailPosition> out;
  const PortfolioFigures* f = figures();
  if (f == nullptr) return out;
  const double total = f->value();
  const QString ref = refCurrency();
  int index = 0;
  for (const Holding& h : f->holdings) {
    DetailPosition row;
    row.ticker = h.ticker;
    // Colours cycle through indices 0 to 6, so the eighth holding reuses index 0.
    row.colorIndex = index++ % 7;
    row.name = shortName(h.ticker);
    const QString currency = qs(h.nativeCurrency);
    const QString last = h.price ? money(*h.price, currency, 2) : QStringLiteral("—");
    row.detail = tr("avg %1 · last %2").arg(money(h.avgCost(), currency, 2), last);
    // The total > 0 guard avoids a division by zero. For example, a holding worth 250 of a 1000
    // total gives a share of 25.
    const double share = total > 0 ? h.valueRef() / total * 100 : 0;
    row.share = formatPct(share, detailLocale(), 1);
    // The percent formatter may prefix gains with '+'. A share is not a gain, so the sign is
    // dropped.
    if (row.share.startsWith(QLatin1Char('+'))) row.share.remove(0, 1);
    row.value = money(h.valueRef(), ref, 0);
    out.push_back(std::move(row));
  }
  return out;
}

// ---- Fees & tax ----

bool PortfolioDetailViewModel::hasPortfolio() const {
  return portfolio_ && portfolio_->selectedId().has_value();
}

bool PortfolioDetailViewModel::globalDeductions() const {
  return portfolio_ && portfolio_->globalDeductions();
}

DetailOutcome PortfolioDetailViewModel::setGlobalDeductions(bool on) {
  // Without a selected portfolio this falls through to attempt, which reports the missing
  // portfolio instead of silently doing nothing.
  if (on == globalDeductions() && hasPortfolio()) return {};
  return attempt([&] { portfolio_->setGlobalDeductions(on); }, QString());
}

std::vector<std::string> PortfolioDetailViewModel::feeTickers() const {
  std::vector<std::string> out;
  if (const PortfolioFigures* f = figures()) {
    for (const Holding& h : f->holdings) out.push_back(h.ticker);
  }
  return out;
}

std::optional<std::string> PortfolioDetailViewModel::chosenTicker() const {
  if (globalDeductions()) return std::nullopt;
  const auto tickers = feeTickers();
  if (tickers.empty()) return std::nullopt;
  // The remembered ticker is never cleared, so a holding that is sold and bought again becomes the
  // choice again. Until then the first holding stands in.
  if (rememberedTicker_ && std::find(tickers.begin(), tickers.end(), *rememberedTicker_) != tickers.end())
    return rememberedTicker_;
  return tickers.front();
}

void PortfolioDetailViewModel::chooseTicker(const std::string& ticker) {
  // Emitting only on a real change stops a view that re-applies its current selection from looping
  // on changed.
  if (rememberedTicker_ == ticker) return;
  rememberedTicker_ = ticker;
  Q_EMIT changed();
}

bool PortfolioDetailViewModel::showsPools() const {
  if (!hasPortfolio()) return false;
  return globalDeductions() || !feeTickers().empty();
}

QString PortfolioDetailViewModel::poolTitle() const {
  if (globalDeductions()) return tr("One set for the whole portfolio");
  const auto ticker = chosenTicker();
  return ticker ? shortName(*ticker) : QString();
}

QString PortfolioDetailViewModel::poolSummary(const std::string& poolName) const {
  if (!portfolio_) return QStringLiteral("—");
  // chosenTicker() is empty in whole-portfolio mode, so the same call reads the portfolio-wide
  // pool.
  const PoolAmounts amounts = portfolio_->pool(chosenTicker(), poolName);
  QStringList parts;
  if (amounts.fixed > 0) {
    // A whole amount such as 25 is shown without decimals, while 12.5 gets two.
    const bool whole = std::floor(amounts.fixed) == amounts.fixed;
    parts << money(amounts.fixed, refCurrency(), whole ? 0 : 2);
  }
  if (amounts.pct > 0) parts << percentText(amounts.pct) + QStringLiteral(" %");
  return parts.isEmpty() ? QStringLiteral("—") : parts.join(QStringLiteral(" · "));
}

DetailOutcome PortfolioDetailViewModel::adjustPool(const std::string& poolName, PoolRow row, bool add,
                                                   const QString& text) {
  const std::optional<double> number = parseDecimal(text);
  // The negated comparison also rejects NaN. Blank, zero or negative input returns an empty
  // outcome, meaning nothing changed.
  if (!number || !(*number > 0)) return {};
  // For example, "5" on the percent row with add false gives fixed 0 and pct -5.
  const double change = add ? *number : -*number;
  const double fixed = row == PoolRow::fixed ? change : 0;
  const double pct = row == PoolRow::percent ? change : 0;
  const std::optional<std::string> ticker = chosenTicker();
  // In per-stock mode without holdings there is no pool to write, so this refuses before anything
  // is stored.
  if (!globalDeductions() && !ticker)
    return {false, tr("Log a trade first; fees and tax are set per stock or for the whole portfolio.")};
  return attempt([&] { portfolio_->adjustPool(ticker, poolName, fixed, pct); }, QString());
}

double PortfolioDetailViewModel::taxPct() const {
  return portfolio_ ? portfolio_->taxPct() : 0;
}

QString PortfolioDetailViewModel::taxFieldText() const {
  const double pct = taxPct();
  return pct > 0 ? percentText(pct) : QString();
}

DetailOutcome PortfolioDetailViewModel::saveTax(const QString& text) {
  QString cleaned = text;
  cleaned.remove(QLatin1Char('%'));
  cleaned = cleaned.trimmed();
  // Blank input means clearing the tax. For example, " 30 % " becomes "30" and then 30.
  std::optional<double> pct = cleaned.isEmpty() ? std::optional<double>(0) : parseDecimal(cleaned);
  if (!pct || *pct < 0 || *pct > 100) return {false, tr("Enter a percent from 0 to 100")};
  const double value = *pct;
  return attempt([&] { portfolio_->setTaxPct(value); }, tr("Tax set to %1 %").arg(percentText(value)));
}

QString PortfolioDetailViewModel::taxLine() const {
  const PortfolioFigures* f = figures();
  if (f == nullptr || !(taxPct() > 0)) return {};
  return tr("Tax on today's gain: %1").arg(money(f->tax(), refCurrency(), 0));
}

// ---- Portfolios ----

std::vector<DetailPortfolio> PortfolioDetailViewModel::portfolioRows() const {
  std::vector<DetailPortfolio> out;
  if (!portfolio_) return out;
  // Positions for all portfolios are computed once and then looked up by each portfolio's id.
  const auto all = vantory::positions(portfolio_->state());
  for (const PortfolioRef& ref : portfolio_->portfolios()) {
    DetailPortfolio row;
    row.id = ref.id;
    row.name = qs(ref.name);
    row.selected = portfolio_->selectedId() == ref.id;
    if (const auto* held = all.find(ref.id)) {
      for (const auto& entry : *held) {
        if (entry.value.shares > kOpenShares) ++row.holdings;
      }
    }
    row.holdingsText = row.holdings == 1 ? tr("1 holding") : tr("%1 holdings").arg(row.holdings);
    out.push_back(std::move(row));
  }
  return out;
}

bool PortfolioDetailViewModel::canDelete() const {
  return portfolio_ && portfolio_->portfolios().size() > 1;
}

bool PortfolioDetailViewModel::canMove() const {
  return canDelete() && hasHoldings();
}

std::optional<QString> PortfolioDetailViewModel::validName(const QString& text) {
  const QString name = text.trimmed();
  // The length is counted in UTF-16 code units, as QString::size reports it.
  if (name.isEmpty() || name.size() > kMaxNameLength) return std::nullopt;
  return name;
}

QString PortfolioDetailViewModel::nameOf(const std::string& id) const {
  if (!portfolio_) return {};
  for (const PortfolioRef& ref : portfolio_->portfolios()) {
    if (ref.id == id) return qs(ref.name);
  }
  return {};
}

QCoro::Task<DetailOutcome> PortfolioDetailViewModel::select(std::string id) {
  if (!portfolio_) co_return DetailOutcome{};
  // The local copy stays valid to test even if this object is destroyed while the select is
  // awaited.
  QPointer<PortfolioViewModel> vm = portfolio_;
  co_await vm->select(std::move(id));
  co_return DetailOutcome{true, QString()};
}

QCoro::Task<DetailOutcome> PortfolioDetailViewModel::create(QString name) {
  const std::optional<QString> valid = validName(name);
  if (!valid || !portfolio_) co_return DetailOutcome{};
  QPointer<PortfolioViewModel> vm = portfolio_;
  try {
    std::string created = co_await vm->createPortfolio(valid->toStdString());
    static_cast<void>(created);
  } catch (const RecordRejected& rejected) {
    co_return DetailOutcome{false, tr("Couldn't save: %1").arg(qs(rejected.message()))};
  } catch (const std::exception& failed) {
    co_return DetailOutcome{false, tr("Couldn't save: %1").arg(QString::fromUtf8(failed.what()))};
  }
  co_return DetailOutcome{true, QString()};
}

DetailOutcome PortfolioDetailViewModel::rename(const std::string& id, const QString& name) {
  const std::optional<QString> valid = validName(name);
  // An invalid or unchanged name yields the "changed nothing" outcome. An unknown id has an empty
  // name, so it still goes on to the write.
  if (!valid || *valid == nameOf(id)) return {};
  return attempt([&] { portfolio_->renamePortfolio(id, valid->toStdString()); }, QString());
}

DetailOutcome PortfolioDetailViewModel::remove(const std::string& id) {
  // The last portfolio stays: every trade needs one to live in.
  if (!canDelete()) return {false, tr("You need at least one portfolio.")};
  return attempt([&] { portfolio_->deletePortfolio(id); }, QString());
}

std::vector<MoveCandidate> PortfolioDetailViewModel::moveCandidates() const {
  std::vector<MoveCandidate> out;
  const PortfolioFigures* f = figures();
  if (f == nullptr) return out;
  for (const Holding& h : f->holdings) {
    out.push_back({h.ticker, shortName(h.ticker), tr("%1 sh").arg(sharesText(h.shares()))});
  }
  return out;
}

std::vector<PortfolioRef> PortfolioDetailViewModel::moveTargets() const {
  std::vector<PortfolioRef> out;
  if (!portfolio_) return out;
  for (const PortfolioRef& ref : portfolio_->portfolios()) {
    // selectedId() is optional, so when nothing is selected every portfolio is offered.
    if (ref.id != portfolio_->selectedId()) out.push_back(ref);
  }
  return out;
}

QCoro::Task<DetailOutcome> PortfolioDetailViewModel::move(std::vector<std::string> tickers,
                                                          std::string targetId) {
  // moving_ blocks a second move while one is still awaited. The blocked call gets the "changed
  // nothing" outcome.
  if (moving_ || tickers.empty() || !portfolio_) co_return DetailOutcome{};
  const QString target = nameOf(targetId);
  // An unknown target id has no name, so it is refused before anything is moved.
  if (target.isEmpty()) co_return DetailOutcome{};
  // This object may be destroyed while the move is awaited. Only when self is still alive are
  // moving_ and the signal touched afterwards.
  QPointer<PortfolioDetailViewModel> self(this);
  QPointer<PortfolioViewModel> vm = portfolio_;
  moving_ = true;
  // Emitting before the await lets views show the running move. The matching reset below runs on
  // success and on failure alike.
  Q_EMIT changed();
  DetailOutcome outcome;
  try {
    const int moved = co_await vm->moveHoldings(std::move(tickers), std::move(targetId));
    outcome = {true, tr("Moved %1 to %2").arg(moved).arg(target)};
  } catch (const RecordRejected& rejected) {
    outcome = {false, tr("Couldn't move: %1").arg(qs(rejected.message()))};
  } catch (const std::exception& failed) {
    outcome = {false, tr("Couldn't move: %1").arg(QString::fromUtf8(failed.what()))};
  }
  if (self) {
    moving_ = false;
    Q_EMIT changed();
  }
  co_return outcome;
}

}  // namespace vantory
