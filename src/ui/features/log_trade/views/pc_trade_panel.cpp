/*
 * Builds the desktop trade panel: a one-line form that logs a trade, with a pop-up list of stock
 * suggestions, and below it the current holdings, each with a quantity box and a Sell button. The
 * form works through a LogTradeViewModel that is created on first show and replaced after each
 * saved trade. The model's changed signal runs refreshForm, which also reopens TradeOptionsBox, a
 * child of the window placed under the stock field. The holdings follow the portfolio view model's
 * changed signal. Their rows are kept per ticker, ordered by shown_ and placed lazily through
 * LazyRows, and each sell runs its own short-lived model.
 */
#include "ui/features/log_trade/views/pc_trade_panel.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <algorithm>
#include <exception>
#include <set>
#include <utility>

#include "data/logging.h"
#include "data/repositories/prefs_repository.h"
#include "data/services/market_data.h"
#include "data/storage/clock.h"
#include "l10n/language.h"
#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"
#include "ui/core/kit/date_picker.h"
#include "ui/core/kit/dot.h"
#include "ui/core/kit/field.h"
#include "ui/core/kit/lazy_rows.h"
#include "ui/core/kit/rule.h"
#include "ui/core/kit/scroll_area.h"
#include "ui/core/kit/text_field.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/kit/text_styles.h"
#include "ui/core/kit/value_box.h"
#include "ui/core/theme.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {

namespace {

// A small calendar glyph in the muted colour.
class CalendarGlyph : public QWidget {
 public:
  // The glyph has a fixed 16-pixel square and is painted rather than loaded.
  explicit CalendarGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(vantoryColors().muted, 1.4);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // It draws the body, the line under its header, and two binding pins.
    painter.drawRoundedRect(QRectF(2, 3.5, 12, 10.5), 2, 2);
    painter.drawLine(QPointF(2, 6.8), QPointF(14, 6.8));
    painter.drawLine(QPointF(5.5, 2), QPointF(5.5, 4.5));
    painter.drawLine(QPointF(10.5, 2), QPointF(10.5, 4.5));
  }
};

// One suggestion: the display symbol, then the name.
class OptionRow : public QAbstractButton {
 public:
  OptionRow(QString symbol, QString name, QWidget* parent)
      : QAbstractButton(parent), symbol_(std::move(symbol)), name_(std::move(name)) {
    // The row takes no focus, so the stock field keeps the keyboard while the list is open and the
    // arrow keys move the highlight instead.
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(TradeOptionsBox::kRowHeight);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(symbol_ + QStringLiteral(" · ") + name_);
  }
  void setHighlighted(bool on) {
    highlighted_ = on;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const VantoryColors& c = vantoryColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Hover and the keyboard highlight share one rounded fill, inset 4 by 2 pixels.
    if (underMouse() || highlighted_) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(c.accentSoft);
      painter.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 6, 6);
    }
    const QFont symbolFont = Fonts::mono(13, QFont::DemiBold);
    const int symbolWidth = QFontMetrics(symbolFont).horizontalAdvance(symbol_);
    painter.setFont(symbolFont);
    painter.setPen(c.text);
    const QRect inner = rect().adjusted(12, 0, -12, 0);
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, symbol_);
    const QFont nameFont = Fonts::body(12);
    painter.setFont(nameFont);
    painter.setPen(c.muted);
    // The name starts 10 pixels after the measured symbol width and is elided to whatever width is
    // left.
    const QRect nameRect = inner.adjusted(symbolWidth + 10, 0, 0, 0);
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(nameFont).elidedText(name_, Qt::ElideRight, nameRect.width()));
  }

 private:
  QString symbol_;
  QString name_;
  bool highlighted_ = false;
};

// The instrument's own symbol wins; an empty one falls back to displaySymbol of the ticker.
QString displaySymbolOf(const Instrument& instrument) {
  return QString::fromStdString(instrument.symbol.empty() ? displaySymbol(instrument.ticker)
                                                          : instrument.symbol);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TradeOptionsBox

TradeOptionsBox::TradeOptionsBox(QWidget* parent)
    : QWidget(parent), scroll_(clearScrollArea(this)), list_(new QWidget()) {
  // The styled background is off because paintEvent draws the rounded frame itself.
  setAttribute(Qt::WA_StyledBackground, false);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(1, 4, 1, 4);
  scroll_->setFocusPolicy(Qt::NoFocus);
  list_->setAutoFillBackground(false);
  auto* rows = new QVBoxLayout(list_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  // The scroll area takes ownership of the list widget.
  scroll_->setWidget(list_);
  outer->addWidget(scroll_);
  // The box starts hidden; PcTradePanel::showOptions places and shows it.
  hide();
}

void TradeOptionsBox::setOptions(const std::vector<Instrument>& options) {
  // Old rows are deleted and the highlight reset, so an index from the previous list never points
  // into the new one.
  options_ = options;
  for (QWidget* row : rows_) delete row;
  rows_.clear();
  highlighted_ = -1;
  auto* layout = static_cast<QVBoxLayout*>(list_->layout());
  for (std::size_t i = 0; i < options_.size(); ++i) {
    auto* row = new OptionRow(displaySymbolOf(options_[i]), QString::fromStdString(options_[i].name), list_);
    // Each row captures its index, which is checked against options_ on click. The instrument is
    // copied before emitting, so a receiver that replaces the options does not leave the signal
    // with a dangling reference.
    connect(row, &QAbstractButton::clicked, this, [this, i] {
      if (i < options_.size()) {
        const Instrument chosenOne = options_[i];
        Q_EMIT chosen(chosenOne);
      }
    });
    layout->addWidget(row);
    rows_.push_back(row);
  }
}

QWidget* TradeOptionsBox::optionWidget(int index) const {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return nullptr;
  return rows_[static_cast<std::size_t>(index)];
}

void TradeOptionsBox::moveHighlight(int step) {
  if (rows_.empty()) return;
  const int count = static_cast<int>(rows_.size());
  // From no highlight, Down goes to the first row and Up to the last. Otherwise the step wraps:
  // with 3 rows, Up from row 0 gives (0 - 1 + 3) % 3 = 2.
  highlighted_ = highlighted_ < 0 ? (step > 0 ? 0 : count - 1) : (highlighted_ + step + count) % count;
  for (int i = 0; i < count; ++i)
    static_cast<OptionRow*>(rows_[static_cast<std::size_t>(i)])->setHighlighted(i == highlighted_);
  // The list scrolls so the highlighted row stays in view.
  scroll_->ensureWidgetVisible(rows_[static_cast<std::size_t>(highlighted_)]);
}

void TradeOptionsBox::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(c.border, 1));
  painter.setBrush(c.surface);
  // The frame is inset by half a pixel so the one-pixel border falls on whole pixels.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// ---------------------------------------------------------------------------------------------
// PcTradePanel

PcTradePanel::PcTradePanel(TradeServices services, QWidget* parent)
    : PcPanel(QString(), 18, 14, parent), services_(services) {
  setObjectName(QStringLiteral("pcTradePanel"));
  // The title comes from a source function, so it can be produced again in the current language.
  setTitleSource([] { return tr("Log a trade"); });

  auto* body = new QWidget();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  form_ = new QWidget(body);
  stock_ = new PcTextField(QString(), false, false);
  stock_->setObjectName(QStringLiteral("tradeStockInput"));
  // The filter lets the panel catch arrow, Enter and Escape keys and focus loss on the stock field
  // for the suggestion list.
  stock_->installEventFilter(this);
  // Shares and price show sample values as hints.
  shares_ = new PcTextField(QStringLiteral("10"), true, true);
  shares_->setObjectName(QStringLiteral("tradeSharesInput"));
  price_ = new PcTextField(QStringLiteral("248.50"), true, true);
  price_->setObjectName(QStringLiteral("tradePriceInput"));

  // The currency box shows the model's trade currency beside the price, or a dash when there is
  // none.
  currency_ = new TextLine(QString(), Fonts::mono(13), &VantoryColors::muted);
  currencyBox_ = new PcValueBox(currency_);
  currencyBox_->setFixedWidth(64);
  priceRow_ = new QWidget();
  auto* priceLayout = new QHBoxLayout(priceRow_);
  priceLayout->setContentsMargins(0, 0, 0, 0);
  priceLayout->setSpacing(6);
  priceLayout->addWidget(price_, 1);
  priceLayout->addWidget(currencyBox_, 0);

  auto* dateContent = new QWidget();
  auto* dateLayout = new QHBoxLayout(dateContent);
  dateLayout->setContentsMargins(0, 0, 0, 0);
  dateLayout->setSpacing(8);
  date_ = new TextLine(QString(), Fonts::mono(13), &VantoryColors::text, dateContent);
  dateLayout->addWidget(date_, 1);
  dateLayout->addWidget(new CalendarGlyph(dateContent), 0);
  dateBox_ = new PcValueBox(dateContent);
  dateBox_->setObjectName(QStringLiteral("tradeDateBox"));
  // Tapping the date box opens the picker.
  dateBox_->setTapAction([this] { openDatePicker(); });

  add_ = new QPushButton();
  add_->setObjectName(QStringLiteral("tradeAddButton"));
  add_->setFixedHeight(36);
  add_->setCursor(Qt::PointingHandCursor);
  connect(add_, &QPushButton::clicked, this, [this] { static_cast<void>(addTrade()); });

  stockField_ = new PcField(QString(), stock_, form_);
  sharesField_ = new PcField(QString(), shares_, form_);
  priceField_ = new PcField(QString(), priceRow_, form_);
  dateField_ = new PcField(QString(), dateBox_, form_);
  // add_ is the one form widget not wrapped in a PcField, so it is given to form_ directly.
  add_->setParent(form_);
  column->addWidget(form_);

  message_ = new TextLine(QString(), Fonts::body(12), &VantoryColors::muted, body);
  message_->setObjectName(QStringLiteral("tradeMessage"));
  column->addWidget(message_);

  holdings_ = new QWidget(body);
  auto* holdingsLayout = new QVBoxLayout(holdings_);
  holdingsLayout->setContentsMargins(0, 4, 0, 0);
  holdingsLayout->setSpacing(8);
  holdingsLayout->addWidget(new Rule(holdings_));
  const TextStyle key = PcText::keyLabel(vantoryColors().muted, 11, 0.06);
  holdingsLabel_ = new TextLine(QString(), key.font, &VantoryColors::muted, holdings_);
  holdingsLabel_->setLineHeight(key.lineHeight);
  holdingsLabel_->setTextSource([] { return tr("Your holdings").toUpper(); });
  holdingsLayout->addWidget(holdingsLabel_);
  sellError_ = new TextLine(QString(), Fonts::body(12), &VantoryColors::loss, holdings_);
  sellError_->setObjectName(QStringLiteral("tradeSellError"));
  sellError_->hide();
  holdingsLayout->addWidget(sellError_);
  // The list lies on the panel's own surface.
  scroll_ = clearScrollArea(holdings_);
  rowsBox_ = new QWidget();
  rowsBox_->setAutoFillBackground(false);
  rowsLayout_ = new QVBoxLayout(rowsBox_);
  rowsLayout_->setContentsMargins(0, 0, 4, 0);
  rowsLayout_->setSpacing(6);
  // This zero-size spacer after the placed rows stands in for the rows not yet placed. placeRows
  // inserts each new row just before it, and LazyRows sizes it.
  auto* unplaced = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
  rowsLayout_->addItem(unplaced);
  rowsLayout_->addStretch(1);
  scroll_->setWidget(rowsBox_);
  // Rows further down are placed as they are scrolled to, or as the list grows taller.
  lazy_ = new LazyRows(
      scroll_, rowsLayout_, unplaced, [this] { placeRows(); }, this);
  holdingsLayout->addWidget(scroll_, 1);
  column->addWidget(holdings_, 1);
  column->addStretch(0);
  setBody(body);

  connect(stock_, &QLineEdit::textEdited, this, [this] {
    // Typing forgets the chosen stock.
    if (model_ != nullptr && model_->instrument()) model_->clearStock();
  });
  // textChanged also covers changes made in code; choose and addTrade block signals when they set
  // the text themselves.
  connect(stock_, &QLineEdit::textChanged, this, &PcTradePanel::stockTextChanged);
  // Any portfolio change updates the holdings list.
  connect(&services_.portfolio, &PortfolioViewModel::changed, this, &PcTradePanel::refreshHoldings);
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    restyleButtons();
    refreshHoldings();
    update();
  });

  retranslate();
  restyleButtons();
  // The panel starts in the narrow layout; showEvent and resizeEvent switch it by window width.
  layoutForm(false);
  // No model exists yet, so refreshForm shows its fallbacks.
  refreshForm();
  refreshHoldings();
}

PcTradePanel::~PcTradePanel() {
  // The suggestion box is a child of the window, not of this panel, so it is deleted here or it
  // would outlive the panel.
  delete options_;
}

LogTradeViewModel* PcTradePanel::ensureModel() {
  // The model is made on first need, not in the constructor.
  if (model_ == nullptr) setModel(new LogTradeViewModel(services_, this));
  return model_;
}

void PcTradePanel::setModel(LogTradeViewModel* model) {
  // The old model's signals to this panel are cut before the new one is connected; the old model
  // is not deleted here.
  if (model_ != nullptr) disconnect(model_, nullptr, this, nullptr);
  model_ = model;
  connect(model_, &LogTradeViewModel::changed, this, &PcTradePanel::refreshForm);
  refreshForm();
}

void PcTradePanel::showEvent(QShowEvent* event) {
  ensureModel();
  // The form is one row or two depending on whether the window is at least kWideWindow wide.
  layoutForm(window()->width() >= kWideWindow);
  PcPanel::showEvent(event);
}

void PcTradePanel::resizeEvent(QResizeEvent* event) {
  layoutForm(window()->width() >= kWideWindow);
  // An open suggestion list is placed again, because the stock field may have moved.
  if (options_ != nullptr && options_->isVisible()) showOptions();
  PcPanel::resizeEvent(event);
}

void PcTradePanel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    retranslate();
    refreshForm();
    refreshHoldings();
  }
  PcPanel::changeEvent(event);
}

void PcTradePanel::retranslate() {
  stockField_->caption()->setText(tr("Company / ticker"));
  sharesField_->caption()->setText(tr("Shares"));
  priceField_->caption()->setText(tr("Price paid"));
  dateField_->caption()->setText(tr("Date & time"));
  stock_->setHint(tr("e.g. Tesla or TSLA"));
  add_->setText(tr("Add trade"));
  // Rows kept for holdings no longer shown get the new texts too.
  for (auto& [ticker, row] : rows_) {
    row.quantity->setHint(tr("qty"));
    row.sell->setText(tr("Sell"));
  }
}

void PcTradePanel::restyleButtons() {
  const VantoryColors& c = vantoryColors();
  const QColor create = pcCreateColour(c);
  // The button text is white in a light theme and the accent's own text colour in a dark one. The
  // disabled state is the create colour at half opacity.
  const QColor onCreate = c.dark ? c.onAccent : QColor(Qt::white);
  QColor disabled = create;
  disabled.setAlphaF(0.5);
  add_->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 7px; "
                     "padding: 0 16px; %3 }"
                     "QPushButton:disabled { background: %4; }")
          .arg(cssColor(create), cssColor(onCreate), Fonts::bodyCss(13, 600), cssColor(disabled)));
  // The sell style is kept in sellCss_, so rows that rowFor makes later get the current theme.
  sellCss_ = QStringLiteral(
                 "QPushButton { background: transparent; color: %1; border: 1px solid %1; "
                 "border-radius: 7px; padding: 0 12px; %2 }"
                 "QPushButton:hover { background: %1; color: white; }"
                 "QPushButton:disabled { color: %3; border-color: %3; }")
                 .arg(cssColor(c.loss), Fonts::bodyCss(12.5, 600), cssColor(c.muted));
  for (auto& [ticker, row] : rows_) row.sell->setStyleSheet(sellCss_);
}

void PcTradePanel::layoutForm(bool wide) {
  // Nothing happens when the mode is unchanged, except on the first call, which laidOut_ lets
  // through.
  if (laidOut_ && wide == wide_) return;
  laidOut_ = true;
  wide_ = wide;
  // A widget holds only one layout, so the old grid is deleted before the new one is made. The
  // field widgets stay children of form_ and are added again.
  delete form_->layout();
  auto* grid = new QGridLayout(form_);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(10);
  if (wide) {
    grid->addWidget(stockField_, 0, 0, Qt::AlignBottom);
    grid->addWidget(sharesField_, 0, 1, Qt::AlignBottom);
    grid->addWidget(priceField_, 0, 2, Qt::AlignBottom);
    grid->addWidget(dateField_, 0, 3, Qt::AlignBottom);
    grid->addWidget(add_, 0, 4, Qt::AlignBottom);
    // Wide windows put all five items in one bottom-aligned row with stretches 14:8:14:11 and none
    // for the button. Narrow windows use two rows of two, with the button across both columns.
    const int stretch[] = {14, 8, 14, 11, 0};
    for (int i = 0; i < 5; ++i) grid->setColumnStretch(i, stretch[i]);
  } else {
    grid->addWidget(stockField_, 0, 0);
    grid->addWidget(sharesField_, 0, 1);
    grid->addWidget(priceField_, 1, 0);
    grid->addWidget(dateField_, 1, 1);
    grid->addWidget(add_, 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
  }
}

// The text of a suggestion is its display symbol, a dot, then the name. The stock field shows this
// text once a stock is chosen.
QString PcTradePanel::optionText(const Instrument& instrument) {
  return displaySymbolOf(instrument) + QStringLiteral(" · ") + QString::fromStdString(instrument.name);
}

void PcTradePanel::refreshForm() {
  LogTradeViewModel* vm = model_;
  // Every read goes through vm, which is null before the first show. The fallbacks then are the
  // sample price hint, a dash for the currency and today's date from the clock.
  const std::optional<Quote> quote = vm != nullptr ? vm->quote() : std::nullopt;
  // With a quote, the price hint shows its price to two decimals; an empty price field then means
  // that market price.
  price_->setHint(quote ? formatNumber(Language::currentName(), quote->price, 2) : QStringLiteral("248.50"));
  const std::string currency = vm != nullptr ? vm->tradeCurrency() : std::string();
  if (currency.empty()) {
    currency_->setText(QStringLiteral("—"));
    currency_->setColor(&VantoryColors::muted);
  } else {
    currency_->setText(QString::fromStdString(currency));
    currency_->setColor(&VantoryColors::text);
  }
  const QDateTime when = vm != nullptr ? vm->tradeTime() : services_.clock.now().toLocalTime();
  date_->setText(when.date().toString(QStringLiteral("yyyy-MM-dd")));
  // One message line shows a model error first, else the unreachable notice while no stock is
  // chosen, else the auto-tracking note.
  if (const QString error = vm != nullptr ? vm->errorText() : QString(); !error.isEmpty()) {
    message_->setText(error);
    message_->setColor(&VantoryColors::loss);
  } else if (vm != nullptr && vm->searchUnreachable() && !vm->instrument()) {
    message_->setText(LogTradeViewModel::unreachableText());
    message_->setColor(&VantoryColors::text);
  } else {
    message_->setText(tr("If we're not already tracking this stock, we'll start automatically."));
    message_->setColor(&VantoryColors::muted);
  }
  // The error kind picks the field to mark; an oversell marks the shares field.
  stock_->setError(vm != nullptr && vm->error() == TradeError::pickStock);
  shares_->setError(vm != nullptr &&
                    (vm->error() == TradeError::shares || vm->error() == TradeError::oversell));
  price_->setError(vm != nullptr && vm->error() == TradeError::price);
  add_->setEnabled(!adding_);
  // Search results arrive through changed, so the list is reopened here while the user is still
  // looking for a stock.
  if (optionsWanted_) showOptions();
}

void PcTradePanel::stockTextChanged(const QString& text) {
  const QString trimmed = text.trimmed();
  LogTradeViewModel* vm = ensureModel();
  // Blank text, or the text of the chosen stock's suggestion, closes the list instead of
  // searching.
  if (trimmed.isEmpty() || (vm->instrument() && trimmed == optionText(*vm->instrument()).trimmed())) {
    optionsWanted_ = false;
    hideOptions();
    // A pending answer for older text must not bring the list back.
    static_cast<void>(vm->search(QString()));
    return;
  }
  // optionsWanted_ lets later model changes reopen the list once the answer comes.
  optionsWanted_ = true;
  static_cast<void>(vm->search(trimmed));
}

void PcTradePanel::showOptions() {
  LogTradeViewModel* vm = model_;
  // With no model, no results, or a hidden panel, the list is closed.
  if (vm == nullptr || vm->searchResults().empty() || !isVisible()) {
    hideOptions();
    return;
  }
  QWidget* host = window();
  // The box is made again when the panel now sits in another window.
  if (options_ == nullptr || options_->parentWidget() != host) {
    delete options_;
    options_ = new TradeOptionsBox(host);
    options_->setObjectName(QStringLiteral("tradeOptions"));
    connect(options_, &TradeOptionsBox::chosen, this, &PcTradePanel::choose);
  }
  // The rows are rebuilt only when the results changed, which keeps the keyboard highlight on
  // repeated refreshes.
  if (options_->options() != vm->searchResults()) options_->setOptions(vm->searchResults());
  // The list hangs 4 pixels below the stock field, in window coordinates.
  const QPoint at = stock_->mapTo(host, QPoint(0, stock_->height() + 4));
  const int rows = static_cast<int>(vm->searchResults().size());
  // The width is the field width or 240, whichever is larger, but no more than kMaxWidth or the
  // room left to the window's right edge less 8, and never under 120. A 200-pixel field far from
  // the edge gets 240 if kMaxWidth allows it. The height fits every row plus 10 pixels, capped at
  // kMaxHeight.
  const int width =
      std::min({TradeOptionsBox::kMaxWidth, std::max(stock_->width(), 240), host->width() - at.x() - 8});
  const int height = std::min(TradeOptionsBox::kMaxHeight, rows * TradeOptionsBox::kRowHeight + 10);
  options_->setGeometry(at.x(), at.y(), std::max(width, 120), height);
  options_->show();
  options_->raise();
}

void PcTradePanel::hideOptions() {
  if (options_ != nullptr) options_->hide();
}

void PcTradePanel::choose(const Instrument& instrument) {
  // Clearing optionsWanted_ first keeps the model change from this pick from reopening the list.
  optionsWanted_ = false;
  hideOptions();
  LogTradeViewModel* vm = ensureModel();
  const Instrument picked = instrument;
  // The option text goes in first, so that its change offers nothing.
  static_cast<void>(vm->pick(picked));
  // Signals are blocked while the text is set, so textEdited does not clear the stock just picked
  // and textChanged does not start a new search.
  const QSignalBlocker block(stock_);
  stock_->setText(optionText(picked));
  stock_->setFocus();
}

bool PcTradePanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == stock_) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      const bool open = options_ != nullptr && options_->isVisible();
      // Arrow keys are taken only while the list is open; otherwise they reach the field.
      if (open && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
        options_->moveHighlight(key->key() == Qt::Key_Down ? 1 : -1);
        return true;
      }
      if (open && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        // Enter with nothing highlighted picks the first suggestion.
        const int index = std::max(0, options_->highlighted());
        if (index < static_cast<int>(options_->options().size()))
          choose(options_->options()[static_cast<std::size_t>(index)]);
        return true;
      }
      if (open && key->key() == Qt::Key_Escape) {
        optionsWanted_ = false;
        hideOptions();
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      optionsWanted_ = false;
      hideOptions();
    }
  }
  return PcPanel::eventFilter(watched, event);
}

void PcTradePanel::openDatePicker() {
  LogTradeViewModel* vm = ensureModel();
  // The picker opens on the model's date with today from the clock; its choice goes straight to
  // the model.
  auto* picker = new DatePicker(vm->tradeTime().date(), services_.clock.now().toLocalTime().date(), this);
  picker->setObjectName(QStringLiteral("tradeDatePicker"));
  picker->setWindowTitle(tr("Date & time"));
  connect(picker, &DatePicker::chosen, vm, &LogTradeViewModel::setDate);
  picker->open();
}

QCoro::Task<void> PcTradePanel::addTrade() {
  // A second press while the first is being saved would log the trade twice.
  if (adding_) co_return;
  // The panel or the model may be gone after the await, so both are watched.
  QPointer<PcTradePanel> self(this);
  QPointer<LogTradeViewModel> vm(ensureModel());
  adding_ = true;
  add_->setEnabled(false);
  const QString priceText = price_->text().trimmed();
  // An empty price field makes the trade use the market price.
  vm->setMarketPrice(priceText.isEmpty());
  const std::optional<double> price = parseDecimal(priceText);
  const std::optional<double> shares = parseDecimal(shares_->text());
  // The panel has no broker field, so the last broker used is sent.
  const QString broker = QString::fromStdString(vm->lastBroker());
  bool saved = false;
  try {
    saved = co_await vm->save(broker, price, shares);
  } catch (const std::exception& e) {
    qCWarning(lcTrade).noquote() << QStringLiteral("Trade save failed: ") + QString::fromUtf8(e.what());
    // The failure goes to the model only if the model still exists.
    if (vm != nullptr) vm->reportFailure(e);
  }
  if (!self) co_return;
  adding_ = false;
  add_->setEnabled(true);
  // After a save while shown, a fresh model replaces the used one and the inputs are cleared. The
  // stock text is cleared with signals blocked, so it starts no search.
  if (saved && isVisible()) {
    LogTradeViewModel* old = vm;
    setModel(new LogTradeViewModel(services_, this));
    {
      const QSignalBlocker block(stock_);
      stock_->clear();
    }
    optionsWanted_ = false;
    hideOptions();
    shares_->clear();
    price_->clear();
    // The old model goes after the next frame, once nothing painted from it any more.
    if (old != nullptr) {
      disconnect(old, nullptr, this, nullptr);
      old->deleteLater();
    }
  }
  refreshForm();
  // tradeAdded is emitted on every successful save, whether or not the panel was shown.
  if (saved) Q_EMIT tradeAdded();
}

// ---- Holdings ----

PcTextField* PcTradePanel::quantityInput(const std::string& ticker) const {
  // Rows are placed lazily, so the row for this ticker is placed first. A ticker missing from
  // shown_ counts as index 0 and asks for one row.
  const_cast<PcTradePanel*>(this)->placeRows(indexOfShown(ticker) + 1);
  const auto it = rows_.find(ticker);
  return it == rows_.end() ? nullptr : it->second.quantity;
}

QPushButton* PcTradePanel::sellButton(const std::string& ticker) const {
  const_cast<PcTradePanel*>(this)->placeRows(indexOfShown(ticker) + 1);
  const auto it = rows_.find(ticker);
  return it == rows_.end() ? nullptr : it->second.sell;
}

// Returns 0 for a ticker that is not shown.
std::size_t PcTradePanel::indexOfShown(const std::string& ticker) const {
  const auto it = std::find(shown_.begin(), shown_.end(), ticker);
  return it == shown_.end() ? 0 : static_cast<std::size_t>(it - shown_.begin());
}

std::vector<std::string> PcTradePanel::shownHoldings() const {
  return shown_;
}

// A row is made once per ticker and kept in rows_. Later calls return the same widgets, including
// the typed quantity.
PcTradePanel::HoldingRow& PcTradePanel::rowFor(const std::string& ticker) {
  auto it = rows_.find(ticker);
  if (it != rows_.end()) return it->second;
  HoldingRow row;
  row.row = new QWidget(rowsBox_);
  auto* layout = new QHBoxLayout(row.row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  // The dot starts in the first chart colour; writeRow gives it the colour for the row's place.
  row.dot = new PcDot(ColorRef(chartColors()[0]), 8, row.row);
  row.symbol = new TextLine(QString(), Fonts::body(13, QFont::DemiBold), &VantoryColors::text, row.row);
  row.symbol->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  row.detail = new TextLine(QString(), Fonts::mono(11.5), &VantoryColors::muted, row.row);
  // The detail text may shrink below its size hint, so the quantity box and button keep their
  // width.
  row.detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row.quantity = new PcTextField(tr("qty"), true, true, row.row);
  row.quantity->setFixedWidth(70);
  row.quantity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row.quantity->setObjectName(QStringLiteral("tradeQuantity"));
  row.sell = new QPushButton(tr("Sell"), row.row);
  row.sell->setFixedHeight(32);
  row.sell->setCursor(Qt::PointingHandCursor);
  row.sell->setObjectName(QStringLiteral("tradeSellButton"));
  layout->addWidget(row.dot, 0, Qt::AlignVCenter);
  layout->addWidget(row.symbol, 0);
  layout->addWidget(row.detail, 1);
  layout->addWidget(row.quantity, 0);
  layout->addWidget(row.sell, 0);
  const std::string key = ticker;
  // Both a Sell click and Return in the quantity box sell; the ticker is copied into each slot.
  connect(row.sell, &QPushButton::clicked, this, [this, key] { static_cast<void>(sell(key)); });
  connect(row.quantity, &QLineEdit::returnPressed, this, [this, key] { static_cast<void>(sell(key)); });
  // The row stays hidden until placeRows inserts and shows it.
  row.row->hide();
  row.sell->setStyleSheet(sellCss_);
  return rows_.emplace(ticker, row).first->second;
}

void PcTradePanel::placeRows(std::size_t atLeast) {
  const std::size_t count = shown_.size();
  // Nothing is done when every shown holding already has a row placed.
  if (placed_ >= count) return;
  // Rows go in order while LazyRows reports the next index as due, counting atLeast. Each row is
  // inserted at index placed_, just before the spacer. With rows 0 and 1 placed, the layout is row
  // 0, row 1, spacer, stretch, so row 2 goes in at index 2.
  while (placed_ < count && lazy_->due(placed_, atLeast)) {
    HoldingRow& row = rowFor(shown_[placed_]);
    rowsLayout_->insertWidget(static_cast<int>(placed_), row.row);
    writeRow(placed_);
    row.row->show();
    // Rows are of one height; with rows left unplaced the list is taller than its view, so each
    // has its minimum height.
    lazy_->measure(*row.row, rowsLayout_->spacing());
    ++placed_;
  }
  // The spacer is told how many rows are still unplaced, so the list's height covers them.
  lazy_->reserve(count - placed_);
}

void PcTradePanel::writeRow(std::size_t index) {
  const std::optional<PortfolioFigures>& figures = services_.portfolio.figures();
  // Figures newer than the rows are written by the refresh that follows them.
  if (!figures || index >= figures->holdings.size() || index >= shown_.size() ||
      figures->holdings[index].ticker != shown_[index])
    return;
  const Holding& h = figures->holdings[index];
  HoldingRow& row = rows_.at(h.ticker);
  // Colours cycle by position: with N chart colours, the holding at index N takes colour 0 again.
  const int colour = static_cast<int>(index % chartColors().size());
  if (row.colour != colour) {
    auto* dot = new PcDot(ColorRef(chartColors()[static_cast<std::size_t>(colour)]), 8, row.row);
    // The new dot takes the old one's place in the row layout. replaceWidget returns the old
    // layout item, which is deleted along with the old dot.
    delete row.row->layout()->replaceWidget(row.dot, dot);
    delete row.dot;
    row.dot = dot;
    row.colour = colour;
  }
  const QString locale = Language::currentName();
  const QString symbol = QString::fromStdString(services_.portfolio.displaySymbol(h.ticker));
  // Texts are set only when they differ, since this runs on every portfolio change.
  if (row.symbol->text() != symbol) row.symbol->setText(symbol);
  const QString currency = QString::fromStdString(h.nativeCurrency);
  // The detail shows shares and average cost in the holding's own currency, with the current price
  // added when there is one.
  QString detail =
      tr("%1 sh @ avg %2").arg(formatNumber(locale, h.shares()), formatMoney(currency, locale, h.avgCost()));
  if (h.price) detail = tr("%1  now %2").arg(detail, formatMoney(currency, locale, *h.price));
  if (row.detail->text() != detail) row.detail->setText(detail);
}

void PcTradePanel::refreshHoldings() {
  const std::optional<PortfolioFigures>& figures = services_.portfolio.figures();
  const bool any = figures && !figures->holdings.empty();
  // The whole holdings section is hidden while there are no holdings.
  if (holdings_->isVisibleTo(this) != any) holdings_->setVisible(any);
  if (sellError_->text() != sellErrorText_) sellError_->setText(sellErrorText_);
  // The sell error line is visible exactly when its text is not empty; its visibility is changed
  // only when it disagrees.
  if (sellError_->isVisibleTo(this) == sellErrorText_.isEmpty())
    sellError_->setVisible(!sellErrorText_.isEmpty());
  std::vector<std::string> order;
  if (any) {
    order.reserve(figures->holdings.size());
    for (const Holding& h : figures->holdings) order.push_back(h.ticker);
  }
  // The rows are laid out again only when the set or order of holdings changed; a new price only
  // rewrites texts. Rows stay (hidden) when a holding goes, so each ticker keeps its quantity box.
  if (order != shown_) {
    while (rowsLayout_->count() > 0) delete rowsLayout_->takeAt(0);
    auto* unplaced = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    rowsLayout_->addItem(unplaced);
    rowsLayout_->addStretch(1);
    lazy_->setSpacer(unplaced);
    shown_ = order;
    placed_ = 0;
    placeRows();
    // Rows whose tickers were not placed in the new order are hidden; their widgets stay in rows_.
    std::set<std::string> placed(shown_.begin(), shown_.begin() + static_cast<std::ptrdiff_t>(placed_));
    for (auto& [ticker, row] : rows_) {
      if (!placed.contains(ticker)) row.row->hide();
    }
    return;
  }
  if (!any) return;
  // With the order unchanged, only the texts of the placed rows are rewritten.
  for (std::size_t i = 0; i < placed_; ++i) writeRow(i);
}

QCoro::Task<void> PcTradePanel::sell(std::string ticker) {
  QPointer<PcTradePanel> self(this);
  // rowFor makes the row if needed, so its button exists.
  HoldingRow& row = rowFor(ticker);
  QPointer<QPushButton> button(row.sell);
  // A disabled button means a sell for this ticker is already running.
  if (!button->isEnabled()) co_return;
  const std::optional<double> quantity = parseDecimal(row.quantity->text());
  // A missing, zero, negative or NaN quantity stops here with the shares error and
  // sellFinished(false).
  if (!quantity || !(*quantity > 0)) {
    sellErrorText_ = LogTradeViewModel::textFor(TradeError::shares, 0, {});
    refreshHoldings();
    Q_EMIT sellFinished(false);
    co_return;
  }
  const std::optional<Holding> holding = services_.portfolio.holding(ticker);
  // When the market service has no instrument for the ticker, a substitute is built from the
  // holding's currency, else the portfolio's currency for the ticker, else an empty one.
  std::optional<Instrument> instrument = services_.market.instrument(ticker);
  if (!instrument) {
    const std::string currency =
        holding ? holding->nativeCurrency : services_.portfolio.currencyOf(ticker).value_or(std::string());
    instrument = LogTradeViewModel::substituteInstrument(ticker, currency);
  }
  std::optional<double> typed;
  // The holding's current price, or its average cost when it has none, is passed as the price.
  if (holding) typed = holding->price ? *holding->price : holding->avgCost();
  // The last broker used is read from the preferences.
  const std::string broker = services_.prefs.get("last_broker").value_or(std::string());
  button->setEnabled(false);
  // One model for one sell, gone with this coroutine.
  auto vm = std::make_unique<LogTradeViewModel>(services_);
  bool saved = false;
  QString failure;
  try {
    // The stock is picked, then the model is set to sell and to market price, and only then is the
    // trade saved.
    co_await vm->pick(std::move(*instrument));
    vm->setBuy(false);
    vm->setMarketPrice(true);
    saved = co_await vm->save(QString::fromStdString(broker), typed, quantity);
    // A refused save takes the model's error text; a thrown one takes its failure text.
    if (!saved) failure = vm->errorText();
  } catch (const std::exception& e) {
    qCWarning(lcTrade).noquote() << QStringLiteral("Trade save failed: ") + QString::fromUtf8(e.what());
    failure = LogTradeViewModel::failureText(e);
  }
  // The model is gone with the coroutine, so only the panel and the button need checking here.
  if (!self) co_return;
  if (button != nullptr) button->setEnabled(true);
  if (saved) {
    // On success the quantity box is cleared and the error emptied; refreshHoldings then shows
    // either outcome.
    if (PcTextField* input = quantityInput(ticker)) input->clear();
    sellErrorText_.clear();
  } else {
    sellErrorText_ = failure;
  }
  refreshHoldings();
  Q_EMIT sellFinished(saved);
}

}  // namespace vantory
