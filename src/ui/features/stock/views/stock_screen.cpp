/*
 * Shows one instrument in depth in a scrolling column and rebuilds the whole body from the
 * StockViewModel whenever the view model or the Theme emits changed, and on a language change. The
 * constructor builds the lasting parts once: the title row with the star, the scroll area, and the
 * chart panel with its range switch, failure line, range change and legend. It then wires the
 * signals, runs rebuild once and starts the load. rebuild calls clearBody, then shows either a
 * loading placeholder, an "unavailable" line or the build steps in display order, and ends with
 * showBuilt. Texts made along the way are registered by key in texts_ so that text() and
 * textColor() can read them, and NewsRow is the clickable headline row used by the news section.
 */
#include "ui/features/stock/views/stock_screen.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>

#include "data/storage/clock.h"
#include "l10n/language.h"
#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"
#include "ui/core/icons.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/dot.h"
#include "ui/core/kit/figures.h"
#include "ui/core/kit/notice.h"
#include "ui/core/kit/panel.h"
#include "ui/core/kit/segmented.h"
#include "ui/core/kit/star_button.h"
#include "ui/core/kit/status_pill.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/theme.h"
#include "ui/features/shared/view_models/watchlist_view_model.h"
#include "ui/features/stock/views/price_chart.h"
#include "ui/features/stock/views/range52_bar.h"
#include "ui/features/stock/views/report_sections.h"

namespace vantory {
namespace {

// A middle dot with a space on each side, placed between the parts of the name line and of a news
// byline.
const QString kStockDot = QStringLiteral(" \u00b7 ");

// The current language name, passed to every number and money formatter so figures follow the
// language the interface is in.
QString stockLang() {
  return Language::currentName();
}

// The range's internal name from priceRangeInfo serves as the Segmented value; the words the user
// sees come from priceRangeLabel instead, set in updateChartPanel.
QString rangeValue(PriceRange range) {
  return QString::fromLatin1(priceRangeInfo(range).name);
}

// The inverse of rangeValue, by a linear search over kPriceRanges; a value that matches no range
// yields PriceRange::m1.
PriceRange rangeOfValue(const QString& value) {
  for (const PriceRange r : kPriceRanges) {
    if (rangeValue(r) == value) return r;
  }
  return PriceRange::m1;
}

// Gives the translated label for the "Kind" fact of instruments that are not stocks; a value
// outside the switch gives an empty string.
QString kindName(AssetKind kind) {
  switch (kind) {
    case AssetKind::stock:
      return StockScreen::tr("Stock");
    case AssetKind::fund:
      return StockScreen::tr("Fund");
    case AssetKind::commodity:
      return StockScreen::tr("Commodity");
    case AssetKind::future:
      return StockScreen::tr("Future");
    case AssetKind::marketIndex:
      return StockScreen::tr("Index");
    case AssetKind::currency:
      return StockScreen::tr("Currency");
  }
  return {};
}

// A missing key and an empty value both come back as nullopt, so callers add a row only when there
// is text to show.
std::optional<QString> factOf(const Instrument& instrument, const char* key) {
  const auto it = instrument.facts.find(key);
  if (it == instrument.facts.end() || it->second.empty()) return std::nullopt;
  return qs(it->second);
}

// A small panel of one key over one figure.
PcPanel* figurePanel(const QString& key, TextLine* value) {
  auto* panel = new PcPanel(QString(), 18, 14);
  panel->setPadding(14);
  auto* body = new QWidget();
  auto* stack = new QVBoxLayout(body);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(4);
  stack->addWidget(new TextLine(key, Fonts::body(11.5), &VantoryColors::muted, body));
  // The value line is made, and usually registered with keep, by the caller; here it is only moved
  // into the panel's body under its muted key.
  value->setParent(body);
  stack->addWidget(value);
  panel->setBody(body);
  return panel;
}

// One legend entry: a coloured 8-pixel dot followed by muted text, both centred vertically, owned
// by parent.
QWidget* legendItem(const QColor& color, const QString& text, QWidget* parent) {
  auto* item = new QWidget(parent);
  auto* row = new QHBoxLayout(item);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(new PcDot(color, 8, item), 0, Qt::AlignVCenter);
  row->addWidget(new TextLine(text, Fonts::body(11.5), &VantoryColors::muted, item), 0, Qt::AlignVCenter);
  return item;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// NewsRow

NewsRow::NewsRow(const Headline& headline, const QDateTime& now, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("newsRow"));
  // A headline without a link leaves link_ default-constructed and invalid, so hasLink() is false
  // and the row stays inert: no hand cursor, no focus, no highlight and no icon.
  if (headline.link) link_ = QUrl(qs(*headline.link));
  // WA_Hover makes Qt repaint the row when the mouse enters or leaves it, which the hover
  // highlight in paintEvent depends on.
  setAttribute(Qt::WA_Hover);
  if (hasLink()) {
    setCursor(Qt::PointingHandCursor);
    // Strong focus lets Tab and clicks give the row keyboard focus, so keyPressEvent can open the
    // link and paintEvent can show the focus highlight.
    setFocusPolicy(Qt::StrongFocus);
  }
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 8, 10, 8);
  row->setSpacing(10);
  auto* stack = new QVBoxLayout();
  stack->setSpacing(3);
  title_ = new TextLine(qs(headline.title), Fonts::body(13.5, QFont::Medium), &VantoryColors::text, this);
  // The age is measured against the now passed in; buildNews reads it once from the view model's
  // clock, so every row in a build uses the same moment.
  byline_ = new TextLine(qs(headline.publisher) + kStockDot + headlineAge(headline.publishedAt, now),
                         Fonts::body(11.5), &VantoryColors::muted, this);
  stack->addWidget(title_);
  stack->addWidget(byline_);
  row->addLayout(stack, 1);
  if (hasLink()) {
    auto* icon = new QLabel(this);
    icon->setPixmap(iconPixmap(IconName::openInNew, vantoryColors().muted, 16, devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignVCenter);
  }
  // The accessible name is the headline title alone, without publisher and age.
  setAccessibleName(title_->text());
}

QString NewsRow::title() const {
  return title_->text();
}

QString NewsRow::byline() const {
  return byline_->text();
}

// Draws only a background: a rounded accent-soft rectangle behind the children while a linked row
// is hovered or focused; in every other case nothing is painted.
void NewsRow::paintEvent(QPaintEvent*) {
  if (!hasLink() || (!underMouse() && !hasFocus())) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(vantoryColors().accentSoft);
  painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

void NewsRow::mouseReleaseEvent(QMouseEvent* event) {
  // The release must fall inside the row, so a press dragged off the row and released elsewhere
  // opens nothing; other buttons and unlinked rows go on to QWidget.
  if (event->button() == Qt::LeftButton && hasLink() && rect().contains(event->position().toPoint())) {
    Q_EMIT opened(link_);
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void NewsRow::keyPressEvent(QKeyEvent* event) {
  // Return, Enter and Space open the link like a click; every other key goes to QWidget so focus
  // navigation keeps working.
  if (hasLink() &&
      (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
    Q_EMIT opened(link_);
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// StockScreen

StockScreen::StockScreen(RecordRepository& records, PortfolioViewModel& portfolio, MarketData& market,
                         const Clock& clock, StockActions actions, std::string ticker, QWidget* parent)
    : QWidget(parent),
      actions_(std::move(actions)),
      vm_(new StockViewModel(std::move(ticker), records, portfolio, market, clock, this)) {
  setObjectName(QStringLiteral("stockScreen"));
  auto* column = new QVBoxLayout(this);
  // Room on the right for the window's close button.
  column->setContentsMargins(28, 22, 28, 0);
  column->setSpacing(10);

  // The star stands before the title; the window's close button closes it.
  auto* titleRow = new QHBoxLayout();
  titleRow->setSpacing(8);
  star_ = new PcStarButton(30, tr("Favourite"), this);
  star_->setObjectName(QStringLiteral("stockStar"));
  // toggleStar can throw when saving fails; the message is shown as a notice so the exception
  // never leaves the click handler.
  connect(star_, &QAbstractButton::clicked, this, [this] {
    try {
      vm_->toggleStar();
    } catch (const std::exception& e) {
      showFailure(tr("The star could not be saved: %1"), e);
    }
  });
  title_ = new TextLine(QString(), Fonts::title(20), &VantoryColors::text, this);
  title_->setObjectName(QStringLiteral("stockTitle"));
  title_->setLineHeight(1.25);
  title_->setContentsMargins(0, 0, 28, 0);
  titleRow->addWidget(star_, 0, Qt::AlignVCenter);
  titleRow->addWidget(title_, 1, Qt::AlignVCenter);
  column->addLayout(titleRow);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("stockScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A hidden holder for the widgets of a discarded build until their deleteLater runs; see
  // clearBody.
  graveyard_ = new QWidget(this);
  graveyard_->hide();
  // body_ is made without a parent; setWidget below hands it to the scroll area, which owns it
  // from then on.
  body_ = new QWidget();
  body_->setObjectName(QStringLiteral("stockBody"));
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(0, 4, 0, 24);
  bodyLayout_->setSpacing(12);
  scroll_->setWidget(body_);
  // Neither the viewport nor the body fills its background, so the window's own background shows
  // through the scroll area.
  scroll_->viewport()->setAutoFillBackground(false);
  body_->setAutoFillBackground(false);
  column->addWidget(scroll_, 1);

  // The chart panel lives as long as the window and is filled again on every change.
  chartPanel_ = new PcPanel(QString(), 18, 14, body_);
  chartPanel_->setObjectName(QStringLiteral("stockChartPanel"));
  chartPanel_->setPadding(16);
  auto* chartBody = new QWidget();
  auto* chartStack = new QVBoxLayout(chartBody);
  chartStack->setContentsMargins(0, 0, 0, 0);
  chartStack->setSpacing(10);
  chart_ = new PriceChart(chartBody);
  chartStack->addWidget(chart_);
  seriesFailed_ = new TextLine(QString(), Fonts::body(12.5), &VantoryColors::loss, chartBody);
  seriesFailed_->setObjectName(QStringLiteral("seriesFailed"));
  chartStack->addWidget(seriesFailed_);
  QStringList values;
  for (const PriceRange r : kPriceRanges) values << rangeValue(r);
  // It starts selected on the view model's current range; its labels are set in updateChartPanel
  // so they follow the language.
  ranges_ = new Segmented(values, {}, rangeValue(vm_->range()), chartBody);
  ranges_->setObjectName(QStringLiteral("stockRanges"));
  connect(ranges_, &Segmented::changeRequested, this,
          [this](const QString& value) { static_cast<void>(vm_->setRange(rangeOfValue(value))); });
  chartStack->addWidget(ranges_);
  rangeChange_ = new TextLine(QString(), Fonts::mono(13, QFont::Medium), &VantoryColors::text, chartBody);
  rangeChange_->setObjectName(QStringLiteral("rangeChange"));
  chartStack->addWidget(rangeChange_);
  // The legend row stays empty here; fillLegend fills it when the chart has trades to mark.
  legend_ = new QWidget(chartBody);
  legend_->setObjectName(QStringLiteral("chartLegend"));
  auto* legendRow = new QHBoxLayout(legend_);
  legendRow->setContentsMargins(0, 0, 0, 0);
  legendRow->setSpacing(16);
  chartStack->addWidget(legend_);
  chartPanel_->setBody(chartBody);
  // The panel stays hidden until a build with both a quote and an instrument shows it.
  chartPanel_->hide();

  connect(vm_, &StockViewModel::changed, this, &StockScreen::rebuild);
  connect(&Theme::instance(), &Theme::changed, this, &StockScreen::rebuild);
  // The first rebuild gives the window a body before loading starts; the load's task is kept in
  // loading_ so callers can await it through loading().
  rebuild();
  loading_ = vm_->load();
}

StockScreen::~StockScreen() {
  // The view model is a child of this window and is deleted by Qt after this destructor; it is
  // disposed first, while the window still exists.
  vm_->dispose();
}

// what must contain a %1 placeholder, which receives the exception's message read as UTF-8.
void StockScreen::showFailure(const QString& what, const std::exception& e) {
  showNotice(this, what.arg(QString::fromUtf8(e.what())));
}

// The key also becomes the line's object name; a second line under the same key replaces the first
// in texts_.
TextLine* StockScreen::keep(const QString& key, TextLine* line) {
  line->setObjectName(key);
  texts_[key] = line;
  return line;
}

// rangeChange and seriesFailed live in the lasting chart panel and never enter texts_, so they are
// read from their visibility; "session" is the stored title string; other keys come from texts_
// and are empty when the last build did not make them.
QString StockScreen::text(const QString& key) const {
  if (key == QStringLiteral("rangeChange"))
    return rangeChange_->isVisibleTo(this) ? rangeChange_->text() : QString();
  if (key == QStringLiteral("session")) return sessionTitle_;
  if (key == QStringLiteral("seriesFailed"))
    return seriesFailed_->isVisibleTo(this) ? seriesFailed_->text() : QString();
  const auto it = texts_.find(key);
  return it == texts_.end() ? QString() : it->second->text();
}

// Only rangeChange is read from the chart panel; other keys come from texts_, and a key that is
// absent gives an invalid QColor.
QColor StockScreen::textColor(const QString& key) const {
  if (key == QStringLiteral("rangeChange")) return rangeChange_->color();
  const auto it = texts_.find(key);
  return it == texts_.end() ? QColor() : it->second->color();
}

bool StockScreen::showsLoading() const {
  // loadingArea_ is set only in the not-loaded branch of rebuild and cleared by clearBody, so this
  // is true exactly while the placeholder is the body.
  return loadingArea_ != nullptr;
}

bool StockScreen::chartShown() const {
  // isVisibleTo(this) measures visibility relative to this window, so the answer is the same
  // before the window itself is shown.
  return chartPanel_->isVisibleTo(this) && chart_->isVisibleTo(this);
}

bool StockScreen::legendShown() const {
  return legend_->isVisibleTo(this);
}

QStringList StockScreen::sectionTitles() const {
  // Example: sections_ ["Today", "Snapshot", "News"] and report titles ["A", "B"] give news = 2,
  // then inserts at 2 and 3: ["Today", "Snapshot", "A", "B", "News"]; without a News section the
  // titles are appended at the end.
  QStringList out = sections_;
  if (report_ != nullptr) {
    // The report's sections come after the snapshot and before the news.
    const qsizetype news = out.indexOf(tr("News"));
    const QStringList reportTitles = report_->titles();
    for (qsizetype i = 0; i < reportTitles.size(); ++i)
      out.insert(news < 0 ? out.size() : news + i, reportTitles[i]);
  }
  return out;
}

void StockScreen::clearBody() {
  // Empties the body layout; for nested layouts such as the position grid and the button row, the
  // inner items are taken and deleted first, and the widgets themselves are left to the loop
  // below.
  while (QLayoutItem* item = bodyLayout_->takeAt(0)) {
    if (QLayout* nested = item->layout()) {
      while (QLayoutItem* inner = nested->takeAt(0)) delete inner;
    }
    delete item;
  }
  // The old build goes out of sight at once and is deleted once the event that led here is over (a
  // button of it may be its sender). Until then it waits under a hidden holder of this window, so
  // that it never lives on as a window of its own.
  for (QWidget* w : body_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // The chart panel is kept, so a reading on the chart survives a rebuild; rebuild puts it back
    // into the layout.
    if (w == chartPanel_) continue;
    w->hide();
    w->setParent(graveyard_);
    w->deleteLater();
  }
  // All per-build pointers are reset, because they point at widgets that are now scheduled for
  // deletion; until the next build, the getters return null or empty.
  texts_.clear();
  pill_ = nullptr;
  logTrade_ = alert_ = watch_ = nullptr;
  sessionGrid_ = snapshotGrid_ = nullptr;
  range52_ = nullptr;
  report_ = nullptr;
  newsRows_.clear();
  loadingArea_ = nullptr;
  sections_.clear();
  sessionTitle_.clear();
}

QWidget* StockScreen::section(const QString& title, QWidget* body) {
  // Each section is a heading followed by a padded panel holding body, both added to the body
  // layout; the title is recorded in sections_ for sectionTitles.
  auto* heading = new SectionTitle(title, body_);
  heading->setObjectName(QStringLiteral("stockSectionTitle"));
  bodyLayout_->addWidget(heading);
  auto* panel = new PcPanel(QString(), 18, 14, body_);
  panel->setPadding(16);
  panel->setBody(body);
  bodyLayout_->addWidget(panel);
  sections_.append(title);
  return panel;
}

void StockScreen::rebuild() {
  clearBody();
  title_->setText(qs(vm_->symbol()));
  star_->setChecked(vm_->pinned());
  // The star is enabled only once the view model has an instrument, so a toggle has something to
  // attach to.
  star_->setEnabled(vm_->instrument().has_value());

  if (!vm_->loaded()) {
    // Not loaded yet: a fixed 200-pixel placeholder over a stretch, with the chart panel hidden
    // because it is not in the layout this round.
    loadingArea_ = new QWidget(body_);
    loadingArea_->setObjectName(QStringLiteral("stockLoading"));
    loadingArea_->setFixedHeight(200);
    bodyLayout_->addWidget(loadingArea_);
    bodyLayout_->addStretch(1);
    chartPanel_->hide();
    showBuilt();
    return;
  }
  const auto instrument = vm_->shownInstrument();
  const auto& quote = vm_->quote();
  // Loaded, but without a quote or an instrument: only the "unavailable" line is shown, under its
  // key for text().
  if (!quote || !instrument) {
    auto* none =
        keep(QStringLiteral("unavailable"),
             new TextLine(tr("This stock isn't available."), Fonts::body(14), &VantoryColors::muted, body_));
    bodyLayout_->addWidget(none);
    bodyLayout_->addStretch(1);
    chartPanel_->hide();
    showBuilt();
    return;
  }
  const MarketStatus status = vm_->status();
  buildHeader(*instrument, *quote, status);
  if (vm_->holding()) buildPosition(*quote);
  updateChartPanel(*instrument, *quote);
  // clearBody took the chart panel out of the layout, so it is added again each time, after the
  // header and the position.
  bodyLayout_->addWidget(chartPanel_);
  // The order of the steps below is the order on screen, and sectionTitles reports the headings in
  // that order.
  buildButtons();
  buildSession(*quote, status);
  buildSnapshot(*instrument, *quote);
  buildReport(*instrument, *quote, status);
  buildNews();
  bodyLayout_->addStretch(1);
  showBuilt();
}

void StockScreen::showBuilt() {
  // A child added to a shown widget would show only on the next pass of the event loop; the new
  // build shows now, in one piece.
  for (QWidget* w : body_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Widgets hidden or shown on purpose, such as the alert button without an action, carry
    // WA_WState_ExplicitShowHide and keep that state; only those never shown or hidden are shown
    // here.
    if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->show();
  }
}

void StockScreen::buildHeader(const Instrument& instrument, const Quote& quote, const MarketStatus& status) {
  auto* header = new QWidget(body_);
  header->setObjectName(QStringLiteral("stockHeader"));
  auto* stack = new QVBoxLayout(header);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(6);

  auto* nameRow = new QHBoxLayout();
  nameRow->setSpacing(10);
  // The name line joins the name, the exchange and the "Unit" fact with the dot separator,
  // skipping empty parts, e.g. "name · exchange" when there is no unit.
  QString name = qs(instrument.name);
  if (!status.exchange.empty()) name += kStockDot + qs(status.exchange);
  if (const auto unit = factOf(instrument, "Unit")) name += kStockDot + *unit;
  auto* nameLine =
      keep(QStringLiteral("name"), new TextLine(name, Fonts::body(13.5), &VantoryColors::muted, header));
  // A minimum width of zero lets the layout shrink the name line below the width of its text.
  nameLine->setMinimumWidth(0);
  nameRow->addWidget(nameLine, 0, Qt::AlignVCenter);
  pill_ = new StatusPill(status, false, header);
  // The pill is handed the same clock the view model uses.
  pill_->setClock(&vm_->clock());
  nameRow->addWidget(pill_, 0, Qt::AlignVCenter);
  nameRow->addStretch(1);
  stack->addLayout(nameRow);

  const QString currency = qs(quote.currency);
  auto* price = keep(QStringLiteral("price"),
                     new TextLine(money(quote.price, currency), Fonts::mono(32, QFont::DemiBold),
                                  &VantoryColors::text, header));
  price->setLineHeight(1.2);
  stack->addWidget(price);

  // Example: price 105 against a previous close of 100 gives +5 in the quote currency, coloured by
  // changeColor from its sign; the percent comes from the quote's own changePct.
  const double change = quote.price - quote.previousClose;
  QString when;
  // The suffix follows the market state: "today" while open, "at the latest price" for daily, and
  // "at the last close" for every other state.
  if (status.state == MarketState::open) {
    when = tr("today");
  } else if (status.state == MarketState::daily) {
    when = tr("at the latest price");
  } else {
    when = tr("at the last close");
  }
  const QString dayText = formatSignedMoney(change, currency, stockLang()) + QStringLiteral(" (") +
                          formatPct(quote.changePct(), stockLang()) + QStringLiteral(") ") + when;
  auto* day = keep(QStringLiteral("dayChange"), new TextLine(dayText, Fonts::mono(13.5, QFont::Medium),
                                                             changeColor(vantoryColors(), change), header));
  stack->addWidget(day);

  // The stale line shows the time of the last fetch as local hours and minutes.
  if (vm_->stale()) {
    const QString at = formatSkeleton(quote.fetchedAt.toLocalTime(), QStringLiteral("Hm"), stockLang());
    stack->addWidget(
        keep(QStringLiteral("stale"), new TextLine(tr("Prices as of %1; couldn't update").arg(at),
                                                   Fonts::body(12.5), &VantoryColors::loss, header)));
  }
  bodyLayout_->addWidget(header);
}

void StockScreen::buildPosition(const Quote& quote) {
  // rebuild calls this only when a holding exists, so dereferencing it here is covered.
  const Holding& h = *vm_->holding();
  // The holding's native currency stands in when the quote has no currency.
  const QString currency = qs(quote.currency.empty() ? h.nativeCurrency : quote.currency);
  // The shares shown come from the last trade's heldAfter when trades exist, otherwise from the
  // holding.
  const double shares = vm_->trades().empty() ? h.shares() : vm_->trades().back().heldAfter;
  const double price = quote.price;
  // Example: price 120, average cost 100 and 10 shares give +200, shown in the quote currency and
  // coloured by its sign.
  const double ifSold = (price - h.avgCost()) * h.shares();
  auto* grid = new QGridLayout();
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(12);
  const std::pair<QString, TextLine*> cells[] = {
      {tr("Your position"),
       keep(QStringLiteral("position"), new TextLine(tr("%1 sh").arg(sharesText(shares)),
                                                     Fonts::mono(15, QFont::Medium), &VantoryColors::text))},
      {tr("Value"),
       keep(QStringLiteral("value"), new TextLine(money(h.valueRef(), qs(vm_->refCurrency()), 0),
                                                  Fonts::mono(15, QFont::Medium), &VantoryColors::text))},
      {tr("Avg cost"),
       keep(QStringLiteral("avgCost"), new TextLine(money(h.avgCost(), currency),
                                                    Fonts::mono(15, QFont::Medium), &VantoryColors::text))},
      {tr("If sold now"),
       keep(QStringLiteral("ifSold"),
            new TextLine(formatSignedMoney(ifSold, currency, stockLang()), Fonts::mono(15, QFont::Medium),
                         changeColor(vantoryColors(), ifSold)))},
  };
  int i = 0;
  // Four cells in two columns: i / 2 is the row and i % 2 the column, so position and value sit on
  // top, average cost and if-sold below.
  for (const auto& [key, value] : cells) {
    PcPanel* panel = figurePanel(key, value);
    // figurePanel returns panels without a parent; making them children of body_ at once lets
    // clearBody and showBuilt find them as direct children.
    panel->setParent(body_);
    grid->addWidget(panel, i / 2, i % 2);
    ++i;
  }
  bodyLayout_->addLayout(grid);
}

void StockScreen::updateChartPanel(const Instrument& instrument, const Quote& quote) {
  chartPanel_->show();
  // The labels are set on every update so they follow the current language.
  ranges_->setLabels([] {
    QStringList labels;
    for (const PriceRange r : kPriceRanges) labels << priceRangeLabel(r);
    return labels;
  }());
  ranges_->setSelected(rangeValue(vm_->range()));
  const auto& series = vm_->series();
  // A chart needs at least two points for the range change and the legend; a series with fewer
  // still shows the chart widget, because visibility below depends only on a series existing.
  const bool hasChart = series && series->points.size() >= 2;
  if (series) {
    // Trade markers are placed against the range the series was fetched for.
    chart_->setData(*series, vm_->seriesRange(), placeMarkers(*series, vm_->markers(), vm_->seriesRange()),
                    qs(quote.currency), qs(instrument.name));
  }
  chart_->setVisible(series.has_value());
  // The failure text is reset on every update so it follows the language; the view model decides
  // whether it shows.
  seriesFailed_->setText(tr("Couldn't load the price history."));
  seriesFailed_->setVisible(vm_->seriesFailed());
  if (const auto change = vm_->rangeChange(); hasChart && change) {
    const PriceRange r = vm_->seriesRange();
    // The range change reads "over all time" for the max range, otherwise "over" followed by the
    // range's label.
    const QString over = r == PriceRange::max ? tr("over all time") : tr("over %1").arg(priceRangeLabel(r));
    rangeChange_->setText(formatSignedMoney(change->first, qs(quote.currency), stockLang()) +
                          QStringLiteral(" (") + formatPct(change->second, stockLang()) +
                          QStringLiteral(") ") + over);
    rangeChange_->setColor(changeColor(vantoryColors(), change->first));
    rangeChange_->show();
  } else {
    rangeChange_->hide();
  }
  // The legend and the hint speak of the chart: only with a chart and trades on it.
  const bool legend = hasChart && !vm_->trades().empty();
  legend_->setVisible(legend);
  if (legend) fillLegend();
}

void StockScreen::fillLegend() {
  // Made again each time: its words follow the language and its dots the theme.
  QLayout* row = legend_->layout();
  // Old entries are hidden at once and deleted later instead of immediately.
  while (QLayoutItem* item = row->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // The cast relies on the constructor having given legend_ a QHBoxLayout.
  auto* line = static_cast<QHBoxLayout*>(row);
  line->addWidget(legendItem(PriceChart::markerColor(vantoryColors(), true), tr("your buys"), legend_));
  line->addWidget(legendItem(PriceChart::markerColor(vantoryColors(), false), tr("your sells"), legend_));
  line->addStretch(1);
  line->addWidget(
      new TextLine(tr("drag the chart to read any day"), Fonts::body(11.5), &VantoryColors::faint, legend_));
}

void StockScreen::buildButtons() {
  auto* row = new QHBoxLayout();
  row->setSpacing(10);
  logTrade_ = new PcButton(tr("Log trade"), PcButton::Look::filled, body_);
  logTrade_->setObjectName(QStringLiteral("stockLogTrade"));
  connect(logTrade_, &QPushButton::clicked, this, [this] {
    // Without a logTrade action, a click does nothing.
    if (actions_.logTrade) actions_.logTrade(this, vm_->ticker());
  });
  row->addWidget(logTrade_);
  alert_ = new PcButton(tr("Alert or reminder"), PcButton::Look::outlined, body_);
  alert_->setObjectName(QStringLiteral("stockAlert"));
  alert_->setIcon(icon(IconName::bell, vantoryColors().text, 16));
  connect(alert_, &QPushButton::clicked, this, [this] {
    if (actions_.alertOrReminder) actions_.alertOrReminder(this, vm_->ticker());
  });
  // Without an alertOrReminder action, the button is hidden on purpose, and showBuilt leaves it
  // hidden.
  alert_->setVisible(static_cast<bool>(actions_.alertOrReminder));
  row->addWidget(alert_);
  // The watchlist button appears only when nothing is held; an instrument already tracked shows a
  // disabled "In watchlist" button with a check icon.
  if (!vm_->holding()) {
    const bool tracked = vm_->tracked();
    watch_ =
        new PcButton(tracked ? tr("In watchlist") : tr("Add to watchlist"), PcButton::Look::outlined, body_);
    watch_->setObjectName(QStringLiteral("stockWatch"));
    if (tracked) watch_->setIcon(icon(IconName::check, vantoryColors().muted, 16));
    watch_->setEnabled(!tracked);
    connect(watch_, &QPushButton::clicked, this, [this] {
      try {
        // addToWatchlist can throw; the message is shown as a notice instead.
        vm_->addToWatchlist();
      } catch (const std::exception& e) {
        showFailure(tr("Could not add to the watchlist: %1"), e);
      }
    });
    row->addWidget(watch_);
  }
  row->addStretch(1);
  bodyLayout_->addLayout(row);
}

void StockScreen::buildSession(const Quote& quote, const MarketStatus& status) {
  const bool open = status.state == MarketState::open;
  const QString currency = qs(quote.currency);
  FactRows rows;
  // Optional quote fields are skipped when absent, while the previous close always appears;
  // outside open hours the labels switch to their past-tense wording.
  if (quote.open) rows.emplace_back(open ? tr("Open") : tr("Last open"), money(*quote.open, currency));
  rows.emplace_back(open ? tr("Prev close") : tr("Close before"), money(quote.previousClose, currency));
  if (quote.dayLow)
    rows.emplace_back(open ? tr("Day low") : tr("Last day low"), money(*quote.dayLow, currency));
  if (quote.dayHigh)
    rows.emplace_back(open ? tr("Day high") : tr("Last day high"), money(*quote.dayHigh, currency));
  if (quote.volume)
    rows.emplace_back(open ? tr("Volume") : tr("Last volume"), formatCompact(stockLang(), *quote.volume));
  if (quote.avgVolume) rows.emplace_back(tr("Avg volume"), formatCompact(stockLang(), *quote.avgVolume));
  auto* body = new QWidget();
  auto* stack = new QVBoxLayout(body);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(16);
  sessionGrid_ = new FactGrid(rows, body);
  stack->addWidget(sessionGrid_);
  range52_ = new Range52Bar(body);
  range52_->setQuote(quote);
  stack->addWidget(range52_);
  QString title;
  if (open) {
    title = tr("Today");
  } else if (status.state == MarketState::daily) {
    title = tr("Latest price");
  } else {
    title = tr("Last session");
  }
  // The title is kept so that text("session") can report which wording was chosen.
  sessionTitle_ = title;
  section(title, body);
}

void StockScreen::buildSnapshot(const Instrument& instrument, const Quote& quote) {
  // When the report has valuation figures, this section is left out entirely.
  if (vm_->report() && vm_->report()->hasValuation()) return;
  const QString currency = qs(quote.currency);
  FactRows rows;
  if (instrument.kind == AssetKind::stock) {
    if (quote.marketCap)
      rows.emplace_back(tr("Market cap"), formatCompactMoney(currency, stockLang(), *quote.marketCap));
    if (quote.pe) rows.emplace_back(tr("P/E"), formatFixed(stockLang(), *quote.pe, 1));
    if (quote.eps) rows.emplace_back(tr("EPS"), money(*quote.eps, currency));
    if (quote.dividendYield)
      rows.emplace_back(tr("Dividend yield"),
                        formatFixed(stockLang(), *quote.dividendYield, 2) + QStringLiteral(" %"));
    if (quote.beta) rows.emplace_back(tr("Beta"), formatFixed(stockLang(), *quote.beta, 2));
    if (const auto sector = factOf(instrument, "Sector")) rows.emplace_back(tr("Sector"), *sector);
  } else {
    // QT_TR_NOOP only marks the labels for translation; tr(label) below translates them at run
    // time.
    const std::pair<const char*, const char*> facts[] = {{"Category", QT_TR_NOOP("Category")},
                                                         {"Fee", QT_TR_NOOP("Yearly fee")},
                                                         {"Risk", QT_TR_NOOP("Risk")},
                                                         {"Contract", QT_TR_NOOP("Contract")},
                                                         {"Unit", QT_TR_NOOP("Unit")}};
    for (const auto& [key, label] : facts) {
      if (const auto value = factOf(instrument, key)) rows.emplace_back(tr(label), *value);
    }
  }
  if (rows.empty()) return;
  snapshotGrid_ = new FactGrid(rows);
  section(tr("Snapshot"), snapshotGrid_);
}

void StockScreen::buildReport(const Instrument& instrument, const Quote& quote, const MarketStatus& status) {
  FactRows facts;
  if (instrument.kind == AssetKind::stock) {
    const std::pair<const char*, const char*> keys[] = {{"Industry", QT_TR_NOOP("Industry")},
                                                        {"Headquarters", QT_TR_NOOP("Headquarters")},
                                                        {"Employees", QT_TR_NOOP("Employees")},
                                                        {"Website", QT_TR_NOOP("Website")}};
    for (const auto& [key, label] : keys) {
      if (const auto value = factOf(instrument, key)) facts.emplace_back(tr(label), *value);
    }
  } else {
    // Instruments that are not stocks always get a Kind row, plus Market and Quoted-in rows when
    // those values exist.
    facts.emplace_back(tr("Kind"), kindName(instrument.kind));
    if (!status.exchange.empty()) facts.emplace_back(tr("Market"), qs(status.exchange));
    if (!quote.currency.empty()) facts.emplace_back(tr("Quoted in"), qs(quote.currency));
  }
  std::optional<QString> about;
  if (instrument.about && !instrument.about->empty()) about = qs(*instrument.about);
  auto* sections = new ReportSections(vm_->report(), qs(quote.currency), facts, about, body_);
  // A ReportSections with nothing to show is deleted at once, leaving report_ null so
  // sectionTitles adds no titles for it.
  if (sections->empty()) {
    delete sections;
    return;
  }
  report_ = sections;
  bodyLayout_->addWidget(sections);
}

void StockScreen::buildNews() {
  // Without headlines there is no News section, and sectionTitles then appends report titles at
  // the end.
  if (vm_->news().empty()) return;
  auto* body = new QWidget();
  auto* stack = new QVBoxLayout(body);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(2);
  const QDateTime now = vm_->clock().now();
  for (const Headline& h : vm_->news()) {
    auto* row = new NewsRow(h, now, body);
    // A given openLink action takes precedence; otherwise the system handler opens the link, and a
    // failure to open it shows a notice.
    connect(row, &NewsRow::opened, this, [this](const QUrl& link) {
      if (actions_.openLink) {
        actions_.openLink(link);
      } else if (!QDesktopServices::openUrl(link)) {
        showNotice(this, tr("Couldn't open the link."));
      }
    });
    stack->addWidget(row);
    newsRows_.push_back(row);
  }
  section(tr("News"), body);
}

void StockScreen::changeEvent(QEvent* event) {
  // On a language change the star's tooltip and accessible name are set again, and rebuild
  // retranslates every built text; the event still goes on to QWidget afterwards.
  if (event->type() == QEvent::LanguageChange) {
    star_->setToolTip(tr("Favourite"));
    star_->setAccessibleName(tr("Favourite"));
    rebuild();
  }
  QWidget::changeEvent(event);
}

}  // namespace vantory
