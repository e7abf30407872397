/*
 * Holds the state of one trade entry and turns it into a record. `pick`, `search` and the setters
 * change the entry and emit `changed`, and `save` checks it and appends a "trade.add" or
 * "trade.amend" record. Each coroutine keeps a `QPointer` to itself and checks it after every
 * `co_await`, because a handler of `changed` or the view may destroy the model meanwhile.
 * `pickCount_` and the shared counter of `LatestSearch` let answers that arrive late be dropped.
 * Failures are kept either as a `TradeError` with an optional message or as a finished failure
 * text, and the failure text wins when shown.
 */
#include "ui/features/log_trade/view_models/log_trade_view_model.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <QPointer>
#include <QRegularExpression>
#include <cmath>
#include <utility>

#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "data/storage/clock.h"
#include "domain/ids.h"
#include "domain/ledger_math.h"
#include "domain/record_builders.h"
#include "l10n/language.h"
#include "ui/core/format.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {

namespace {

// Shares of a sell may exceed what is held by this much (rounding of typed decimals).
constexpr double kSellSlack = 0.000000001;
// Stored and typed values closer than this are the same value.
constexpr double kSameValue = 0.000000000001;

}  // namespace

// The counter is copied into the coroutine so it stays alive even if the `LatestSearch` is
// destroyed mid-search. Each run takes the next number; if run A gets 1 and run B then gets 2, A
// resumes, sees 2 ≠ 1 and returns nothing. Blank text skips the service and returns a
// default-built `InstrumentSearch`.
QCoro::Task<std::optional<InstrumentSearch>> LatestSearch::run(QString text) {
  const std::shared_ptr<std::uint64_t> counter = counter_;
  const std::uint64_t mine = ++*counter;
  const std::string trimmed = text.trimmed().toStdString();
  InstrumentSearch found;
  if (!trimmed.empty()) found = co_await market_.findInstruments(trimmed);
  if (*counter != mine) co_return std::nullopt;
  co_return found;
}

// The trade time starts at the clock's current time in local time; `init` replaces it for an
// edited trade.
LogTradeViewModel::LogTradeViewModel(TradeServices services, Options options, QObject* parent)
    : QObject(parent),
      services_(services),
      editTradeId_(std::move(options.editTradeId)),
      ticker_(std::move(options.ticker)),
      tradeTime_(services.clock.now().toLocalTime()) {}

LogTradeViewModel::~LogTradeViewModel() = default;

// Looked up in the current record state on each call, so it is null when not editing or when the
// trade is no longer in the state.
const Trade* LogTradeViewModel::editedTrade() const {
  if (!editTradeId_) return nullptr;
  return services_.records.state().trades().find(*editTradeId_);
}

// The ticker doubles as symbol and name, and the kind is always stock.
Instrument LogTradeViewModel::substituteInstrument(const std::string& ticker, const std::string& currency) {
  Instrument instrument;
  instrument.ticker = ticker;
  instrument.symbol = ticker;
  instrument.name = ticker;
  instrument.kind = AssetKind::stock;
  instrument.currency = currency;
  return instrument;
}

// A new trade with a ticker goes through `pick` only when the instrument cache knows it; otherwise
// nothing is chosen. An edit takes buy or sell from the sign of the stored shares and turns market
// price off so the stored price is used.
QCoro::Task<void> LogTradeViewModel::init() {
  QPointer<LogTradeViewModel> self(this);
  if (!editTradeId_) {
    if (!ticker_) co_return;
    std::optional<Instrument> cached = services_.market.instrument(*ticker_);
    if (!cached) co_return;
    co_await pick(std::move(*cached));
    co_return;
  }
  const Trade* trade = editedTrade();
  if (trade == nullptr) co_return;
  buy_ = trade->shares > 0;
  marketPrice_ = false;
  // If the stored time cannot be parsed, the trade time stays at the constructor's "now".
  if (const auto at = parseIsoInstant(trade->tradeTime)) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at->time_since_epoch()).count();
    tradeTime_ = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
  }
  // When the cache lacks the ticker, a substitute carrying the trade's native currency is used, so
  // the currency still matches the record.
  instrument_ = services_.market.instrument(std::string(trade->ticker));
  if (!instrument_)
    instrument_ = substituteInstrument(std::string(trade->ticker), std::string(trade->nativeCurrency));
  if (self) Q_EMIT changed();
}

QCoro::Task<void> LogTradeViewModel::pick(Instrument instrument) {
  QPointer<LogTradeViewModel> self(this);
  // Marks this pick as the newest; `clearStock` and later picks raise the count past it.
  const std::uint64_t mine = ++pickCount_;
  results_.clear();
  clearError();
  quote_.reset();
  const std::string symbol = instrument.ticker;
  instrument_ = std::move(instrument);
  // Views show the choice at once; the quote follows.
  Q_EMIT changed();
  // A handler of `changed` may have destroyed the model.
  if (!self) co_return;
  MarketData& market = services_.market;
  std::optional<Quote> quote = co_await market.quote(symbol);
  // Gone, or another stock was chosen while this quote was on its way.
  if (!self || pickCount_ != mine) co_return;
  quote_ = std::move(quote);
  // Without a quote the price must be typed. Market price is not turned back on by a later quote;
  // `setMarketPrice` must be called again.
  if (!quote_) marketPrice_ = false;
  Q_EMIT changed();
}

void LogTradeViewModel::clearStock() {
  // Bumping the count makes a quote still on its way for the cleared stock be dropped in `pick`.
  ++pickCount_;
  instrument_.reset();
  quote_.reset();
  Q_EMIT changed();
}

QCoro::Task<void> LogTradeViewModel::search(QString text) {
  QPointer<LogTradeViewModel> self(this);
  // Made on first use; the same searcher is reused so every later search can overtake the earlier
  // ones.
  if (!search_) search_ = std::make_unique<LatestSearch>(services_.market);
  // Stored before waiting, so `typedInstrument` and the blank check below read the newest text
  // even if this answer is dropped.
  searchText_ = text.trimmed();
  searchPending_ = !searchText_.isEmpty();
  std::optional<InstrumentSearch> found = co_await search_->run(std::move(text));
  // An overtaken answer changes nothing; `searchPending_` stays true until the newer search
  // answers.
  if (!self || !found) co_return;
  searchPending_ = false;
  std::vector<Instrument> results = std::move(found->found);
  // For example, ten results are cut to the first six.
  if (results.size() > kMaxResults) results.resize(kMaxResults);
  results_ = std::move(results);
  // A blank search asks nothing and so says nothing of the service.
  if (!searchText_.isEmpty()) searchReached_ = found->reached;
  // No quote can come while the service is out of reach: the price has to be typed.
  if (!searchReached_ && !instrument_) marketPrice_ = false;
  Q_EMIT changed();
}

void LogTradeViewModel::setBuy(bool buy) {
  buy_ = buy;
  clearError();
  Q_EMIT changed();
}

void LogTradeViewModel::clearError() {
  error_.reset();
  errorMessage_.reset();
  failure_.clear();
}

void LogTradeViewModel::setMarketPrice(bool on) {
  // Asking for market price without a quote leaves it off.
  marketPrice_ = on && quote_.has_value();
  Q_EMIT changed();
}

void LogTradeViewModel::setDate(const QDate& date) {
  // Only the date changes; the time of day is kept.
  tradeTime_ = QDateTime(date, tradeTime_.time());
  Q_EMIT changed();
}

double LogTradeViewModel::sellable() const {
  // Falls back to the typed ticker so an offline sell is checked against its holding too.
  return sellableOf(instrument_ ? instrument_ : typedInstrument());
}

// Holding 10 shares while editing a sell of 4 gives 14, because the edited sell's shares are
// counted back before it is replaced.
double LogTradeViewModel::sellableOf(const std::optional<Instrument>& instrument) const {
  if (!instrument) return 0;
  double shares = 0;
  if (const auto holding = services_.portfolio.holding(instrument->ticker)) shares = holding->shares();
  if (const Trade* trade = editedTrade(); trade != nullptr && trade->shares < 0)
    shares += std::abs(trade->shares);
  return shares;
}

std::string LogTradeViewModel::lastBroker() const {
  return services_.prefs.get("last_broker").value_or(std::string());
}

std::optional<TradeOriginal> LogTradeViewModel::original() const {
  const Trade* trade = editedTrade();
  if (trade == nullptr) return std::nullopt;
  return TradeOriginal{std::string(trade->broker), trade->priceNative, std::abs(trade->shares)};
}

// The quote's currency comes first, then the picked instrument's, then the typed ticker's, else
// empty.
std::string LogTradeViewModel::tradeCurrency() const {
  if (quote_ && !quote_->currency.empty()) return quote_->currency;
  if (instrument_) return instrument_->currency;
  if (const std::optional<Instrument> typed = typedInstrument()) return typed->currency;
  return {};
}

std::optional<Instrument> LogTradeViewModel::typedInstrument() const {
  // Only offline, with no stock picked and not editing. The shape is capitals, digits, "&" and
  // "-", with an optional dot and 1–3 letter suffix, e.g. "VOLV-B.ST", at most 20 characters.
  if (searchReached_ || instrument_ || editTradeId_) return std::nullopt;
  const QString text = searchText_.toUpper();
  static const QRegularExpression shape(QStringLiteral("^[A-Z0-9][A-Z0-9&-]*(\\.[A-Z]{1,3})?$"));
  if (!shape.match(text).hasMatch() || text.size() > 20) return std::nullopt;
  const std::string ticker = text.toStdString();
  if (std::optional<Instrument> known = services_.market.instrument(ticker)) {
    if (!known->currency.empty()) return known;
  }
  for (const Instrument& listed : results_) {
    if (listed.ticker == ticker && !listed.currency.empty()) return listed;
  }
  // A bare word is taken for a ticker only when typed in capitals and no known name holds it:
  // "volvo" or "Tesla" is a name, not a listing on a US exchange.
  if (!text.contains(QLatin1Char('.'))) {
    // Differs only when the user typed lower-case letters, so "aapl" is refused while "AAPL" may
    // pass.
    if (searchText_ != text) return std::nullopt;
    for (const Instrument& listed : results_) {
      if (QString::fromStdString(listed.name).contains(searchText_, Qt::CaseInsensitive)) return std::nullopt;
    }
  }
  const std::optional<std::string> currency = currencyOfTicker(ticker);
  if (!currency) return std::nullopt;
  return substituteInstrument(ticker, *currency);
}

// Today's trade keeps the exact current instant; any other date gets noon local time, so yesterday
// becomes yesterday at 12:00.
QDateTime LogTradeViewModel::tradeInstant(const QDate& date, const QDateTime& now) {
  const QDateTime local = now.toLocalTime();
  if (date == local.date()) return now;
  return QDateTime(date, QTime(12, 0), Qt::LocalTime);
}

// Clears any reported failure so this error is what `errorText` shows; always returns false so
// callers can `co_return` it.
bool LogTradeViewModel::fail(TradeError error, std::optional<std::string> message) {
  failure_.clear();
  error_ = error;
  errorMessage_ = std::move(message);
  Q_EMIT changed();
  return false;
}

QCoro::Task<bool> LogTradeViewModel::save(QString broker, std::optional<double> price,
                                          std::optional<double> shares) {
  // Out of reach of the quote service, a ticker typed in full stands for the stock, priced by hand.
  const std::optional<Instrument> typed = instrument_ ? std::optional<Instrument>() : typedInstrument();
  // Checks run in order: stock, shares, price, oversell, later sells. `!(x > 0)` also refuses NaN.
  const std::optional<Instrument> stock = instrument_ ? instrument_ : typed;
  if (!stock) co_return fail(TradeError::pickStock);
  if (!shares || !(*shares > 0)) co_return fail(TradeError::shares);
  std::optional<double> unitPrice = price;
  // A typed ticker never uses market price, even if the flag is on.
  const bool atMarket = marketPrice_ && !typed;
  if (atMarket) unitPrice = quote_ ? std::optional<double>(quote_->price) : std::nullopt;
  if (!unitPrice || !(*unitPrice > 0)) co_return fail(TradeError::price);
  const double count = *shares;
  if (!buy_) {
    const double held = sellableOf(stock);
    // Holding 3 lets a sell of 3.0000000001 through, but not 3.01.
    if (count > held + kSellSlack) {
      errorSellable_ = held;
      co_return fail(TradeError::oversell);
    }
  }
  const double signedShares = buy_ ? count : -count;
  // Refuses an edit whose new signed share count would leave a later sell without shares to sell.
  if (editTradeId_ && !keepsPositions(services_.records.state(), *editTradeId_, false, signedShares))
    co_return fail(TradeError::breaksLaterSell);
  const std::string brokerText = broker.trimmed().toStdString();

  // Everything the writing needs is copied first: the appends go ahead even when the view that
  // asked goes away while the portfolio is being made.
  QPointer<LogTradeViewModel> self(this);
  // A copy of the references, usable after `this` is gone.
  const TradeServices services = services_;
  saving_ = true;
  try {
    if (const std::optional<std::string> editId = editTradeId_) {
      const std::optional<TradeOriginal> stored = original();
      TradeAmend change;
      if (stored) {
        // Only fields that differ are amended; typing the stored price 100 again changes nothing.
        // With no difference, or the trade gone from the state, no record is appended.
        if (std::abs(stored->shares - count) > kSameValue) change.shares = signedShares;
        if (std::abs(stored->price - *unitPrice) > kSameValue) {
          change.priceNative = *unitPrice;
          change.enteredPrice = *unitPrice;
        }
        if (brokerText != stored->broker) change.broker = brokerText;
      }
      if (!change.empty()) services.records.append(tradeAmend(*editId, change));
    } else {
      const std::string ticker = stock->ticker;
      const std::string currency = tradeCurrency();
      const std::string priceSource = atMarket ? "market" : "typed";
      const QDate date = tradeTime_.date();
      const double tradePrice = *unitPrice;
      // The selected portfolio is read here rather than through ensurePortfolio's result, which in
      // that case hands back a member that QCoro's return_value(U&&) moves out of the view model.
      std::string portfolioId;
      // An empty selected id counts as none, so a portfolio is ensured instead.
      if (const std::optional<std::string>& selected = services.portfolio.selectedId();
          selected && !selected->empty())
        portfolioId = *selected;
      else
        portfolioId = co_await services.portfolio.ensurePortfolio();
      // Read after the possible wait, so today's trade gets the instant of writing.
      const QDateTime when = tradeInstant(date, services.clock.now());
      services.records.append(
          tradeAdd(newId(services.clock.instant()), {.portfolioId = portfolioId,
                                                     .ticker = ticker,
                                                     .shares = signedShares,
                                                     .priceNative = tradePrice,
                                                     .nativeCurrency = currency,
                                                     .enteredPrice = tradePrice,
                                                     .enteredCurrency = currency,
                                                     .tradeTime = isoUtc(Clock::toInstant(when)),
                                                     .priceSource = priceSource,
                                                     .broker = brokerText}));
    }
  } catch (const RecordRejected& rejected) {
    // With the model gone its members must not be touched; false still tells the caller nothing
    // was saved.
    if (!self) co_return false;
    saving_ = false;
    co_return fail(TradeError::rejected, rejected.message());
  } catch (...) {
    // Other exceptions leave the model usable and reach the caller, which may pass them to
    // `reportFailure`.
    if (self) saving_ = false;
    throw;
  }
  // Written even when the view is gone; an empty broker leaves the stored preference as it was.
  if (!brokerText.empty()) services.prefs.set("last_broker", brokerText);
  if (!self) co_return true;
  saving_ = false;
  clearError();
  Q_EMIT changed();
  co_return true;
}

void LogTradeViewModel::reportFailure(const std::exception& error) {
  // The typed error is cleared so the failure text alone is shown.
  error_.reset();
  errorMessage_.reset();
  failure_ = failureText(error);
  Q_EMIT changed();
}

namespace {

// Why writing to the database failed, as a clause after "wasn't saved: ".
QString failureReason(const std::exception& error) {
  if (const auto* rejected = dynamic_cast<const RecordRejected*>(&error))
    return QString::fromStdString(rejected->message());
  if (const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&error)) {
    // The low byte of an extended result code is its primary code, so SQLITE_BUSY_SNAPSHOT (517)
    // maps to SQLITE_BUSY (5).
    switch (sqlite->getErrorCode() & 0xff) {
      case SQLITE_READONLY:
        return LogTradeViewModel::tr("the database file is read-only.");
      case SQLITE_FULL:
        return LogTradeViewModel::tr("the disk is full.");
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
        return LogTradeViewModel::tr("another program is using the database. Try again.");
      default:
        return LogTradeViewModel::tr("the database could not be written to (%1).")
            .arg(QString::fromUtf8(sqlite->getErrorStr()));
    }
  }
  // Any other exception shows its own `what()` text.
  return LogTradeViewModel::tr("something went wrong (%1).").arg(QString::fromUtf8(error.what()));
}

}  // namespace

QString LogTradeViewModel::failureText(const std::exception& error) {
  return tr("The trade wasn't saved: %1").arg(failureReason(error));
}

QString LogTradeViewModel::deleteFailureText(const std::exception& error) {
  return tr("The trade wasn't deleted: %1").arg(failureReason(error));
}

QString LogTradeViewModel::unreachableText() {
  return tr("Quote service out of reach: known stocks only, or a full ticker like VOLV-B.ST.");
}

QString LogTradeViewModel::errorText() const {
  // A reported failure wins over a typed error.
  if (!failure_.isEmpty()) return failure_;
  if (!error_) return {};
  return textFor(*error_, errorSellable_, errorMessage_.value_or(std::string()));
}

QString LogTradeViewModel::textFor(TradeError error, double sellable, const std::string& message) {
  switch (error) {
    case TradeError::pickStock:
      return tr("Pick a stock first.");
    case TradeError::shares:
      return tr("Enter a number of shares above 0.");
    case TradeError::price:
      return tr("Enter a price above 0.");
    case TradeError::oversell:
      // The held amount is formatted for the current language, the value taken when the oversell
      // was found.
      return tr("You own %1. You can't sell more than that.")
          .arg(formatNumber(Language::currentName(), sellable));
    case TradeError::breaksLaterSell:
      return tr("That would leave a later sell selling shares you no longer hold. Change that sell first.");
    case TradeError::rejected:
      return tr("This trade can't be saved: %1").arg(QString::fromStdString(message));
  }
  // Reached only by a value outside the enum.
  return {};
}

}  // namespace vantory
