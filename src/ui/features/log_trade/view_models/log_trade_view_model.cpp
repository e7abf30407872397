#include "ui/features/log_trade/view_models/log_trade_view_model.h"

#include <QPointer>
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

QCoro::Task<std::optional<std::vector<Instrument>>> LatestSearch::run(QString text) {
  const std::shared_ptr<std::uint64_t> counter = counter_;
  const std::uint64_t mine = ++*counter;
  const std::string trimmed = text.trimmed().toStdString();
  std::vector<Instrument> found;
  if (!trimmed.empty()) found = co_await market_.search(trimmed);
  if (*counter != mine) co_return std::nullopt;
  co_return found;
}

LogTradeViewModel::LogTradeViewModel(TradeServices services, Options options, QObject* parent)
    : QObject(parent),
      services_(services),
      editTradeId_(std::move(options.editTradeId)),
      ticker_(std::move(options.ticker)),
      tradeTime_(services.clock.now().toLocalTime()) {}

LogTradeViewModel::~LogTradeViewModel() = default;

const Trade* LogTradeViewModel::editedTrade() const {
  if (!editTradeId_) return nullptr;
  return services_.records.state().trades().find(*editTradeId_);
}

Instrument LogTradeViewModel::substituteInstrument(const std::string& ticker, const std::string& currency) {
  Instrument instrument;
  instrument.ticker = ticker;
  instrument.symbol = ticker;
  instrument.name = ticker;
  instrument.kind = AssetKind::stock;
  instrument.currency = currency;
  return instrument;
}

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
  if (const auto at = parseIsoInstant(trade->tradeTime)) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at->time_since_epoch()).count();
    tradeTime_ = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
  }
  instrument_ = services_.market.instrument(trade->ticker);
  if (!instrument_) instrument_ = substituteInstrument(trade->ticker, trade->nativeCurrency);
  if (self) Q_EMIT changed();
}

QCoro::Task<void> LogTradeViewModel::pick(Instrument instrument) {
  QPointer<LogTradeViewModel> self(this);
  const std::uint64_t mine = ++pickCount_;
  results_.clear();
  error_.reset();
  errorMessage_.reset();
  quote_.reset();
  const std::string symbol = instrument.ticker;
  instrument_ = std::move(instrument);
  // Views show the choice at once; the quote follows.
  Q_EMIT changed();
  if (!self) co_return;
  MarketData& market = services_.market;
  std::optional<Quote> quote = co_await market.quote(symbol);
  // Gone, or another stock was chosen while this quote was on its way.
  if (!self || pickCount_ != mine) co_return;
  quote_ = std::move(quote);
  if (!quote_) marketPrice_ = false;
  Q_EMIT changed();
}

void LogTradeViewModel::clearStock() {
  ++pickCount_;
  instrument_.reset();
  quote_.reset();
  Q_EMIT changed();
}

QCoro::Task<void> LogTradeViewModel::search(QString text) {
  QPointer<LogTradeViewModel> self(this);
  if (!search_) search_ = std::make_unique<LatestSearch>(services_.market);
  std::optional<std::vector<Instrument>> found = co_await search_->run(std::move(text));
  if (!self || !found) co_return;
  if (found->size() > kMaxResults) found->resize(kMaxResults);
  results_ = std::move(*found);
  Q_EMIT changed();
}

void LogTradeViewModel::setBuy(bool buy) {
  buy_ = buy;
  error_.reset();
  errorMessage_.reset();
  Q_EMIT changed();
}

void LogTradeViewModel::setMarketPrice(bool on) {
  marketPrice_ = on && quote_.has_value();
  Q_EMIT changed();
}

void LogTradeViewModel::setDate(const QDate& date) {
  tradeTime_ = QDateTime(date, tradeTime_.time());
  Q_EMIT changed();
}

double LogTradeViewModel::sellable() const {
  if (!instrument_) return 0;
  double shares = 0;
  if (const auto holding = services_.portfolio.holding(instrument_->ticker)) shares = holding->shares();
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
  return TradeOriginal{trade->broker, trade->priceNative, std::abs(trade->shares)};
}

std::string LogTradeViewModel::tradeCurrency() const {
  if (quote_ && !quote_->currency.empty()) return quote_->currency;
  return instrument_ ? instrument_->currency : std::string();
}

QDateTime LogTradeViewModel::tradeInstant(const QDate& date, const QDateTime& now) {
  const QDateTime local = now.toLocalTime();
  if (date == local.date()) return now;
  return QDateTime(date, QTime(12, 0), Qt::LocalTime);
}

bool LogTradeViewModel::fail(TradeError error, std::optional<std::string> message) {
  error_ = error;
  errorMessage_ = std::move(message);
  Q_EMIT changed();
  return false;
}

QCoro::Task<bool> LogTradeViewModel::save(QString broker, std::optional<double> price,
                                          std::optional<double> shares) {
  if (!instrument_) co_return fail(TradeError::pickStock);
  if (!shares || !(*shares > 0)) co_return fail(TradeError::shares);
  std::optional<double> unitPrice = price;
  if (marketPrice_) unitPrice = quote_ ? std::optional<double>(quote_->price) : std::nullopt;
  if (!unitPrice || !(*unitPrice > 0)) co_return fail(TradeError::price);
  const double count = *shares;
  if (!buy_) {
    const double held = sellable();
    if (count > held + kSellSlack) {
      errorSellable_ = held;
      co_return fail(TradeError::oversell);
    }
  }
  const double signedShares = buy_ ? count : -count;
  if (editTradeId_ && !keepsPositions(services_.records.state(), *editTradeId_, false, signedShares))
    co_return fail(TradeError::breaksLaterSell);
  const std::string brokerText = broker.trimmed().toStdString();

  // Everything the writing needs is copied first: the appends go ahead even when the view that
  // asked goes away while the portfolio is being made.
  QPointer<LogTradeViewModel> self(this);
  const TradeServices services = services_;
  saving_ = true;
  try {
    if (const std::optional<std::string> editId = editTradeId_) {
      const std::optional<TradeOriginal> stored = original();
      TradeAmend change;
      if (stored) {
        if (std::abs(stored->shares - count) > kSameValue) change.shares = signedShares;
        if (std::abs(stored->price - *unitPrice) > kSameValue) {
          change.priceNative = *unitPrice;
          change.enteredPrice = *unitPrice;
        }
        if (brokerText != stored->broker) change.broker = brokerText;
      }
      if (!change.empty()) services.records.append(tradeAmend(*editId, change));
    } else {
      const std::string ticker = instrument_->ticker;
      const std::string currency = tradeCurrency();
      const std::string priceSource = marketPrice_ ? "market" : "typed";
      const QDate date = tradeTime_.date();
      const double tradePrice = *unitPrice;
      // The selected portfolio is read here rather than through ensurePortfolio's result, which in
      // that case hands back a member that QCoro's return_value(U&&) moves out of the view model.
      std::string portfolioId;
      if (const std::optional<std::string>& selected = services.portfolio.selectedId();
          selected && !selected->empty())
        portfolioId = *selected;
      else
        portfolioId = co_await services.portfolio.ensurePortfolio();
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
    if (!self) co_return false;
    saving_ = false;
    co_return fail(TradeError::rejected, rejected.message());
  } catch (...) {
    if (self) saving_ = false;
    throw;
  }
  if (!brokerText.empty()) services.prefs.set("last_broker", brokerText);
  if (!self) co_return true;
  saving_ = false;
  error_.reset();
  errorMessage_.reset();
  Q_EMIT changed();
  co_return true;
}

QString LogTradeViewModel::errorText() const {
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
      return tr("You own %1. You can't sell more than that.")
          .arg(formatNumber(Language::currentName(), sellable));
    case TradeError::breaksLaterSell:
      return tr("That would leave a later sell selling shares you no longer hold. Change that sell first.");
    case TradeError::rejected:
      return tr("This trade can't be saved: %1").arg(QString::fromStdString(message));
  }
  return {};
}

}  // namespace vantory
