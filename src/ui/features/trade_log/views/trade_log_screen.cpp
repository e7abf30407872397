/*
 * Builds the trade log screen: a title, an error line, a six-cell summary grid, an all/buys/sells
 * switch and a scrolling list of year headers with trade cards under the open years. Each changed
 * signal from the TradeLogViewModel runs rebuild, which refills the summary and lays the list out
 * again. It reuses headers by year and cards by trade id, so an open card keeps its state. The
 * switch and the year headers hand their input to the view model. Delete runs the injected
 * confirmDelete action as a coroutine and shows the error line only when that action throws a
 * std::exception.
 */
#include "ui/features/trade_log/views/trade_log_screen.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <exception>
#include <set>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/kit/chevron.h"
#include "ui/core/kit/panel.h"
#include "ui/core/kit/segmented.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/theme.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"
#include "ui/features/trade_log/views/trade_box.h"

namespace vantory {
namespace {

// Pairs the key that the view model and summaryText use with an untranslated label;
// QT_TRANSLATE_NOOP marks the label, and retranslate translates it in the TradeLogScreen context.
struct SummaryKey {
  const char* key;
  const char* label;
};
// Two rows of three, in reading order.
constexpr SummaryKey kSummary[] = {
    {"trades", QT_TRANSLATE_NOOP("vantory::TradeLogScreen", "Trades")},
    {"bought", QT_TRANSLATE_NOOP("vantory::TradeLogScreen", "Total bought")},
    {"sold", QT_TRANSLATE_NOOP("vantory::TradeLogScreen", "Total sold")},
    {"realized", QT_TRANSLATE_NOOP("vantory::TradeLogScreen", "Realized")},
    {"position", QT_TRANSLATE_NOOP("vantory::TradeLogScreen", "Position now")},
    {"avgCost", QT_TRANSLATE_NOOP("vantory::TradeLogScreen", "Avg cost now")},
};

// valueOf indexes this list by the filter's integer value, so its order must follow TradeFilter's;
// the same strings are the Segmented keys.
const QStringList kFilters{QStringLiteral("all"), QStringLiteral("buys"), QStringLiteral("sells")};

// Maps a switch key back to a filter; any unknown string falls back to all.
TradeFilter filterOf(const QString& value) {
  if (value == QStringLiteral("buys")) return TradeFilter::buys;
  if (value == QStringLiteral("sells")) return TradeFilter::sells;
  return TradeFilter::all;
}

// Inverse of filterOf for the three known keys.
QString valueOf(TradeFilter filter) {
  return kFilters.at(static_cast<int>(filter));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TradeYearHeader

TradeYearHeader::TradeYearHeader(int year, QWidget* parent) : QWidget(parent), year_(year) {
  setObjectName(QStringLiteral("tradeYearHeader"));
  setCursor(Qt::PointingHandCursor);
  // Strong focus lets Tab reach the header, so keyPressEvent can toggle it and paintEvent can show
  // the focus highlight.
  setFocusPolicy(Qt::StrongFocus);
  // The hover attribute makes Qt repaint on enter and leave, which paintEvent needs to show and
  // drop its highlight.
  setAttribute(Qt::WA_Hover);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 10, 4, 10);
  row->setSpacing(10);
  auto* yearLine = new TextLine(QString::number(year), Fonts::title(17), &VantoryColors::text, this);
  yearLine->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  line_ = new TextLine(QString(), Fonts::body(12), &VantoryColors::muted, this);
  line_->setMinimumWidth(0);
  chevron_ = new Chevron(16, this);
  // The text lines let mouse events through, so a press on them reaches the header's own
  // mouseReleaseEvent and counts as a click.
  for (QWidget* w : std::initializer_list<QWidget*>{yearLine, line_})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(yearLine, 0, Qt::AlignVCenter);
  row->addWidget(line_, 1, Qt::AlignVCenter);
  row->addWidget(chevron_, 0, Qt::AlignVCenter);
  setAccessibleName(QString::number(year));
}

void TradeYearHeader::setText(const QString& text) {
  line_->setText(text);
  // The description mirrors the counts line, so screen readers hear it along with the year name.
  setAccessibleDescription(text);
}

QString TradeYearHeader::text() const {
  return line_->text();
}

void TradeYearHeader::setOpen(bool open, bool animated) {
  chevron_->setOpen(open, animated);
}

void TradeYearHeader::paintEvent(QPaintEvent*) {
  // Paints only the hover or focus highlight; otherwise the header stays transparent.
  if (!underMouse() && !hasFocus()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(vantoryColors().accentSoft);
  painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

void TradeYearHeader::mouseReleaseEvent(QMouseEvent* event) {
  // A click counts only when released over the header, so dragging off it cancels.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Q_EMIT clicked();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void TradeYearHeader::keyPressEvent(QKeyEvent* event) {
  // Space, Return and keypad Enter toggle the year like a click.
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Q_EMIT clicked();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// TradeLogScreen

TradeLogScreen::TradeLogScreen(PortfolioViewModel& portfolio, TradeLogActions actions, std::string ticker,
                               QWidget* parent)
    : QWidget(parent),
      actions_(std::move(actions)),
      vm_(new TradeLogViewModel(portfolio, std::move(ticker), this)) {
  setObjectName(QStringLiteral("tradeLogScreen"));
  auto* column = new QVBoxLayout(this);
  // Room on the right for the window's close button.
  column->setContentsMargins(28, 22, 28, 0);
  column->setSpacing(14);

  title_ = new TextLine(QString(), Fonts::title(20), &VantoryColors::text, this);
  title_->setObjectName(QStringLiteral("tradeLogTitle"));
  title_->setLineHeight(1.25);
  title_->setContentsMargins(0, 0, 28, 0);
  column->addWidget(title_);

  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("tradeLogError"));
  error_->setWordWrap(true);
  // Hidden until showError; deleteTrade hides it again at each new attempt.
  error_->hide();
  column->addWidget(error_);

  auto* summary = new PcPanel();
  summary->setObjectName(QStringLiteral("tradeLogSummary"));
  summary->setPadding(16);
  auto* summaryBody = new QWidget();
  auto* grid = new QGridLayout(summaryBody);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(14);
  int i = 0;
  for (const SummaryKey& k : kSummary) {
    auto* cell = new QWidget(summaryBody);
    auto* stack = new QVBoxLayout(cell);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(3);
    auto* key = new TextLine(QString(), Fonts::body(11.5), &VantoryColors::muted, cell);
    auto* value = new TextLine(QString(), Fonts::mono(13.5, QFont::Medium), &VantoryColors::text, cell);
    value->setLineHeight(1.25);
    stack->addWidget(key);
    stack->addWidget(value);
    const QString name = QString::fromLatin1(k.key);
    // Only the trades cell gets a third line, for the buys/sells split.
    if (name == QStringLiteral("trades")) {
      buysSells_ = new TextLine(QString(), Fonts::body(11.5), &VantoryColors::muted, cell);
      stack->addWidget(buysSells_);
    }
    stack->addStretch(1);
    // rebuild and retranslate index both maps with operator[] for every kSummary key, so each key
    // must be entered here.
    summaryKeys_[name] = key;
    summaryValues_[name] = value;
    // Cells fill the grid row by row: index 4 ("position") lands at row 4/3 = 1, column 4%3 = 1.
    grid->addWidget(cell, i / 3, i % 3, Qt::AlignTop);
    grid->setColumnStretch(i % 3, 1);
    ++i;
  }
  summary->setBody(summaryBody);
  column->addWidget(summary);

  // The switch starts on the view model's current filter.
  filter_ = new Segmented(kFilters, {}, valueOf(vm_->filter()), this);
  filter_->setObjectName(QStringLiteral("tradeLogFilter"));
  filter_->setMaximumWidth(360);
  // The switch only requests a change; the lambda selects the segment itself, and rebuild selects
  // it again from the view model, so the two agree after a redraw.
  connect(filter_, &Segmented::changeRequested, this, [this](const QString& value) {
    filter_->setSelected(value);
    vm_->setFilter(filterOf(value));
  });
  column->addWidget(filter_, 0, Qt::AlignLeft);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("tradeLogScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_ = new QWidget();
  list_->setObjectName(QStringLiteral("tradeLogList"));
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 22);
  listLayout_->setSpacing(8);
  // This stretch stays the last item; rebuild inserts above it and removes everything but it.
  listLayout_->addStretch(1);
  scroll_->setWidget(list_);
  // A transparent viewport and list let the screen's background show through.
  scroll_->viewport()->setAutoFillBackground(false);
  list_->setAutoFillBackground(false);
  column->addWidget(scroll_, 1);

  connect(vm_, &TradeLogViewModel::changed, this, &TradeLogScreen::rebuild);
  connect(&Theme::instance(), &Theme::changed, this, &TradeLogScreen::restyle);
  restyle();
  // retranslate ends with rebuild, so the first fill of the list happens here, after restyle.
  retranslate();
}

QString TradeLogScreen::summaryText(const QString& key) const {
  const auto it = summaryValues_.find(key);
  // Empty for a key that has no cell.
  return it == summaryValues_.end() ? QString() : it->second->text();
}

QString TradeLogScreen::buysSellsText() const {
  return buysSells_->text();
}

std::vector<TradeYearHeader*> TradeLogScreen::yearHeaders() const {
  std::vector<TradeYearHeader*> out;
  // Walks the layout, not the maps, so only what is placed now comes back, in screen order; the
  // stretch has no widget and is skipped.
  for (int i = 0; i < listLayout_->count(); ++i) {
    if (auto* h = qobject_cast<TradeYearHeader*>(listLayout_->itemAt(i)->widget())) out.push_back(h);
  }
  return out;
}

std::vector<TradeBox*> TradeLogScreen::boxes() const {
  std::vector<TradeBox*> out;
  for (int i = 0; i < listLayout_->count(); ++i) {
    if (auto* b = qobject_cast<TradeBox*>(listLayout_->itemAt(i)->widget())) out.push_back(b);
  }
  return out;
}

TradeBox* TradeLogScreen::box(const std::string& tradeId) const {
  const auto it = boxes_.find(tradeId);
  // Hidden cards, kept for closed or filtered years, count as absent.
  return it == boxes_.end() || it->second->isHidden() ? nullptr : it->second;
}

void TradeLogScreen::rebuild() {
  title_->setText(vm_->title());
  for (const SummaryKey& k : kSummary) {
    const QString name = QString::fromLatin1(k.key);
    summaryValues_[name]->setText(vm_->summaryValue(name));
  }
  const double realized = vm_->summary().realized;
  // Gain colour above zero, loss colour below, muted at exactly zero.
  summaryValues_[QStringLiteral("realized")]->setColor(realized > 0   ? ColorRef(&VantoryColors::gain)
                                                       : realized < 0 ? ColorRef(&VantoryColors::loss)
                                                                      : ColorRef(&VantoryColors::muted));
  buysSells_->setText(vm_->buysSellsText());
  filter_->setSelected(valueOf(vm_->filter()));

  // The list is laid out again from the model; headers and cards that stay are reused.
  while (listLayout_->count() > 1) delete listLayout_->takeAt(0);
  // Taking items out of the layout above deletes only the QLayoutItem wrappers, not the widgets,
  // so headers and cards live on in the maps; the count > 1 test keeps the stretch.
  const QString currency = vm_->currency();
  const std::optional<double> price = vm_->currentPrice();
  // These sets record what this pass placed; the sweeps after the loop deal with the rest.
  std::set<int> shownYears;
  std::set<std::string> shownTrades;
  int at = 0;
  for (const TradeYear& year : vm_->years()) {
    // Indexing headers_ creates an empty slot for a new year, filled just below.
    TradeYearHeader*& header = headers_[year.year];
    const bool fresh = header == nullptr;
    if (fresh) {
      header = new TradeYearHeader(year.year, list_);
      const int y = year.year;
      // The year is captured by value, so the lambda toggles the right year for as long as the
      // header lives.
      connect(header, &TradeYearHeader::clicked, this, [this, y] { vm_->toggleYear(y); });
    }
    header->setText(vm_->yearText(year));
    // A new header snaps to its state; a reused one turns its arrow with animation.
    header->setOpen(vm_->isOpen(year.year), !fresh);
    header->show();
    // at counts inserted widgets, so headers and cards go in model order above the stretch.
    listLayout_->insertWidget(at++, header);
    shownYears.insert(year.year);
    if (!vm_->isOpen(year.year)) continue;
    for (const TradeRow& row : year.rows) {
      TradeBox*& b = boxes_[row.id];
      // A new card is created and wired once; a known card gets new figures through setRow and
      // keeps its open state.
      if (b == nullptr) {
        b = new TradeBox(row, currency, price, list_);
        connect(b, &TradeBox::editRequested, this, &TradeLogScreen::editTrade);
        connect(b, &TradeBox::deleteRequested, this,
                [this](const std::string& id) { static_cast<void>(deleteTrade(id)); });
      } else {
        b->setRow(row, currency, price);
      }
      // Undoes the hide a card may have had while its year was closed or filtered.
      b->show();
      listLayout_->insertWidget(at++, b);
      shownTrades.insert(row.id);
    }
  }
  // Years no longer in the model lose their header; erase returns the next iterator, so the loop
  // stays valid.
  for (auto it = headers_.begin(); it != headers_.end();) {
    if (shownYears.contains(it->first)) {
      ++it;
      continue;
    }
    delete it->second;
    it = headers_.erase(it);
  }
  for (auto it = boxes_.begin(); it != boxes_.end();) {
    if (shownTrades.contains(it->first)) {
      ++it;
    } else if (vm_->row(it->first) != nullptr) {
      // Under a closed or filtered year: kept hidden, open or not, for when it shows again.
      it->second->hide();
      ++it;
    } else {
      // The model no longer has this trade, so its card is destroyed and dropped from boxes_.
      delete it->second;
      it = boxes_.erase(it);
    }
  }
}

void TradeLogScreen::editTrade(const std::string& tradeId) {
  // Does nothing when no edit action was given.
  if (actions_.edit) actions_.edit(this, tradeId);
}

QCoro::Task<bool> TradeLogScreen::deleteTrade(std::string tradeId) {
  // Guards the screen, which may be destroyed while the question is open.
  QPointer<TradeLogScreen> self(this);
  error_->hide();
  // Without a confirm action nothing is deleted and false comes back.
  if (!actions_.confirmDelete) co_return false;
  QString failure;
  try {
    const bool deleted = co_await actions_.confirmDelete(this, tradeId);
    co_return deleted;
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // The question shows the store's refusals itself; this catches what fails before it opens.
  if (self) self->showError(tr("Couldn't delete the trade: %1").arg(failure));
  co_return false;
}

// Stays shown until the next deleteTrade hides it.
void TradeLogScreen::showError(const QString& text) {
  error_->setText(text);
  error_->show();
}

void TradeLogScreen::retranslate() {
  // Labels come from the untranslated kSummary strings each time, so a language change swaps them
  // in place; rebuild then refreshes the text the view model formats.
  for (const SummaryKey& k : kSummary) summaryKeys_[QString::fromLatin1(k.key)]->setText(tr(k.label));
  filter_->setLabels({tr("All"), tr("Buys"), tr("Sells")});
  rebuild();
}

// The error fill is the loss colour at 13% opacity behind loss-coloured text; this runs again on
// every theme change.
void TradeLogScreen::restyle() {
  const VantoryColors& c = vantoryColors();
  QColor fill = c.loss;
  fill.setAlphaF(0.13);
  error_->setStyleSheet(
      QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 8px 12px; %3 }")
          .arg(cssColor(fill), cssColor(c.loss), Fonts::bodyCss(13, 500)));
}

void TradeLogScreen::changeEvent(QEvent* event) {
  // LanguageChange arrives when the application's translators change, and all visible text is
  // redone.
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

}  // namespace vantory
