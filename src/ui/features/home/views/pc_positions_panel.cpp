/*
 * Builds the positions list on the home screen, with one card per holding showing its buy prices,
 * current price, gain and week's change, and routes to the stock page and its trade log. The panel
 * keeps placed cards in `cards_` in holding order, made but hidden cards in `spare_`, and the
 * order they must follow in `tickers_`. refresh rearranges the layout only when that order
 * changes; it writes cards in view at once and leaves the rest for their next paint or read.
 * placeCards, driven by LazyRows, adds cards further down as the list is scrolled. Each ticker's
 * week change is asked once, after the panel is first shown, and goes into `weekPct_` and onto its
 * card if that card exists.
 */
#include "ui/features/home/views/pc_positions_panel.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <algorithm>
#include <exception>

#include "data/services/market_data.h"
#include "data/services/week_change.h"
#include "l10n/language.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"
#include "ui/core/kit/dot.h"
#include "ui/core/kit/fit_text.h"
#include "ui/core/kit/icon_button.h"
#include "ui/core/kit/lazy_rows.h"
#include "ui/core/kit/rule.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/kit/text_styles.h"
#include "ui/core/router.h"
#include "ui/features/home/views/pc_portfolio_panel.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {

namespace {

// Looks text up under the same context as the QT_TRANSLATE_NOOP marks, so the literals below are
// collected for translation but translated only when shown.
QString cardText(const char* text) {
  return QCoreApplication::translate("vantory::PcPositionsPanel", text);
}

// Kept untranslated so that retranslate can look it up again after a language change.
constexpr const char* kTradeLog = QT_TRANSLATE_NOOP("vantory::PcPositionsPanel", "Trade log");

// The dash shown while the week's change is unknown.
const QString kDash = QStringLiteral("\u2013");

// `key` names a cell in keys_ and values_; `label` is its untranslated caption.
struct KeyDef {
  const char* key;
  const char* label;
};
// In reading order: two columns, left to right, then down.
constexpr KeyDef kKeys[] = {
    {"latestBuy", QT_TRANSLATE_NOOP("vantory::PcPositionsPanel", "Latest buy")},
    {"avgBuy", QT_TRANSLATE_NOOP("vantory::PcPositionsPanel", "Avg buy")},
    {"current", QT_TRANSLATE_NOOP("vantory::PcPositionsPanel", "Current")},
    {"gain", QT_TRANSLATE_NOOP("vantory::PcPositionsPanel", "Gain")},
    {"weekChange", QT_TRANSLATE_NOOP("vantory::PcPositionsPanel", "7D change")},
};

}  // namespace

// Example: rows priced 10 (5 shares), 12 (3 shares) and 11 (-2 shares) give latestBuy 12, because
// the backward scan skips rows without positive shares. If no row has positive shares, the last
// row's price stays. With no rows at all, latestBuy keeps the value PositionFigures starts with.
PositionFigures positionFigures(const Holding& holding) {
  PositionFigures f;
  f.avgBuy = holding.avgCost();
  if (!holding.rows.empty()) {
    f.latestBuy = holding.rows.back().price;
    for (auto it = holding.rows.rbegin(); it != holding.rows.rend(); ++it) {
      if (it->shares > 0) {
        f.latestBuy = it->price;
        break;
      }
    }
  }
  // Without a market price the current price falls back to the average buy, so the gain reads
  // zero. Example: avgBuy 20, price 25 and 10 shares give a gain of 50.
  f.current = holding.price.value_or(f.avgBuy);
  f.gain = (f.current - f.avgBuy) * holding.shares();
  f.returnPct = holding.returnPct();
  return f;
}

// ---------------------------------------------------------------------------------------------
// PositionCard

PositionCard::PositionCard(const std::string& ticker, QWidget* parent) : QWidget(parent), ticker_(ticker) {
  setObjectName(QStringLiteral("positionCard"));
  setCursor(Qt::PointingHandCursor);
  // Makes the card repaint when the mouse enters or leaves, which paintEvent needs for its hover
  // fill.
  setAttribute(Qt::WA_Hover);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 12, 0, 12);
  column->setSpacing(10);

  // Kept as a member because write later inserts the colour dot at the front of this row.
  header_ = new QHBoxLayout();
  header_->setContentsMargins(0, 0, 0, 0);
  header_->setSpacing(8);
  symbol_ =
      new TextLine(QString(), PcText::body(13, std::nullopt, QFont::Bold).font, &VantoryColors::text, this);
  symbol_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  name_ = new TextLine(QString(), PcText::body(11.5).font, &VantoryColors::muted, this);
  header_->addWidget(symbol_, 0, Qt::AlignVCenter);
  header_->addWidget(name_, 1, Qt::AlignVCenter);
  // The name takes the row's stretch and may shrink to nothing, so a long name cannot widen the
  // card.
  name_->setMinimumWidth(0);
  // The way to the ticker's trade log; the stock window on the desktop does not show it.
  tradeLog_ = PcIconButton::mini(IconName::receipt, cardText(kTradeLog), this);
  tradeLog_->setObjectName(QStringLiteral("positionTradeLog"));
  // Only forwarded here; the panel's connection turns it into a route.
  connect(tradeLog_, &PcIconButton::clicked, this, &PositionCard::tradeLogRequested);
  header_->addWidget(tradeLog_, 0, Qt::AlignVCenter);
  column->addLayout(header_);

  auto* grid = new QGridLayout();
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(6);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  const TextStyle keyStyle = PcText::keyLabel(vantoryColors().muted);
  int i = 0;
  // Cell i goes to row i/2 and column i%2, so the five keys fill rows 0 to 2 and "weekChange" sits
  // alone at row 2, column 0.
  for (const KeyDef& k : kKeys) {
    auto* cell = new QWidget(this);
    auto* cellColumn = new QVBoxLayout(cell);
    cellColumn->setContentsMargins(0, 0, 0, 0);
    cellColumn->setSpacing(2);
    auto* key = new TextLine(QString(), keyStyle.font, &VantoryColors::muted, cell);
    // Figures shrink to fit their column rather than lose digits to an ellipsis.
    auto* value = new FitText(Fonts::mono(12.5), &VantoryColors::text, Qt::AlignLeft, cell);
    cellColumn->addWidget(key);
    cellColumn->addWidget(value);
    // Both maps use the same key string, which is how write, text and color find a cell.
    keys_[QString::fromLatin1(k.key)] = key;
    values_[QString::fromLatin1(k.key)] = value;
    grid->addWidget(cell, i / 2, i % 2);
    ++i;
  }
  column->addLayout(grid);
  // The key captions were made empty; retranslate gives them their first text.
  retranslate();
}

void PositionCard::retranslate() {
  for (const KeyDef& k : kKeys) keys_[QString::fromLatin1(k.key)]->setText(cardText(k.label).toUpper());
  tradeLog_->setToolTip(cardText(kTradeLog));
  tradeLog_->setAccessibleName(cardText(kTradeLog));
}

void PositionCard::setHolding(const Holding& holding, int colorIndex, const QString& symbol,
                              const QString& name, std::optional<double> weekPct, bool now) {
  // Shown holds everything write needs, so a write can wait in pending_.
  Shown shown{positionFigures(holding), qs(holding.nativeCurrency), colorIndex, symbol, name, weekPct};
  // A new colour means a new dot widget, which is made here rather than in the middle of a paint.
  const auto& colors = chartColors();
  const QColor dotColor = colors[static_cast<std::size_t>(colorIndex) % colors.size()];
  // A card with no dot yet, or whose position now maps to another colour, is written at once.
  if (dot_ == nullptr || dot_->property("color").value<QColor>() != dotColor) now = true;
  if (now) {
    // Drops any older pending write, so that a later writePending cannot bring back stale texts.
    pending_.reset();
    write(shown);
  } else {
    // A card out of view keeps only the newest pending write.
    pending_ = std::move(shown);
  }
}

void PositionCard::writePending() const {
  if (!pending_) return;
  // pending_ is emptied before writing, so the card counts as up to date once written.
  const Shown shown = std::move(*pending_);
  pending_.reset();
  // Written on demand from a reader: the texts are what the card shows, not part of its identity.
  const_cast<PositionCard*>(this)->write(shown);
}

void PositionCard::write(const Shown& shown) {
  const auto& colors = chartColors();
  const QColor dotColor = colors[static_cast<std::size_t>(shown.colorIndex) % colors.size()];
  if (dot_ == nullptr || dot_->property("color").value<QColor>() != dotColor) {
    // On the first write dot_ is null and the delete does nothing; the new dot goes in front of
    // the symbol.
    delete dot_;
    dot_ = new PcDot(ColorRef(dotColor), 8, this);
    // The colour is stored on the dot so that the next write can tell whether it changed.
    dot_->setProperty("color", dotColor);
    header_->insertWidget(0, dot_, 0, Qt::AlignVCenter);
  }
  symbol_->setText(shown.symbol);
  name_->setText(shown.name);

  const QString& currency = shown.currency;
  const QString locale = Language::currentName();
  const PositionFigures& f = shown.figures;
  values_[QStringLiteral("latestBuy")]->setText(formatMoney(currency, locale, f.latestBuy));
  values_[QStringLiteral("avgBuy")]->setText(formatMoney(currency, locale, f.avgBuy));
  values_[QStringLiteral("current")]->setText(formatMoney(currency, locale, f.current));
  FitText* gain = values_[QStringLiteral("gain")];
  // The gain cell joins the signed amount with the return percent in brackets; it is coloured as a
  // gain at zero or above and as a loss below zero.
  gain->setText(formatSignedMoney(f.gain, currency, locale) + QStringLiteral(" (") +
                formatPct(f.returnPct, locale) + QStringLiteral(")"));
  gain->setColor(f.gain >= 0 ? ColorRef(&VantoryColors::gain) : ColorRef(&VantoryColors::loss));
  writeWeekPct(shown.weekPct);
  setAccessibleName(shown.symbol);
}

void PositionCard::setWeekPct(std::optional<double> pct) {
  // While a write is pending, the week figure joins it; otherwise that write would later put back
  // the older value.
  if (pending_) {
    pending_->weekPct = pct;
    return;
  }
  writeWeekPct(pct);
}

void PositionCard::writeWeekPct(std::optional<double> pct) {
  FitText* week = values_[QStringLiteral("weekChange")];
  // Covers both a week change not yet answered and an ask that failed.
  if (!pct) {
    week->setText(kDash);
    week->setColor(&VantoryColors::muted);
    return;
  }
  week->setText(formatPct(*pct, Language::currentName()));
  week->setColor(*pct >= 0 ? ColorRef(&VantoryColors::gain) : ColorRef(&VantoryColors::loss));
}

QString PositionCard::text(const QString& key) const {
  // Readers get the same texts a paint would show, even for a card not yet painted.
  writePending();
  if (key == QStringLiteral("symbol")) return symbol_->text();
  if (key == QStringLiteral("name")) return name_->text();
  const auto it = values_.find(key);
  // An unknown key gives an empty string, just as color gives an invalid QColor.
  return it == values_.end() ? QString() : it->second->text();
}

QColor PositionCard::color(const QString& key) const {
  writePending();
  const auto it = values_.find(key);
  return it == values_.end() ? QColor() : it->second->color();
}

void PositionCard::paintEvent(QPaintEvent*) {
  // Scrolled into view since its last refresh: its figures are written before its texts paint.
  writePending();
  // Only the hovered card is filled; its children draw everything else.
  if (!underMouse()) return;
  QPainter painter(this);
  painter.fillRect(rect(), vantoryColors().accentSoft);
}

void PositionCard::mouseReleaseEvent(QMouseEvent* event) {
  // Counts only a release inside the card, so a press dragged off the card does not click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Q_EMIT clicked();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void PositionCard::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// PcPositionsPanel

PcPositionsPanel::PcPositionsPanel(PortfolioViewModel* portfolio, Router* router, QWidget* parent)
    : PcPanel(cardText("Your positions"), 13, 10, parent), vm_(portfolio), router_(router) {
  setObjectName(QStringLiteral("pcPositionsPanel"));
  // Page 0 is the empty message and page 1 the list; showsEmpty and refresh rely on this order.
  stack_ = new QStackedWidget();
  empty_ = new TextLine(cardText("No holdings yet."), PcText::body(13).font, &VantoryColors::muted);
  auto* emptyPage = new QWidget();
  auto* emptyColumn = new QVBoxLayout(emptyPage);
  emptyColumn->setContentsMargins(0, 0, 0, 0);
  emptyColumn->addWidget(empty_, 0, Qt::AlignTop);
  emptyColumn->addStretch(1);
  stack_->addWidget(emptyPage);

  scroll_ = new QScrollArea();
  scroll_->setObjectName(QStringLiteral("positionsScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* listBox = new QWidget();
  listBox->setObjectName(QStringLiteral("positionsList"));
  list_ = new QVBoxLayout(listBox);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(0);
  // The list ends with the spacer and then this stretch. The spacer keeps the space of cards not
  // yet made, and every insert goes at count() - 2 to stay above both.
  list_->addStretch(1);
  auto* unplaced = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
  list_->insertItem(0, unplaced);
  scroll_->setWidget(listBox);
  // The list shows the panel's own surface through it.
  scroll_->viewport()->setAutoFillBackground(false);
  listBox->setAutoFillBackground(false);
  stack_->addWidget(scroll_);
  setBody(stack_);
  // Cards further down are made as they are scrolled to, or as the list grows taller.
  rows_ = new LazyRows(
      scroll_, list_, unplaced, [this] { placeCards(); }, this);

  // With no view model, refresh finds no figures and shows the empty page.
  if (vm_) connect(vm_, &PortfolioViewModel::changed, this, &PcPositionsPanel::refresh);
  refresh();
}

PcPositionsPanel::~PcPositionsPanel() = default;

bool PcPositionsPanel::showsEmpty() const {
  return stack_->currentIndex() == 0;
}

PositionCard* PcPositionsPanel::card(int index) const {
  // Makes cards down to the asked one first. An index beyond the cards placeCards could make makes
  // at throw std::out_of_range.
  const_cast<PcPositionsPanel*>(this)->placeCards(static_cast<std::size_t>(index) + 1);
  return cards_.at(static_cast<std::size_t>(index));
}

PositionCard* PcPositionsPanel::cardFor(const std::string& ticker) const {
  // A ticker not in the list gives null; otherwise its card is made if needed, as in card().
  const auto it = std::find(tickers_.begin(), tickers_.end(), ticker);
  if (it == tickers_.end()) return nullptr;
  return card(static_cast<int>(it - tickers_.begin()));
}

// Unlike cardFor, this never makes a card, so a late week result cannot force cards into being.
PositionCard* PcPositionsPanel::madeCard(const std::string& ticker) const {
  for (PositionCard* c : cards_) {
    if (c->ticker() == ticker) return c;
  }
  const auto spare = spare_.find(ticker);
  return spare == spare_.end() ? nullptr : spare->second;
}

void PcPositionsPanel::showEvent(QShowEvent* event) {
  PcPanel::showEvent(event);
  // WeekChange is made only once, on the first show that has a market. Cards placed before then
  // are asked here; later ones are asked by placeCards and refresh.
  if (!week_ && vm_ && vm_->market() != nullptr) {
    week_ = std::make_unique<WeekChange>(*vm_->market());
    for (PositionCard* c : cards_) askWeekChange(c->ticker());
  }
}

void PcPositionsPanel::changeEvent(QEvent* event) {
  // refresh rewrites every card's figures in the new locale.
  if (event->type() == QEvent::LanguageChange) {
    setTitle(cardText("Your positions"));
    empty_->setText(cardText("No holdings yet."));
    refresh();
  }
  PcPanel::changeEvent(event);
}

void PcPositionsPanel::askWeekChange(const std::string& ticker) {
  // The nullopt entry marks the ask as made. A failed ask leaves it at nullopt, so the dash stays
  // and the ticker is not asked again.
  if (!week_ || weekPct_.contains(ticker)) return;
  weekPct_[ticker] = std::nullopt;
  // The coroutine takes its arguments by value because it outlives this call; the QPointer turns
  // null if the panel is destroyed while the ask is waiting.
  [](QPointer<PcPositionsPanel> panel, WeekChange* week, std::string t) -> QCoro::Task<void> {
    std::optional<double> pct;
    try {
      std::string symbol = t;
      pct = co_await week->pct(std::move(symbol));
    } catch (const std::exception&) {
      co_return;
    }
    // Checked after the await, since the panel may have gone while the answer was on its way.
    if (!panel) co_return;
    panel->weekPct_[t] = pct;
    // If the card isn't made yet, writeCard later takes the value from weekPct_.
    if (PositionCard* c = panel->madeCard(t)) c->setWeekPct(pct);
  }(QPointer<PcPositionsPanel>(this), week_.get(), ticker);
}

PositionCard* PcPositionsPanel::newCard(const std::string& ticker) {
  // Parented to the list box, so it scrolls with the list.
  auto* c = new PositionCard(ticker, scroll_->widget());
  // The ticker is captured by value and percent-encoded into the route.
  connect(c, &PositionCard::clicked, this, [this, ticker] {
    router_->push(QStringLiteral("/home/stock/") + Router::encodeComponent(qs(ticker)));
  });
  connect(c, &PositionCard::tradeLogRequested, this, [this, ticker] {
    router_->push(QStringLiteral("/home/stock/") + Router::encodeComponent(qs(ticker)) +
                  QStringLiteral("/trades"));
  });
  return c;
}

// Returns, for each of the first `count` holdings, whether its card had to be made.
std::vector<bool> PcPositionsPanel::arrange(const std::vector<Holding>& holdings, std::size_t count) {
  std::map<std::string, PositionCard*> kept = std::move(spare_);
  spare_.clear();
  for (PositionCard* c : cards_) kept.emplace(c->ticker(), c);
  // Taken out of the layout without being deleted, then put back below in the new order.
  for (QWidget* r : rules_) list_->removeWidget(r);
  for (PositionCard* c : cards_) list_->removeWidget(c);
  QWidget* listBox = scroll_->widget();
  std::vector<PositionCard*> cards;
  std::vector<bool> made;
  cards.reserve(count);
  made.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Holding& h = holdings[i];
    const auto found = kept.find(h.ticker);
    if (found != kept.end()) {
      cards.push_back(found->second);
      made.push_back(false);
      kept.erase(found);
      continue;
    }
    cards.push_back(newCard(h.ticker));
    made.push_back(true);
  }
  // Cards of holdings further down wait, hidden, until they are placed again; the others go.
  for (const auto& [ticker, c] : kept) {
    // refresh sets tickers_ to the new order before calling arrange, so this checks whether the
    // ticker is still held.
    if (std::find(tickers_.begin(), tickers_.end(), ticker) != tickers_.end()) {
      c->hide();
      spare_.emplace(ticker, c);
    } else {
      delete c;
    }
  }
  // One rule between each two cards.
  while (rules_.size() + 1 > cards.size() && !rules_.empty()) {
    delete rules_.back();
    rules_.pop_back();
  }
  while (rules_.size() + 1 < cards.size()) rules_.push_back(new Rule(listBox));
  // The cards and rules go above the spacer and the stretch that end the list.
  for (std::size_t i = 0; i < cards.size(); ++i) {
    // Each rule goes just before its card, and both go above the spacer and the stretch.
    if (i > 0) list_->insertWidget(list_->count() - 2, rules_[i - 1]);
    list_->insertWidget(list_->count() - 2, cards[i]);
    cards[i]->show();
  }
  cards_ = std::move(cards);
  return made;
}

void PcPositionsPanel::placeCards(std::size_t atLeast) {
  const PortfolioFigures* figures = vm_ && vm_->figures() ? &*vm_->figures() : nullptr;
  // Figures that no longer match tickers_ are left for the refresh that follows them.
  if (figures == nullptr || figures->holdings.size() != tickers_.size()) return;
  const auto& holdings = figures->holdings;
  QWidget* listBox = scroll_->widget();
  // Cards are of one height; with cards left unplaced the list is taller than its view, so each has
  // its minimum height. A rule of one pixel goes under each.
  if (!cards_.empty()) rows_->measure(*cards_.front(), 1);
  bool placed = false;
  // due judges, from the next row's index and atLeast, whether that row should exist yet.
  while (cards_.size() < tickers_.size() && rows_->due(cards_.size(), atLeast)) {
    const std::size_t i = cards_.size();
    const std::string& ticker = holdings[i].ticker;
    // Figures newer than the list are placed by the refresh that follows them.
    if (ticker != tickers_[i]) break;
    PositionCard* c = nullptr;
    if (const auto spare = spare_.find(ticker); spare != spare_.end()) {
      c = spare->second;
      spare_.erase(spare);
    } else {
      c = newCard(ticker);
    }
    if (i > 0) {
      // Rules kept by arrange are reused; one is added only when it is missing.
      if (rules_.size() < i) rules_.push_back(new Rule(listBox));
      list_->insertWidget(list_->count() - 2, rules_[i - 1]);
      rules_[i - 1]->show();
    }
    list_->insertWidget(list_->count() - 2, c);
    cards_.push_back(c);
    // Written at once, since a card placed by scrolling is about to be seen.
    writeCard(i, holdings[i], true);
    c->show();
    askWeekChange(ticker);
    rows_->measure(*c, 1);
    placed = true;
  }
  // Only the unplaced rows' height stays reserved, so the scroll range still covers the whole
  // list.
  if (placed) rows_->reserve(tickers_.size() - cards_.size());
}

void PcPositionsPanel::writeCard(std::size_t index, const Holding& h, bool now) {
  const std::optional<Instrument> instrument = vm_->instrument(h.ticker);
  std::optional<std::string> knownName;
  // An instrument whose name is empty counts as having no name.
  if (instrument && !instrument->name.empty()) knownName = instrument->name;
  const QString symbol = qs(displaySymbol(h.ticker, knownName));
  const QString name = knownName ? qs(*knownName) : QString();
  const auto week = weekPct_.find(h.ticker);
  // The colour index is the card's position, so colours follow list order and wrap over
  // chartColors().
  cards_[index]->setHolding(h, static_cast<int>(index), symbol, name,
                            week == weekPct_.end() ? std::nullopt : week->second, now);
}

void PcPositionsPanel::refresh() {
  const PortfolioFigures* figures = vm_ && vm_->figures() ? &*vm_->figures() : nullptr;
  // Both missing figures and an empty portfolio show the empty page; the existing cards are kept.
  if (figures == nullptr || figures->holdings.empty()) {
    stack_->setCurrentIndex(0);
    return;
  }
  stack_->setCurrentIndex(1);
  const auto& holdings = figures->holdings;

  // Cards are kept by ticker and rewritten; only a change in the holdings or their order touches
  // the layout. All cards are of one height, so the place of the i-th card is where the i-th card
  // was before: what was in view there is in view now.
  std::vector<QRect> places;
  places.reserve(cards_.size());
  for (PositionCard* c : cards_) places.push_back(c->geometry());
  // Given in the list box's coordinates, the same ones as the card geometries above.
  const QRegion seen = scroll_->widget()->visibleRegion();
  std::vector<std::string> tickers;
  tickers.reserve(holdings.size());
  for (const Holding& h : holdings) tickers.push_back(h.ticker);
  // Sized for the cards placed before; it is used unchanged when the order stays the same.
  std::vector<bool> made(cards_.size(), false);
  if (tickers != tickers_) {
    tickers_ = std::move(tickers);
    // As many cards as were placed stay placed, so that a list scrolled down stays filled.
    made = arrange(holdings, std::min(holdings.size(), std::max<std::size_t>(cards_.size(), 1)));
  }
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    // A new card is written at once, so that its first layout has its texts; one out of view when
    // it is next painted or read.
    const bool now = made[i] || i >= places.size() || seen.intersects(places[i]);
    writeCard(i, holdings[i], now);
    askWeekChange(holdings[i].ticker);
  }
  // Adds further cards if the view still has room below the last one.
  placeCards();
  rows_->reserve(tickers_.size() - cards_.size(), false);
}

}  // namespace vantory
