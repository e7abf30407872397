/*
 * Builds a slide-up sheet for logging a buy or sell, or for editing a trade, on top of a
 * LogTradeViewModel, plus the question shown before a trade is deleted. The constructor builds the
 * widgets and wires each input to a model setter. The model's changed signal runs refresh, which
 * reads all of the model's state back into the widgets. start must run once after construction: it
 * awaits the model's init and fills the inputs. Saving and deleting are coroutines that check a
 * QPointer after each await. showLogTradeSheet puts the sheet in a bottom sheet and starts it;
 * confirmDeleteTrade asks the question and voids the trade itself.
 */
#include "ui/features/log_trade/views/log_trade_sheet.h"

#include <QBoxLayout>
#include <QDebug>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPolygonF>
#include <exception>
#include <utility>

#include "data/logging.h"
#include "data/repositories/record_repository.h"
#include "data/services/market_data.h"
#include "data/storage/clock.h"
#include "domain/ledger_math.h"
#include "l10n/language.h"
#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"
#include "ui/core/icons.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/choice_chip.h"
#include "ui/core/kit/date_picker.h"
#include "ui/core/kit/notice.h"
#include "ui/core/kit/segmented.h"
#include "ui/core/kit/sheet.h"
#include "ui/core/kit/text_field.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/theme.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {

namespace {

// A waste bin outline, for the delete action.
QIcon binIcon(const QColor& colour) {
  // The pixmap is 36 device pixels at ratio 2, so the strokes below are drawn on an 18 by 18
  // logical grid, and every coordinate stays inside it.
  QPixmap pixmap(36, 36);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(colour, 1.5);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  // The lid line goes across the top, then the handle above it, the tapered body, and two inner
  // slats.
  painter.drawLine(QPointF(3, 5), QPointF(15, 5));
  painter.drawPolyline(QPolygonF({QPointF(7, 5), QPointF(7, 3), QPointF(11, 3), QPointF(11, 5)}));
  painter.drawPolyline(
      QPolygonF({QPointF(4.5, 5), QPointF(5.5, 15.5), QPointF(12.5, 15.5), QPointF(13.5, 5)}));
  painter.drawLine(QPointF(7.5, 8), QPointF(7.8, 13));
  painter.drawLine(QPointF(10.5, 8), QPointF(10.2, 13));
  painter.end();
  return QIcon(pixmap);
}

// Every caption in the sheet shares this muted 11.5-point style; retranslate gives it its text
// later.
TextLine* caption(QWidget* parent) {
  return new TextLine(QString(), Fonts::body(11.5), &VantoryColors::muted, parent);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// LogTradeSheet

LogTradeSheet::LogTradeSheet(TradeServices services, LogTradeViewModel::Options options, QWidget* parent)
    : QWidget(parent),
      services_(services),
      model_(new LogTradeViewModel(services, std::move(options), this)) {
  setObjectName(QStringLiteral("logTradeSheet"));
  // In edit mode the side switch, the Change button and the price chips are hidden and the date
  // cannot be changed, so an edited trade keeps its stock, side and date.
  const bool editing = model_->editing();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 22, 24, 24);
  column->setSpacing(12);

  title_ = new TextLine(QString(), Fonts::title(21, -0.01), &VantoryColors::text, this);
  title_->setLineHeight(1.25);
  column->addWidget(title_);

  side_ = new Segmented({QStringLiteral("buy"), QStringLiteral("sell")}, {QString(), QString()},
                        QStringLiteral("buy"), this);
  side_->setVisible(!editing);
  connect(side_, &Segmented::changeRequested, this,
          [this](const QString& value) { model_->setBuy(value == QStringLiteral("buy")); });
  column->addWidget(side_);

  stockCaption_ = caption(this);
  column->addWidget(stockCaption_);
  search_ = new PcTextField(QString(), false, false, this);
  search_->setObjectName(QStringLiteral("sheetSearch"));
  search_->addAction(icon(IconName::search, vantoryColors().muted, 16), QLineEdit::LeadingPosition);
  // The search task is not awaited. rebuildResults runs at once, so the list shows "Searching…"
  // before the answer arrives; the answer comes through the model's changed signal and refresh.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    static_cast<void>(model_->search(text));
    rebuildResults();
  });
  column->addWidget(search_);
  unreachable_ = new QLabel(this);
  unreachable_->setObjectName(QStringLiteral("sheetUnreachable"));
  unreachable_->setWordWrap(true);
  unreachable_->setFont(Fonts::body(12.5));
  unreachable_->hide();
  column->addWidget(unreachable_);
  resultsBox_ = new QWidget(this);
  resultsLayout_ = new QVBoxLayout(resultsBox_);
  resultsLayout_->setContentsMargins(0, 0, 0, 0);
  resultsLayout_->setSpacing(2);
  noMatches_ = new TextLine(QString(), Fonts::body(13), &VantoryColors::muted, resultsBox_);
  resultsLayout_->addWidget(noMatches_);
  column->addWidget(resultsBox_);

  chosenBox_ = new QWidget(this);
  auto* chosenLayout = new QHBoxLayout(chosenBox_);
  chosenLayout->setContentsMargins(0, 0, 0, 0);
  chosen_ = new TextLine(QString(), Fonts::body(14, QFont::DemiBold), &VantoryColors::text, chosenBox_);
  change_ = new QPushButton(chosenBox_);
  change_->setObjectName(QStringLiteral("sheetChange"));
  change_->setVisible(!editing);
  // The search text is cleared before the stock, so the search field that refresh shows again
  // starts empty.
  connect(change_, &QPushButton::clicked, this, [this] {
    search_->clear();
    model_->clearStock();
  });
  chosenLayout->addWidget(chosen_, 1);
  chosenLayout->addWidget(change_, 0);
  column->addWidget(chosenBox_);

  // Shares and price sit side by side in two equally stretched columns, with captions above the
  // inputs.
  auto* figures = new QGridLayout();
  figures->setHorizontalSpacing(12);
  figures->setVerticalSpacing(5);
  sharesCaption_ = caption(this);
  priceCaption_ = caption(this);
  shares_ = new PcTextField(QString(), true, true, this);
  price_ = new PcTextField(QString(), true, true, this);
  shares_->setObjectName(QStringLiteral("sheetShares"));
  price_->setObjectName(QStringLiteral("sheetPrice"));
  shares_->setFont(Fonts::mono(15));
  price_->setFont(Fonts::mono(15));
  figures->addWidget(sharesCaption_, 0, 0);
  figures->addWidget(priceCaption_, 0, 1);
  figures->addWidget(shares_, 1, 0);
  figures->addWidget(price_, 1, 1);
  figures->setColumnStretch(0, 1);
  figures->setColumnStretch(1, 1);
  column->addLayout(figures);

  chips_ = new QWidget(this);
  auto* chipsLayout = new QHBoxLayout(chips_);
  chipsLayout->setContentsMargins(0, 0, 0, 0);
  chipsLayout->setSpacing(8);
  marketChip_ = new ChoiceChip(QString(), chips_);
  typedChip_ = new ChoiceChip(QString(), chips_);
  marketChip_->setObjectName(QStringLiteral("sheetMarketChip"));
  typedChip_->setObjectName(QStringLiteral("sheetTypedChip"));
  chipsLayout->addWidget(marketChip_);
  chipsLayout->addWidget(typedChip_);
  chipsLayout->addStretch(1);
  // Each chip only tells the model which price source to use; refresh then sets the checked states
  // and the price field.
  connect(marketChip_, &QPushButton::clicked, this, [this] { model_->setMarketPrice(true); });
  connect(typedChip_, &QPushButton::clicked, this, [this] { model_->setMarketPrice(false); });
  chips_->setVisible(!editing);
  column->addWidget(chips_);

  auto* dateBroker = new QGridLayout();
  dateBroker->setHorizontalSpacing(12);
  dateBroker->setVerticalSpacing(5);
  dateCaption_ = caption(this);
  brokerCaption_ = caption(this);
  date_ = new QPushButton(this);
  date_->setObjectName(QStringLiteral("sheetDate"));
  date_->setFixedHeight(PcTextField::kHeight);
  date_->setEnabled(!editing);
  // The date is chosen in a picker rather than typed; the button just shows the model's date.
  connect(date_, &QPushButton::clicked, this, &LogTradeSheet::openDatePicker);
  broker_ = new PcTextField(QString(), false, false, this);
  broker_->setObjectName(QStringLiteral("sheetBroker"));
  dateBroker->addWidget(dateCaption_, 0, 0);
  dateBroker->addWidget(brokerCaption_, 0, 1);
  dateBroker->addWidget(date_, 1, 0);
  dateBroker->addWidget(broker_, 1, 1);
  dateBroker->setColumnStretch(0, 1);
  dateBroker->setColumnStretch(1, 1);
  column->addLayout(dateBroker);

  error_ = new TextLine(QString(), Fonts::body(13), &VantoryColors::loss, this);
  error_->setObjectName(QStringLiteral("sheetError"));
  column->addWidget(error_);

  save_ = new PcButton(QString(), PcButton::Look::filled, this);
  save_->setSize(PcButton::Size::large);
  save_->setObjectName(QStringLiteral("sheetSave"));
  // saveTrade is not awaited here; its busy_ flag and the disabled button keep clicks from
  // overlapping.
  connect(save_, &QPushButton::clicked, this, [this] { static_cast<void>(saveTrade()); });
  column->addWidget(save_);

  delete_ = new PcButton(QString(), PcButton::Look::dangerOutlined, this);
  delete_->setSize(PcButton::Size::large);
  delete_->setObjectName(QStringLiteral("sheetDelete"));
  delete_->setVisible(editing);
  connect(delete_, &QPushButton::clicked, this, [this] { static_cast<void>(deleteTrade()); });
  column->addWidget(delete_);
  column->addStretch(1);

  // This signal is the only path from model state to the widgets: every input writes to the model,
  // and refresh reads all of it back.
  connect(model_, &LogTradeViewModel::changed, this, &LogTradeSheet::refresh);
  connect(&Theme::instance(), &Theme::changed, this, &LogTradeSheet::restyle);
  // Texts, colours and state are filled once here, before start has loaded anything, so the sheet
  // is complete when first shown.
  retranslate();
  restyle();
  refresh();
}

QString LogTradeSheet::priceText(double price, const QString& locale) {
  // The price is written with four decimals, then zeros are trimmed down to no fewer than two. For
  // 12.5 this gives "12.5000", and the loop chops while the point sits more than two places from
  // the end, stopping at "12.50". 1.23456 becomes "1.2346" and keeps all four. Only the point is
  // swapped for the locale's, so no grouping separators appear.
  QString text = QString::number(price, 'f', 4);
  // Trailing zeros beyond the second decimal go.
  while (text.endsWith(QLatin1Char('0')) && text.indexOf(QLatin1Char('.')) < text.size() - 3) text.chop(1);
  return text.replace(QLatin1Char('.'), QLocale(locale).decimalPoint());
}

QCoro::Task<void> LogTradeSheet::start() {
  // started_ turns a second call into a no-op, so the inputs are not filled again over what the
  // user typed.
  if (started_) co_return;
  started_ = true;
  // The sheet can be closed while init is awaited; the QPointer turns null then and the rest is
  // skipped.
  QPointer<LogTradeSheet> self(this);
  co_await model_->init();
  if (!self) co_return;
  const QString locale = Language::currentName();
  // A new trade starts with the last broker used. An edited trade gets its stored shares, price
  // and broker.
  if (!model_->editing()) {
    broker_->setText(QString::fromStdString(model_->lastBroker()));
  } else if (const auto original = model_->original()) {
    // Every stored decimal and no grouping, so that saving untouched fields changes nothing.
    shares_->setText(inputNumber(locale, original->shares));
    price_->setText(inputNumber(locale, original->price, 2));
    broker_->setText(QString::fromStdString(original->broker));
  }
  // Filling the inputs emits no model change, so refresh is called directly to show the loaded
  // state.
  refresh();
}

void LogTradeSheet::retranslate() {
  const bool editing = model_->editing();
  // The price caption is not set here, since it carries the currency and is written by refresh.
  title_->setText(editing ? tr("Edit trade") : tr("Log a trade"));
  side_->setLabels({tr("Buy"), tr("Sell")});
  stockCaption_->setText(tr("Stock"));
  search_->setHint(tr("Search by name or ticker"));
  change_->setText(tr("Change"));
  sharesCaption_->setText(tr("Shares"));
  marketChip_->setText(tr("Market price"));
  typedChip_->setText(tr("Price I paid"));
  dateCaption_->setText(tr("Date"));
  brokerCaption_->setText(tr("Broker") + QStringLiteral(" (") + tr("optional") + QStringLiteral(")"));
  save_->setText(editing ? tr("Save changes") : tr("Save trade"));
  delete_->setText(tr("Delete trade"));
}

void LogTradeSheet::restyle() {
  const VantoryColors& c = vantoryColors();
  // The bin icon is redrawn for each theme because its colour is baked into the pixmap.
  delete_->setIcon(binIcon(c.loss));
  unreachable_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(c.text)));
  // The Change button is drawn as a borderless text link in the create colour.
  change_->setStyleSheet(
      QStringLiteral("QPushButton { background: transparent; color: %1; border: none; %2 }")
          .arg(cssColor(pcCreateColour(c)), Fonts::bodyCss(14, 600)));
  date_->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                     "border-radius: 7px; text-align: left; padding: 0 10px; %4 }"
                     "QPushButton:disabled { color: %2; }")
          .arg(cssColor(c.inputFill), cssColor(c.text), cssColor(c.border), Fonts::bodyCss(13, 400)));
}

void LogTradeSheet::changeEvent(QEvent* event) {
  // refresh runs too, because it writes translated texts of its own: the price caption, the price
  // hint and the date in the locale's format.
  if (event->type() == QEvent::LanguageChange) {
    retranslate();
    refresh();
  }
  QWidget::changeEvent(event);
}

void LogTradeSheet::rebuildResults() {
  // The result list shows only while no stock is chosen and the search text is not blank. The
  // unreachable notice likewise shows only while no stock is chosen.
  const bool searching = !model_->instrument() && !search_->text().trimmed().isEmpty();
  resultsBox_->setVisible(searching);
  const bool unreachable = !model_->instrument() && model_->searchUnreachable();
  unreachable_->setText(LogTradeViewModel::unreachableText());
  unreachable_->setVisible(unreachable);
  if (!searching) return;
  // Until the first answer, an empty list means nothing yet, not no matches.
  noMatches_->setText(model_->searchPending() ? tr("Searching…") : tr("No matches"));
  // Buttons are rebuilt only when the results differ from the ones shown. An empty result list has
  // no buttons, so that case always falls through and just shows the no-matches line.
  if (shownResults_ == model_->searchResults() && !resultButtons_.empty()) return;
  for (QPushButton* b : resultButtons_) delete b;
  resultButtons_.clear();
  shownResults_ = model_->searchResults();
  const VantoryColors& c = vantoryColors();
  for (const Instrument& instrument : shownResults_) {
    // The name as title, the listing below it.
    auto* button = new QPushButton(resultsBox_);
    button->setObjectName(QStringLiteral("sheetResult"));
    button->setText(QString::fromStdString(instrument.name) + QLatin1Char('\n') +
                    QString::fromStdString(listingLine(instrument)));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; background: transparent; color: %1; "
                       "border: none; border-radius: 8px; padding: 6px 10px; %2 }"
                       "QPushButton:hover { background: %3; }")
            .arg(cssColor(c.text), Fonts::bodyCss(13, 500), cssColor(c.accentSoft)));
    // Each button captures its own copy of the instrument, so later changes to shownResults_ do
    // not alter what a click picks.
    const Instrument picked = instrument;
    connect(button, &QPushButton::clicked, this, [this, picked] { static_cast<void>(model_->pick(picked)); });
    resultsLayout_->addWidget(button);
    resultButtons_.push_back(button);
  }
  noMatches_->setVisible(shownResults_.empty());
}

void LogTradeSheet::refresh() {
  const bool editing = model_->editing();
  const std::optional<Instrument>& instrument = model_->instrument();
  const std::optional<Quote>& quote = model_->quote();
  const QString locale = Language::currentName();
  side_->setSelected(model_->buy() ? QStringLiteral("buy") : QStringLiteral("sell"));

  // The search field and the chosen-stock line take each other's place.
  search_->setVisible(!instrument);
  chosenBox_->setVisible(instrument.has_value());
  if (instrument) {
    // The instrument's own symbol wins; an empty one falls back to displaySymbol of the ticker.
    const QString symbol = QString::fromStdString(
        instrument->symbol.empty() ? displaySymbol(instrument->ticker) : instrument->symbol);
    chosen_->setText(QString::fromStdString(instrument->name) + QStringLiteral(" · ") + symbol);
  }
  rebuildResults();

  // A ticker typed in full while the quote service is out of reach has its currency too.
  const std::string currency =
      instrument ? instrument->currency
                 : (model_->typedInstrument() ? model_->typedInstrument()->currency : std::string());
  // With no chosen instrument and no typed currency, the caption is plain "Price". Otherwise the
  // currency is added in brackets after it.
  priceCaption_->setText(instrument || !currency.empty()
                             ? tr("Price") + QStringLiteral(" (") + QString::fromStdString(currency) +
                                   QStringLiteral(")")
                             : tr("Price"));
  // In market-price mode the field is read-only and mirrors the quote through priceText. Until a
  // quote arrives it stays empty with a "No price yet" hint. Typed mode leaves the user's text
  // alone.
  const bool market = model_->marketPrice();
  price_->setReadOnly(market);
  if (market) {
    price_->setHint(quote ? QString() : tr("No price yet"));
    if (quote)
      price_->setText(priceText(quote->price, locale));
    else
      price_->clear();
  } else {
    price_->setHint(QString());
  }
  // The quote's price is shown, not typed: muted.
  QString priceCss = pcInputDecoration(price_->placeholderText(), QMargins(10, 0, 10, 0)).styleSheet();
  if (market) priceCss += QStringLiteral("QLineEdit { color: %1; }").arg(cssColor(vantoryColors().muted));
  // The style sheet is set only when it changed, since refresh runs on every model change and
  // setting a sheet restyles the widget.
  if (price_->styleSheet() != priceCss) price_->setStyleSheet(priceCss);

  marketChip_->setChecked(market);
  // Market price can be chosen only while a quote exists.
  marketChip_->setEnabled(quote.has_value());
  typedChip_->setChecked(!market);

  QDateTime shownDate = model_->tradeTime();
  date_->setText(formatSkeleton(shownDate, QStringLiteral("yMMMd"), locale));

  const QString errorText = model_->errorText();
  error_->setText(errorText);
  error_->setVisible(!errorText.isEmpty());
  // Save stays disabled while saveTrade is awaiting the model.
  save_->setEnabled(!busy_);
  delete_->setVisible(editing);
}

void LogTradeSheet::openDatePicker() {
  // The date button is already disabled in edit mode; this return also keeps an edited trade's
  // date fixed if the slot is called directly.
  if (model_->editing()) return;
  // The picker opens on the trade's date and is given today from the services clock. Its choice
  // goes straight to the model, whose changed signal then updates the button.
  auto* picker = new DatePicker(model_->tradeTime().date(), services_.clock.now().toLocalTime().date(), this);
  picker->setObjectName(QStringLiteral("sheetDatePicker"));
  connect(picker, &DatePicker::chosen, model_, &LogTradeViewModel::setDate);
  picker->open();
}

QCoro::Task<void> LogTradeSheet::saveTrade() {
  // busy_ blocks a second save while one is running, together with the disabled button.
  if (busy_) co_return;
  QPointer<LogTradeSheet> self(this);
  busy_ = true;
  save_->setEnabled(false);
  // The inputs are read before the first await, so edits made while saving do not enter this save.
  // A field that cannot be parsed becomes nullopt and is left to the model to report.
  const std::optional<double> shares = parseDecimal(shares_->text());
  const std::optional<double> price = parseDecimal(price_->text());
  const QString broker = broker_->text();
  bool ok = false;
  try {
    // A thrown error is logged, and it is handed to the model only if the sheet still exists,
    // because the model is a child of the sheet and is destroyed with it.
    ok = co_await model_->save(broker, price, shares);
  } catch (const std::exception& e) {
    qCWarning(lcTrade).noquote() << QStringLiteral("Trade save failed: ") + QString::fromUtf8(e.what());
    if (self) model_->reportFailure(e);
  }
  // From here on the sheet is known to be alive, so busy_ is reset and refresh shows either the
  // model's error or the saved state.
  if (!self) co_return;
  busy_ = false;
  refresh();
  // On failure the sheet stays open with the model's error shown. On success it shows a notice,
  // then emits saved and closeRequested in that order.
  if (!ok) co_return;
  showNotice(this, tr("Trade saved"), QStringLiteral("tradeNotice"));
  Q_EMIT saved();
  Q_EMIT closeRequested();
}

QCoro::Task<void> LogTradeSheet::deleteTrade() {
  // Only an edited trade has an id; for a new trade this does nothing.
  const std::optional<std::string> id = model_->editTradeId();
  if (!id) co_return;
  QPointer<LogTradeSheet> self(this);
  // The confirmation does the voiding itself; the sheet only reacts when it reports true and is
  // still alive.
  const bool gone = co_await confirmDeleteTrade(this, services_, *id);
  if (!self || !gone) co_return;
  Q_EMIT deleted();
  Q_EMIT closeRequested();
}

// ---------------------------------------------------------------------------------------------
// Entry points

QDialog* showLogTradeSheet(QWidget* context, TradeServices services, std::optional<std::string> ticker,
                           std::optional<std::string> editTradeId) {
  // A ticker opens the sheet on that stock, and an edit id puts it in edit mode.
  LogTradeViewModel::Options options{std::move(ticker), std::move(editTradeId)};
  // The sheet is created without a parent and is handed to showBottomSheet inside the frame.
  auto* sheet = new LogTradeSheet(services, std::move(options));
  PcSheet* frame = showBottomSheet(context, sheet);
  frame->setObjectName(QStringLiteral("logTradeSheetFrame"));
  // Save and delete both end in closeRequested, which accepts the frame.
  QObject::connect(sheet, &LogTradeSheet::closeRequested, frame, &QDialog::accept);
  // start is not awaited: the frame is returned at once, and the fields fill in when the model's
  // init finishes.
  static_cast<void>(sheet->start());
  return frame;
}

QCoro::Task<bool> confirmDeleteTrade(QWidget* context, TradeServices services, std::string tradeId) {
  // Whether the trade may go is decided up front from the current records state. When it may not,
  // the dialog only explains why and offers OK.
  const bool allowed = keepsPositions(services.records.state(), tradeId, true);
  const VantoryColors& c = vantoryColors();
  PcSheet* dialog = questionFrame(context);
  dialog->setObjectName(allowed ? QStringLiteral("tradeDeleteDialog")
                                : QStringLiteral("tradeCantDeleteDialog"));
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 22, 24, 20);
  column->setSpacing(12);
  QLabel* title = questionTitle(
      allowed ? LogTradeSheet::tr("Delete this trade?") : LogTradeSheet::tr("Can't delete this trade"),
      dialog);
  title->setObjectName(QStringLiteral("tradeDeleteTitle"));
  QLabel* text = questionText(
      allowed ? LogTradeSheet::tr("Your position, average cost and gains are worked out again "
                                  "without it.")
              : LogTradeSheet::tr("A later sell needs its shares. Delete or change that sell first."),
      dialog);
  text->setObjectName(QStringLiteral("tradeDeleteText"));
  column->addWidget(title);
  column->addWidget(text);
  // Why the delete failed, when it did; the question stays open to try again or cancel.
  auto* failure = new QLabel(dialog);
  failure->setObjectName(QStringLiteral("tradeDeleteError"));
  failure->setWordWrap(true);
  failure->setFont(Fonts::body(13));
  failure->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(c.loss)));
  failure->hide();
  column->addWidget(failure);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  // All answer buttons share the question size and are parented to the dialog.
  const auto answerButton = [dialog](const QString& label, PcButton::Look look) {
    auto* button = new PcButton(label, look, dialog);
    button->setSize(PcButton::Size::question);
    return button;
  };
  if (allowed) {
    PcButton* cancel = answerButton(LogTradeSheet::tr("Cancel"), PcButton::Look::plain);
    cancel->setObjectName(QStringLiteral("tradeDeleteCancel"));
    PcButton* confirm = answerButton(LogTradeSheet::tr("Delete"), PcButton::Look::danger);
    confirm->setObjectName(QStringLiteral("tradeDeleteConfirm"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Voiding appends a void record for the trade id rather than removing anything. If the append
    // throws, the error text goes into the failure line, the dialog resizes to fit it, and the
    // question stays open, so accept runs only after a successful append.
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, failure, services, tradeId] {
      try {
        services.records.append(tradeVoid(tradeId));
      } catch (const std::exception& e) {
        qCWarning(lcTrade).noquote() << QStringLiteral("Trade delete failed: ") + QString::fromUtf8(e.what());
        failure->setText(LogTradeViewModel::deleteFailureText(e));
        failure->show();
        dialog->adjustSize();
        return;
      }
      dialog->accept();
    });
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
  } else {
    PcButton* ok = answerButton(LogTradeSheet::tr("OK"), PcButton::Look::plain);
    ok->setObjectName(QStringLiteral("tradeDeleteOk"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addWidget(ok);
  }
  column->addLayout(buttons);
  // context may be destroyed while the dialog waits; the QPointer keeps the notice from going to a
  // deleted widget.
  QPointer<QWidget> where(context);
  // "Delete" accepts only once the trade has been voided.
  const int answer = co_await awaitAnswer(dialog);
  // Both Cancel and the cannot-delete OK reject, so either way the result is false.
  if (!allowed || answer != QDialog::Accepted) co_return false;
  if (where != nullptr) showNotice(where, LogTradeSheet::tr("Trade deleted"), QStringLiteral("tradeNotice"));
  co_return true;
}

}  // namespace vantory
