/*
 * Implements the tracked-universe panel: filter chips for tab and asset kind, a searchable list of
 * tracked rows with a quick-look pane beside or below it, an alerts note page and the market tab,
 * switched by a stacked widget. The view model's changed signal, search edits and language changes
 * all lead into rebuild. rebuild filters the view model's rows by the search text, places row
 * widgets lazily through LazyRows, recreates the untracked search results, then fits the QuickLook
 * to the selection. Row widgets are cached by ticker in rows_ and reused; placed_ holds those
 * currently in the layout, in shown_ order. A QuickLook shows the cached quote at once, then loads
 * a fresh quote and a one-month series asynchronously.
 */
#include "ui/features/watchlist/views/pc_tracked_panel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QtMath>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "data/logging.h"
#include "domain/records.h"
#include "l10n/language.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"
#include "ui/core/kit/badge.h"
#include "ui/core/kit/chip.h"
#include "ui/core/kit/fit_text.h"
#include "ui/core/kit/icon_button.h"
#include "ui/core/kit/lazy_rows.h"
#include "ui/core/kit/notice.h"
#include "ui/core/kit/rule.h"
#include "ui/core/kit/sparkline.h"
#include "ui/core/kit/star_button.h"
#include "ui/core/kit/text_field.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/kit/text_styles.h"
#include "ui/core/router.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"
#include "ui/features/watchlist/views/market_tab.h"

namespace vantory {
namespace {

// The en dash shown for each quick-look figure without data and for the price without a quote.
const QString kLookDash = QStringLiteral("\u2013");

QString stockRoute(const std::string& ticker) {
  return QStringLiteral("/home/stock/") + Router::encodeComponent(qs(ticker));
}

struct TabDef {
  WatchTab tab;
  const char* label;
};
// The tab chips are made in this order; labels are only marked here and translated by retranslate.
constexpr TabDef kTabs[] = {
    {WatchTab::watching, QT_TRANSLATE_NOOP("vantory::PcTrackedPanel", "Watching")},
    {WatchTab::alerts, QT_TRANSLATE_NOOP("vantory::PcTrackedPanel", "Alerts & reminders")},
    {WatchTab::market, QT_TRANSLATE_NOOP("vantory::PcTrackedPanel", "Market")},
};

struct KindDef {
  std::optional<AssetKind> kind;
  const char* label;
};
// The nullopt entry is the "All" chip; kindChip and updateFilter compare optionals, so it matches
// only when the view model has no kind set.
const KindDef kKinds[] = {
    {std::nullopt, QT_TRANSLATE_NOOP("vantory::PcTrackedPanel", "All")},
    {AssetKind::stock, QT_TRANSLATE_NOOP("vantory::PcTrackedPanel", "Stocks")},
    {AssetKind::fund, QT_TRANSLATE_NOOP("vantory::PcTrackedPanel", "Funds")},
    {AssetKind::commodity, QT_TRANSLATE_NOOP("vantory::PcTrackedPanel", "Commodities")},
    {AssetKind::future, QT_TRANSLATE_NOOP("vantory::PcTrackedPanel", "Futures")},
    {AssetKind::marketIndex, QT_TRANSLATE_NOOP("vantory::PcTrackedPanel", "Indices")},
    {AssetKind::currency, QT_TRANSLATE_NOOP("vantory::PcTrackedPanel", "Currencies")},
};

// Quick-look figures in reading order: two columns, left to right, then down.
struct FigureDef {
  const char* key;
  const char* label;
};
// QuickLook::text and showQuote look the values up by these key strings; the four entries fill a
// 2×2 grid.
constexpr FigureDef kFigures[] = {
    {"today", QT_TRANSLATE_NOOP("vantory::PcTrackedPanel", "Today")},
    {"dayRange", QT_TRANSLATE_NOOP("vantory::PcTrackedPanel", "Day range")},
    {"range52", QT_TRANSLATE_NOOP("vantory::PcTrackedPanel", "52-week range")},
    {"holding", QT_TRANSLATE_NOOP("vantory::PcTrackedPanel", "Your holding")},
};

// Either end missing gives a single dash instead of half a range; otherwise "<low> – <high>", both
// formatted with formatMoney.
QString rangeText(const QString& currency, const QString& locale, std::optional<double> low,
                  std::optional<double> high) {
  if (!low || !high) return kLookDash;
  return formatMoney(currency, locale, *low) + QStringLiteral(" \u2013 ") +
         formatMoney(currency, locale, *high);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// WatchRowItem

WatchRowItem::WatchRowItem(std::string ticker, QWidget* parent)
    : QWidget(parent), ticker_(std::move(ticker)) {
  setObjectName(QStringLiteral("watchRow"));
  setCursor(Qt::PointingHandCursor);
  // WA_Hover repaints the row on enter and leave, so the underMouse() check in paintEvent updates
  // the hover tint.
  setAttribute(Qt::WA_Hover);
  auto* line = new QHBoxLayout(this);
  // The 30-pixel left margin leaves room for the star painted at starRect (x 6, width 16).
  line->setContentsMargins(30, 8, 8, 8);
  line->setSpacing(10);
  symbol_ = new TextLine(QString(), Fonts::mono(13, QFont::DemiBold), &VantoryColors::text, this);
  symbol_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  name_ = new TextLine(QString(), PcText::body(11.5).font, &VantoryColors::muted, this);
  name_->setMinimumWidth(0);
  price_ = new TextLine(QString(), Fonts::mono(13), &VantoryColors::text, this);
  price_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  price_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  change_ = new TextLine(QString(), Fonts::mono(12), &VantoryColors::gain, this);
  change_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // A fixed width keeps the change column aligned from row to row.
  change_->setFixedWidth(kChangeWidth);
  line->addWidget(symbol_);
  line->addWidget(name_, 1);
  line->addWidget(price_);
  line->addWidget(change_);
}

// Rewrites every text of a reused row; writeRow calls it each time the row is placed.
void WatchRowItem::set(bool pinned, const QString& symbol, const QString& name, const QString& price,
                       const QString& change, bool rising, const QString& noPrice) {
  pinned_ = pinned;
  symbol_->setText(symbol);
  name_->setText(name);
  // An empty price means no quote: the placeholder is shown in the smaller, muted body font
  // instead of the monospace figure font.
  if (price.isEmpty()) {
    price_->setText(noPrice);
    price_->setTextFont(PcText::body(11.5).font);
    price_->setColor(&VantoryColors::muted);
  } else {
    price_->setText(price);
    price_->setTextFont(Fonts::mono(13));
    price_->setColor(&VantoryColors::text);
  }
  // The price width is fixed to its current text on every call, so the stretching name takes the
  // rest; a longer price leaves a narrower name.
  price_->setFixedWidth(price_->sizeHint().width());
  change_->setText(change);
  // An empty change hides its column, and text("change") then returns an empty string.
  change_->setVisible(!change.isEmpty());
  change_->setColor(rising ? ColorRef(&VantoryColors::gain) : ColorRef(&VantoryColors::loss));
  setAccessibleName(symbol);
  update();
}

void WatchRowItem::setSelected(bool selected) {
  // Skipping the repaint when nothing changes matters because select calls this for every cached
  // row.
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

QString WatchRowItem::text(const QString& key) const {
  if (key == QStringLiteral("symbol")) return symbol_->text();
  if (key == QStringLiteral("name")) return name_->text();
  if (key == QStringLiteral("price")) return price_->text();
  // isVisibleTo(this) checks only whether the column was hidden, so it gives the right answer
  // before the row is on screen.
  if (key == QStringLiteral("change")) return change_->isVisibleTo(this) ? change_->text() : QString();
  return {};
}

QRect WatchRowItem::starRect() const {
  // A 16-pixel square 6 pixels from the left, centred vertically; a 40-pixel row puts its top at y
  // 12.
  return {6, (height() - 16) / 2, 16, 16};
}

void WatchRowItem::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  if (selected_) {
    painter.fillRect(rect(), c.accentSoft);
  } else if (underMouse()) {
    QColor hover = c.accentSoft;
    // Hover uses half the alpha of the selection tint.
    hover.setAlphaF(hover.alphaF() * 0.5);
    painter.fillRect(rect(), hover);
  }
  // The star is drawn inset one pixel on each side: filled in the accent colour when pinned, in
  // muted colour otherwise.
  paintStarShape(painter, QRectF(starRect()).adjusted(1, 1, -1, -1), pinned_ ? c.accent : c.muted, pinned_);
}

// A right-button release, or one outside the row, goes to QWidget and emits nothing.
void WatchRowItem::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  // The star's hit area is 4 pixels larger on every side than its drawn rect (24×24), so a click
  // near the star toggles the pin instead of selecting the row.
  if (starRect().adjusted(-4, -4, 4, 4).contains(event->position().toPoint())) {
    Q_EMIT starClicked();
  } else {
    Q_EMIT clicked();
  }
}

void WatchRowItem::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double-click on the star's hit area goes to the base class instead of opening the full
  // report.
  if (event->button() == Qt::LeftButton &&
      !starRect().adjusted(-4, -4, 4, 4).contains(event->position().toPoint())) {
    Q_EMIT doubleClicked();
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}

// ---------------------------------------------------------------------------------------------
// UntrackedResultItem

UntrackedResultItem::UntrackedResultItem(const Instrument& instrument, QWidget* parent)
    : QWidget(parent), ticker_(instrument.ticker) {
  setObjectName(QStringLiteral("untrackedResult"));
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(30, 6, 8, 6);
  line->setSpacing(10);
  // An empty instrument name counts as no name for displaySymbol.
  const std::optional<std::string> name =
      instrument.name.empty() ? std::nullopt : std::optional<std::string>(instrument.name);
  // The instrument's own symbol is used when set; otherwise displaySymbol derives one from the
  // ticker and name.
  auto* symbol =
      new TextLine(qs(instrument.symbol.empty() ? displaySymbol(instrument.ticker, name) : instrument.symbol),
                   Fonts::mono(13, QFont::DemiBold), &VantoryColors::text, this);
  symbol->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* nameLine = new TextLine(qs(instrument.name), PcText::body(11.5).font, &VantoryColors::muted, this);
  nameLine->setMinimumWidth(0);
  track_ = PcIconButton::mini(IconName::plus, PcTrackedPanel::tr("Track"), this);
  track_->setObjectName(QStringLiteral("trackResult"));
  // The button's click is forwarded as trackRequested; rebuild connects that to the view model's
  // track.
  connect(track_, &PcIconButton::clicked, this, &UntrackedResultItem::trackRequested);
  line->addWidget(symbol);
  line->addWidget(nameLine, 1);
  line->addWidget(track_);
}

// ---------------------------------------------------------------------------------------------
// QuickLook

QuickLook::QuickLook(WatchlistViewModel* watch, PortfolioViewModel* portfolio, std::string ticker,
                     std::function<void()> openReport, QWidget* parent)
    : QWidget(parent), watch_(watch), portfolio_(portfolio), ticker_(std::move(ticker)) {
  setObjectName(QStringLiteral("quickLook"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  auto* header = new QHBoxLayout();
  header->setSpacing(8);
  symbol_ = new TextLine(QString(), PcText::title(vantoryColors().text, 16).font, &VantoryColors::text, this);
  // Starts as the dash; showQuote replaces it.
  price_ = new TextLine(kLookDash, Fonts::mono(15), &VantoryColors::text, this);
  price_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  header->addWidget(symbol_, 1);
  header->addWidget(price_);
  column->addLayout(header);
  name_ = new TextLine(QString(), PcText::body(11.5).font, &VantoryColors::muted, this);
  name_->setMinimumWidth(0);
  column->addWidget(name_);
  sparkline_ = new Sparkline(48, this);
  column->addWidget(sparkline_);

  auto* grid = new QGridLayout();
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(14);
  grid->setVerticalSpacing(8);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  int i = 0;
  for (const FigureDef& f : kFigures) {
    auto* cell = new QWidget(this);
    auto* cellColumn = new QVBoxLayout(cell);
    cellColumn->setContentsMargins(0, 0, 0, 0);
    cellColumn->setSpacing(2);
    auto* key = new TextLine(QString(), PcText::keyLabel(vantoryColors().muted, 11, 0.04).font,
                             &VantoryColors::muted, cell);
    // The key labels get their text from a source lambda, so they translate and upper-case
    // themselves; retranslate does not touch them.
    key->setTextSource([label = f.label] { return PcTrackedPanel::tr(label).toUpper(); });
    // Figures shrink to fit their column rather than lose digits to an ellipsis.
    auto* value = new FitText(Fonts::mono(12.5), &VantoryColors::text, Qt::AlignLeft, cell);
    value->setText(kLookDash);
    cellColumn->addWidget(key);
    cellColumn->addWidget(value);
    // values_ keeps the order of kFigures; the lookup in showQuote falls back to its first entry.
    values_.emplace_back(QString::fromLatin1(f.key), value);
    // Index i goes to row i/2, column i%2: today (0,0), dayRange (0,1), range52 (1,0), holding
    // (1,1).
    grid->addWidget(cell, i / 2, i % 2);
    ++i;
  }
  column->addLayout(grid);

  auto* open = new QPushButton(PcTrackedPanel::tr("Open full report \u2197"), this);
  open->setObjectName(QStringLiteral("openReport"));
  open->setCursor(Qt::PointingHandCursor);
  const VantoryColors& c = vantoryColors();
  // The border takes the plain border colour in a dark theme and the strong one in a light theme.
  open->setStyleSheet(
      QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;"
                     "border-radius:7px;padding:7px 12px;font-weight:600;}"
                     "QPushButton:hover{background:%3;}")
          .arg(cssColor(c.text), cssColor(c.dark ? c.border : c.strongBorder), cssColor(c.accentSoft)));
  // openReport is moved into the slot, so the button's connection holds the only copy.
  connect(open, &QPushButton::clicked, this, [openReport = std::move(openReport)] { openReport(); });
  column->addWidget(open);
  column->addStretch(1);

  // Without a view model the symbol and name stay empty and the figures stay dashes, apart from
  // the holding that showQuote may fill.
  if (watch_) {
    const std::optional<Instrument> found = watch_->instrument(ticker_);
    const std::optional<std::string> name =
        found && !found->name.empty() ? std::optional<std::string>(found->name) : std::nullopt;
    symbol_->setText(qs(displaySymbol(ticker_, name)));
    name_->setText(name ? qs(*name) : QString());
    name_->setVisible(name.has_value());
    // Shows the view model's cached quote first, so the look is filled before load answers.
    showQuote(watch_->quote(ticker_));
  }
  // QCoro tasks start eagerly: load runs now up to its first co_await and later resumes on its
  // own; the returned task is discarded.
  static_cast<void>(load());
}

QString QuickLook::text(const QString& key) const {
  if (key == QStringLiteral("symbol")) return symbol_->text();
  if (key == QStringLiteral("price")) return price_->text();
  if (key == QStringLiteral("name")) return name_->text();
  for (const auto& [k, line] : values_) {
    if (k == key) return line->text();
  }
  return {};
}

void QuickLook::showQuote(const std::optional<Quote>& quote) {
  const QString locale = Language::currentName();
  // Finds a figure by key; an unknown key gives the first figure, never null.
  auto value = [this](const char* key) {
    for (const auto& [k, line] : values_) {
      if (k == QLatin1String(key)) return line;
    }
    return values_.front().second;
  };
  if (quote) {
    const QString currency = qs(quote->currency);
    price_->setText(formatMoney(currency, locale, quote->price));
    const double change = quote->changePct();
    FitText* today = value("today");
    today->setText(formatPct(change, locale));
    // A change of exactly zero is coloured as a gain.
    today->setColor(change >= 0 ? ColorRef(&VantoryColors::gain) : ColorRef(&VantoryColors::loss));
    value("dayRange")->setText(rangeText(currency, locale, quote->dayLow, quote->dayHigh));
    value("range52")->setText(rangeText(currency, locale, quote->low52, quote->high52));
  } else {
    price_->setText(kLookDash);
    value("today")->setText(kLookDash);
    value("today")->setColor(&VantoryColors::muted);
    value("dayRange")->setText(kLookDash);
    value("range52")->setText(kLookDash);
  }
  std::optional<Holding> held = portfolio_ ? portfolio_->holding(ticker_) : std::nullopt;
  // Share counts at or below 1e-9 count as none, so a fully sold position shows the dash instead
  // of a zero holding.
  if (held && held->shares() > 1e-9) {
    // Shows "shares · value", with the value in the portfolio's reference currency and zero
    // decimals.
    value("holding")->setText(formatNumber(locale, held->shares()) + QStringLiteral(" \u00b7 ") +
                              formatMoney(qs(portfolio_->refCurrency()), locale, held->valueRef(), 0));
  } else {
    value("holding")->setText(kLookDash);
  }
}

QCoro::Task<void> QuickLook::load() {
  // The widget may be deleted while a fetch is pending, for example when updateQuickLook drops it
  // after the selection moves; every resume checks self before touching members.
  QPointer<QuickLook> self(this);
  // Without a market service, loaded_ is set and nothing is fetched and loadedChanged is not
  // emitted.
  MarketData* market = watch_ ? watch_->market() : nullptr;
  if (market == nullptr) {
    loaded_ = true;
    co_return;
  }
  std::optional<Quote> quote;
  Series month;
  try {
    // The ticker is copied because the call takes its argument by value and ticker_ must stay
    // intact.
    std::string symbol = ticker_;
    quote = co_await market->quote(std::move(symbol));
    if (!self) co_return;
    std::string again = ticker_;
    month = co_await market->series(std::move(again), PriceRange::m1);
  } catch (const std::exception& e) {
    // A failed quote or series fetch is only logged; what was fetched before the failure is kept
    // and shown below.
    qCDebug(lcMarket).noquote() << QStringLiteral("Quick look failed: ") + QString::fromUtf8(e.what());
  }
  if (!self) co_return;
  // An empty or failed fetch falls back to the market's last known quote for the ticker, which may
  // itself be empty.
  if (!quote) quote = market->lastQuote(ticker_);
  showQuote(quote);
  std::vector<double> closes;
  closes.reserve(month.points.size());
  for (const SeriesPoint& p : month.points) closes.push_back(p.close);
  // The month's closes in series order; a failed series leaves the sparkline empty. The day's
  // change, or 0 without a quote, is passed alongside.
  sparkline_->setValues(std::move(closes), quote ? quote->changePct() : 0);
  loaded_ = true;
  Q_EMIT loadedChanged();
}

// ---------------------------------------------------------------------------------------------
// PcTrackedPanel

PcTrackedPanel::PcTrackedPanel(WatchlistViewModel* watch, PortfolioViewModel* portfolio, Router* router,
                               std::function<void(QWidget*)> addSheet, QWidget* parent)
    : PcPanel(QString(), 18, 14, parent),
      watch_(watch),
      portfolio_(portfolio),
      router_(router),
      addSheet_(std::move(addSheet)) {
  // Named objects let style sheets and lookups find the panel and its controls.
  setObjectName(QStringLiteral("pcTrackedPanel"));
  // The title comes from a lambda, so it follows language changes.
  setTitleSource([] { return tr("Tracked universe"); });
  badge_ = new PcBadge(QString());
  setBadge(badge_);

  auto* buttons = new QWidget();
  auto* buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->setSpacing(6);
  filter_ = PcIconButton::mini(IconName::filter, tr("Filter"), buttons);
  filter_->setObjectName(QStringLiteral("trackedFilter"));
  refresh_ = PcIconButton::mini(IconName::refresh, tr("Refresh"), buttons);
  refresh_->setObjectName(QStringLiteral("trackedRefresh"));
  add_ = PcIconButton::mini(IconName::plus, tr("Add stock or list"), buttons);
  add_->setObjectName(QStringLiteral("trackedAdd"));
  buttonRow->addWidget(filter_);
  buttonRow->addWidget(refresh_);
  buttonRow->addWidget(add_);
  setTrailing(buttons);
  connect(filter_, &PcIconButton::clicked, this, &PcTrackedPanel::toggleFilter);
  // Refresh is started and not awaited; its results come back through the view model's changed
  // signal and rebuild.
  connect(refresh_, &PcIconButton::clicked, this, [this] {
    if (watch_) static_cast<void>(watch_->refresh());
  });
  connect(add_, &PcIconButton::clicked, this, [this] {
    if (addSheet_) addSheet_(this);
  });

  auto* body = new QWidget();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  // The filter box: tabs, and kinds on the watching tab.
  filterBox_ = new QWidget(body);
  auto* filterColumn = new QVBoxLayout(filterBox_);
  filterColumn->setContentsMargins(0, 0, 0, 0);
  filterColumn->setSpacing(6);
  auto* tabRow = new QHBoxLayout();
  tabRow->setSpacing(6);
  for (const TabDef& t : kTabs) {
    auto* chip = new PcChip(QString(), filterBox_);
    tabChips_.emplace_back(t.tab, chip);
    tabRow->addWidget(chip);
    // Chips only tell the view model; their selected look is set by updateFilter when the view
    // model signals changed.
    connect(chip, &PcChip::clicked, this, [this, tab = t.tab] {
      if (watch_) watch_->showTab(tab);
    });
  }
  tabRow->addStretch(1);
  filterColumn->addLayout(tabRow);
  kindRow_ = new QWidget(filterBox_);
  auto* kindLine = new QHBoxLayout(kindRow_);
  kindLine->setContentsMargins(0, 0, 0, 0);
  kindLine->setSpacing(6);
  for (const KindDef& k : kKinds) {
    auto* chip = new PcChip(QString(), kindRow_);
    kindChips_.emplace_back(k.kind, chip);
    kindLine->addWidget(chip);
    connect(chip, &PcChip::clicked, this, [this, kind = k.kind] {
      if (watch_) watch_->showKind(kind);
    });
  }
  kindLine->addStretch(1);
  filterColumn->addWidget(kindRow_);
  // The filter box starts hidden; toggleFilter shows and hides it.
  filterBox_->hide();
  column->addWidget(filterBox_);

  stack_ = new QStackedWidget(body);
  column->addWidget(stack_, 1);

  // The watching tab.
  auto* watching = new QWidget();
  auto* watchColumn = new QVBoxLayout(watching);
  watchColumn->setContentsMargins(0, 0, 0, 0);
  watchColumn->setSpacing(8);
  search_ = new PcTextField(QString(), false, false, watching);
  search_->setObjectName(QStringLiteral("trackedSearch"));
  watchColumn->addWidget(search_);
  // The trimmed text is stored for the local filter and sent to the view model's search, whose
  // results arrive in a later rebuild; rebuild runs now for the local filter.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    searchText_ = text.trimmed();
    if (watch_) static_cast<void>(watch_->search(searchText_));
    rebuild();
  });
  hint_ = new TextLine(QString(), PcText::body(11.5).font, &VantoryColors::muted, watching);
  watchColumn->addWidget(hint_);
  unavailable_ = new TextLine(QString(), PcText::body(11.5).font, &VantoryColors::loss, watching);
  unavailable_->setObjectName(QStringLiteral("pricesUnavailable"));
  unavailable_->hide();
  watchColumn->addWidget(unavailable_);
  trackingFailed_ = new TextLine(QString(), PcText::body(11.5).font, &VantoryColors::loss, watching);
  trackingFailed_->setObjectName(QStringLiteral("trackingFailed"));
  trackingFailed_->hide();
  watchColumn->addWidget(trackingFailed_);

  auto* splitBox = new QWidget(watching);
  split_ = new QBoxLayout(QBoxLayout::LeftToRight, splitBox);
  split_->setContentsMargins(0, 0, 0, 0);
  split_->setSpacing(14);
  scroll_ = new QScrollArea(splitBox);
  scroll_->setObjectName(QStringLiteral("trackedScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* listBox = new QWidget();
  list_ = new QVBoxLayout(listBox);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(0);
  // Passed to LazyRows below; placed rows are inserted at indices 0..n-1, so this spacer stays
  // after them and before empty_.
  auto* unplaced = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
  list_->addItem(unplaced);
  empty_ = new TextLine(QString(), PcText::body(13).font, &VantoryColors::muted, listBox);
  empty_->setObjectName(QStringLiteral("trackedEmpty"));
  list_->addWidget(empty_);
  notTracked_ =
      new TextLine(QString(), PcText::keyLabel(vantoryColors().muted).font, &VantoryColors::muted, listBox);
  notTracked_->setContentsMargins(0, 12, 0, 4);
  list_->addWidget(notTracked_);
  list_->addStretch(1);
  scroll_->setWidget(listBox);
  scroll_->viewport()->setAutoFillBackground(false);
  // Rows further down are placed as they are scrolled to, or as the list grows taller.
  lazy_ = new LazyRows(
      scroll_, list_, unplaced, [this] { placeRows(); }, this);
  listBox->setAutoFillBackground(false);
  // Stretch factors of 11 and 10 give the list a little more room than the quick look.
  split_->addWidget(scroll_, 11);
  divider_ = new Rule(splitBox);
  divider_->setFixedWidth(1);
  divider_->setMinimumHeight(0);
  divider_->setMaximumHeight(QWIDGETSIZE_MAX);
  split_->addWidget(divider_);
  lookHolder_ = new QWidget(splitBox);
  lookLayout_ = new QVBoxLayout(lookHolder_);
  lookLayout_->setContentsMargins(0, 0, 0, 0);
  split_->addWidget(lookHolder_, 10);
  watchColumn->addWidget(splitBox, 1);
  stack_->addWidget(watching);

  // The alerts tab shows where alerts and reminders are kept on the desktop.
  auto* alertsPage = new QWidget();
  auto* alertsColumn = new QVBoxLayout(alertsPage);
  alertsColumn->setContentsMargins(0, 0, 0, 0);
  alertsNote_ = new TextLine(QString(), PcText::body(13).font, &VantoryColors::muted, alertsPage);
  alertsColumn->addWidget(alertsNote_);
  alertsColumn->addStretch(1);
  stack_->addWidget(alertsPage);

  // The market tab scrolls.
  auto* marketScroll = new QScrollArea();
  marketScroll->setWidgetResizable(true);
  marketScroll->setFrameShape(QFrame::NoFrame);
  marketScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // MarketTab gets no opener, so its headlines open in the system browser.
  market_ = new MarketTab(watch, router);
  marketScroll->setWidget(market_);
  marketScroll->viewport()->setAutoFillBackground(false);
  stack_->addWidget(marketScroll);

  setBody(body);
  // rebuild also runs updateFilter, so tab and kind changes from the chips show through this
  // connection.
  if (watch_) connect(watch_, &WatchlistViewModel::changed, this, &PcTrackedPanel::rebuild);
  retranslate();
  rebuild();
}

PcTrackedPanel::~PcTrackedPanel() = default;

WatchRowItem* PcTrackedPanel::row(int index) const {
  const auto at = static_cast<std::size_t>(index);
  // Throws std::out_of_range for an index past the shown rows.
  if (at >= shown_.size()) throw std::out_of_range("PcTrackedPanel::row");
  // Asking for a row places at least index+1 rows, so a row not yet placed lazily is made on
  // demand; placing changes the layout, hence the const_cast.
  const_cast<PcTrackedPanel*>(this)->placeRows(at + 1);
  return placed_[at];
}

WatchRowItem* PcTrackedPanel::rowFor(const std::string& ticker) const {
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    // Goes through row so the row is placed if needed; null when the ticker is not shown.
    if (shown_[i].ticker == ticker) return row(static_cast<int>(i));
  }
  return nullptr;
}

PcChip* PcTrackedPanel::tabChip(WatchTab tab) const {
  for (const auto& [t, chip] : tabChips_) {
    if (t == tab) return chip;
  }
  return nullptr;
}

PcChip* PcTrackedPanel::kindChip(std::optional<AssetKind> kind) const {
  for (const auto& [k, chip] : kindChips_) {
    if (k == kind) return chip;
  }
  return nullptr;
}

QString PcTrackedPanel::emptyText() const {
  return empty_->isVisibleTo(this) ? empty_->text() : QString();
}

QString PcTrackedPanel::unavailableText() const {
  return unavailable_->isVisibleTo(this) ? unavailable_->text() : QString();
}

void PcTrackedPanel::retranslate() {
  // Both chip vectors were filled from these same tables, so neither lookup returns null here.
  for (const TabDef& t : kTabs) tabChip(t.tab)->setText(tr(t.label));
  for (const KindDef& k : kKinds) kindChip(k.kind)->setText(tr(k.label));
  // Chip sizes depend on their text, so their geometry is updated after retitling.
  for (auto* chip : findChildren<PcChip*>()) chip->updateGeometry();
  filter_->setToolTip(tr("Filter"));
  refresh_->setToolTip(tr("Refresh"));
  add_->setToolTip(tr("Add stock or list"));
  search_->setHint(tr("Search a tracked stock\u2026"));
  hint_->setText(tr("Click for a quick look, double-click for the full report."));
  empty_->setText(tr("Nothing tracked yet: click + to add stocks or a whole list."));
  notTracked_->setText(tr("Not tracked yet").toUpper());
  unavailable_->setText(
      tr("Prices can't be fetched right now; they show again when the quote service answers."));
  alertsNote_->setText(
      tr("Price alerts and reminders are set from a stock's page and listed under Alerts on the left."));
}

void PcTrackedPanel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    retranslate();
    // rebuild after retranslate rewrites the badge, empty text and price placeholder in the new
    // language.
    rebuild();
  }
  PcPanel::changeEvent(event);
}

void PcTrackedPanel::resizeEvent(QResizeEvent* event) {
  PcPanel::resizeEvent(event);
  // The body's new width decides whether the quick look sits beside or below the list.
  placeQuickLook();
}

void PcTrackedPanel::toggleFilter() {
  filterOpen_ = !filterOpen_;
  updateFilter();
}

void PcTrackedPanel::updateFilter() {
  // Without a view model, the watching tab with no kind filter is assumed.
  const WatchTab tab = watch_ ? watch_->tab() : WatchTab::watching;
  const std::optional<AssetKind> kind = watch_ ? watch_->kind() : std::nullopt;
  filterBox_->setVisible(filterOpen_);
  kindRow_->setVisible(tab == WatchTab::watching);
  for (const auto& [t, chip] : tabChips_) chip->setSelected(t == tab);
  for (const auto& [k, chip] : kindChips_) chip->setSelected(k == kind);
  // The filter button shows as active while the box is open or any filter other than the defaults
  // applies, so a hidden filter is still signalled.
  filter_->setActive(filterOpen_ || kind.has_value() || tab != WatchTab::watching);
  // Indices follow the order the pages were added to stack_: watching 0, alerts 1, market 2.
  stack_->setCurrentIndex(tab == WatchTab::watching ? 0 : tab == WatchTab::alerts ? 1 : 2);
}

void PcTrackedPanel::openStock(const std::string& ticker) {
  if (router_ != nullptr) router_->push(stockRoute(ticker));
}

void PcTrackedPanel::select(const std::string& ticker) {
  // Every cached row is updated, placed or not; updateQuickLook clears the selection if the ticker
  // is not tracked.
  selected_ = ticker;
  for (const auto& [t, r] : rows_) r->setSelected(t == ticker);
  updateQuickLook();
}

void PcTrackedPanel::rebuild() {
  updateFilter();
  if (!watch_) return;
  const std::size_t trackedCount = watch_->state().tracked().size();
  // Counts every tracked ticker, not only the rows left after filtering.
  badge_->setText(trackedCount == 1 ? tr("1 ticker") : tr("%1 tickers").arg(trackedCount));

  // The rows shown: the search text in the ticker or the name, ignoring case.
  std::vector<WatchRow> shown;
  for (WatchRow& r : watch_->rows()) {
    // A blank search keeps every row; "ab" would keep ticker "ABC" and a name containing "Abc".
    if (!searchText_.isEmpty()) {
      const bool inTicker = qs(r.ticker).contains(searchText_, Qt::CaseInsensitive);
      const bool inName = r.instrument && qs(r.instrument->name).contains(searchText_, Qt::CaseInsensitive);
      if (!inTicker && !inName) continue;
    }
    shown.push_back(std::move(r));
  }
  std::vector<Instrument> untracked;
  // Untracked results need at least two characters of search text, so a single letter adds none.
  if (searchText_.size() >= 2) {
    for (const Instrument& i : watch_->searchResults()) {
      if (!watch_->isTracked(i.ticker)) untracked.push_back(i);
    }
  }

  // A result can be the sender of the click that led here: it goes once the click is over.
  const auto retire = [this](QWidget* w) {
    list_->removeWidget(w);
    w->hide();
    w->deleteLater();
  };
  // Untracked result widgets are never reused; each rebuild retires them and makes new ones.
  for (UntrackedResultItem* r : results_) retire(r);
  results_.clear();
  // Set before placeRows, because writeRow copies it into each row.
  noPrice_ = watch_->pricesUnavailable() ? tr("Price unavailable") : tr("No price yet");
  // Rows are kept and rewritten, not made again: a long list makes only the rows in view. A row
  // placed again keeps showing; one no longer placed is hidden.
  for (WatchRowItem* r : placed_) list_->removeWidget(r);
  // before remembers the previously placed rows so those not placed again can be hidden; their
  // widgets stay cached in rows_.
  const std::vector<WatchRowItem*> before = std::exchange(placed_, {});
  shown_ = std::move(shown);
  // placed_ starts empty, so placing begins again from the first shown row.
  placeRows();
  for (WatchRowItem* r : before) {
    if (std::find(placed_.begin(), placed_.end(), r) == placed_.end()) r->hide();
  }
  // Untracked results are parented to the scrolled list widget, like the rows.
  QWidget* listBox = scroll_->widget();
  // Empty because nothing is tracked, or because the filter or the search leaves nothing out of what is.
  empty_->setText(watch_->state().tracked().empty()
                      ? tr("Nothing tracked yet: click + to add stocks or a whole list.")
                      : tr("No tracked stock matches."));
  // The empty line shows only when neither tracked rows nor untracked results are listed.
  empty_->setVisible(shown_.empty() && untracked.empty());
  notTracked_->setVisible(!untracked.empty());
  // Results go right after the "Not tracked yet" heading, in the order of the search results.
  int at = list_->indexOf(notTracked_) + 1;
  for (const Instrument& i : untracked) {
    auto* item = new UntrackedResultItem(i, listBox);
    const std::string ticker = i.ticker;
    connect(item, &UntrackedResultItem::trackRequested, this, [this, ticker] {
      // A coroutine lambda called at once: the QPointer and ticker are parameters, not captures,
      // so they live in the coroutine frame after the slot returns, and a deleted panel ends it
      // quietly.
      [](QPointer<PcTrackedPanel> self, std::string t) -> QCoro::Task<void> {
        try {
          if (self && self->watch_) co_await self->watch_->track(std::move(t));
        } catch (const std::exception& e) {
          // The lambda captures nothing, so tr here is the static PcTrackedPanel::tr.
          if (self) showNotice(self, tr("Could not start tracking: %1").arg(QString::fromUtf8(e.what())));
        }
      }(QPointer<PcTrackedPanel>(this), ticker);
    });
    list_->insertWidget(at++, item);
    results_.push_back(item);
  }
  // The unavailable note appears only when there are rows whose prices are missing.
  unavailable_->setVisible(watch_->pricesUnavailable() && !shown_.empty());
  const QString trackingError = watch_->trackingError();
  // An empty tracking error hides the line and leaves its old text in place.
  trackingFailed_->setVisible(!trackingError.isEmpty());
  if (!trackingError.isEmpty()) {
    trackingFailed_->setText(tr("Couldn't start tracking the stocks you own: %1").arg(trackingError));
    trackingFailed_->setToolTip(trackingFailed_->text());  // the line may be cut short
  }
  updateQuickLook();
}

WatchRowItem* PcTrackedPanel::madeRow(const std::string& ticker) {
  // One widget per ticker; rows_ is not erased here, so a ticker shown again gets its old widget
  // back.
  if (const auto it = rows_.find(ticker); it != rows_.end()) return it->second;
  auto* item = new WatchRowItem(ticker, scroll_->widget());
  // Each slot captures the ticker by value, so a reused row's signals always act on its own
  // ticker.
  connect(item, &WatchRowItem::clicked, this, [this, ticker] { select(ticker); });
  connect(item, &WatchRowItem::doubleClicked, this, [this, ticker] { openStock(ticker); });
  connect(item, &WatchRowItem::starClicked, this, [this, ticker] {
    // A throwing togglePin becomes a notice instead of escaping the slot.
    try {
      if (watch_) watch_->togglePin(ticker);
    } catch (const std::exception& e) {
      showNotice(this, tr("The star could not be saved: %1").arg(QString::fromUtf8(e.what())));
    }
  });
  rows_.emplace(ticker, item);
  return item;
}

void PcTrackedPanel::writeRow(WatchRowItem* item, const WatchRow& r) {
  const QString locale = Language::currentName();
  // An empty instrument name counts as no name, as in UntrackedResultItem.
  const std::optional<std::string> name = r.instrument && !r.instrument->name.empty()
                                              ? std::optional<std::string>(r.instrument->name)
                                              : std::nullopt;
  QString price;
  QString change;
  // Without a quote the price and change stay empty; set then shows noPrice_ and hides the change.
  bool rising = true;
  if (r.quote) {
    price = formatMoney(qs(r.quote->currency), locale, r.quote->price);
    const double pct = r.quote->changePct();
    change = formatPct(pct, locale);
    rising = pct >= 0;
  }
  item->set(r.pinned, qs(displaySymbol(r.ticker, name)), name ? qs(*name) : QString(), price, change, rising,
            noPrice_);
  // Restores the selection tint for a row placed again after a rebuild.
  item->setSelected(selected_ == r.ticker);
}

void PcTrackedPanel::placeRows(std::size_t atLeast) {
  const std::size_t count = shown_.size();
  bool placedAny = false;
  // Places rows in shown_ order while LazyRows says the next index is due, given atLeast (row
  // passes index+1), and stops when all are placed.
  while (placed_.size() < count && lazy_->due(placed_.size(), atLeast)) {
    const WatchRow& r = shown_[placed_.size()];
    WatchRowItem* item = madeRow(r.ticker);
    writeRow(item, r);
    // Inserted at its own index, ahead of the spacer, empty_, notTracked_ and the results.
    list_->insertWidget(static_cast<int>(placed_.size()), item);
    item->show();
    // Rows are of one height; with rows left unplaced the list is taller than its view, so each
    // has its minimum height.
    lazy_->measure(*item, list_->spacing());
    placed_.push_back(item);
    placedAny = true;
  }
  // Tells LazyRows how many rows are still unplaced, 0 once all are, and whether this call placed
  // any.
  lazy_->reserve(count - placed_.size(), placedAny);
}

void PcTrackedPanel::updateQuickLook() {
  // The selection is kept only while a view model exists and still tracks the ticker.
  const bool keep = selected_ && watch_ && watch_->isTracked(*selected_);
  if (!keep) selected_.reset();
  if (quickLook_ != nullptr && (!keep || quickLook_->ticker() != *selected_)) {
    // Deleted at once, not later; a pending load in the old look sees its QPointer go null and
    // stops.
    delete quickLook_;
    quickLook_ = nullptr;
  }
  if (keep && quickLook_ == nullptr) {
    const std::string ticker = *selected_;
    // The report callback captures the ticker, so it opens the stock this look was made for.
    quickLook_ = new QuickLook(
        watch_, portfolio_, ticker, [this, ticker] { openStock(ticker); }, lookHolder_);
    lookLayout_->addWidget(quickLook_);
  }
  placeQuickLook();
}

void PcTrackedPanel::placeQuickLook() {
  const bool showLook = quickLook_ != nullptr;
  lookHolder_->setVisible(showLook);
  // A body at least 560 pixels wide puts list and look side by side; a narrower one, or none,
  // stacks them.
  const bool wide = body() != nullptr && body()->width() >= 560;
  split_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // The divider is a vertical line, shown only side by side and only with a look to divide.
  divider_->setVisible(showLook && wide);
}

}  // namespace vantory
