/*
 * Builds the two bottom sheets that add tickers to the watchlist. AddStockSheet shows the market's
 * ready-made lists while its search field is empty and search results once text is typed; each
 * keystroke starts a search coroutine whose answer is kept only if no newer search began. Choosing
 * a result tracks that one ticker. Choosing a list closes the sheet and opens PickSheet, which
 * offers each of the list's symbols as a ticked box and tracks the ticked ones in one batch. After
 * each await, both sheets check a QPointer before touching themselves, then show a notice and,
 * unless the store rejected the batch, ask their frame to close.
 */
#include "ui/features/watchlist/views/add_stock_sheet.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <exception>

#include "data/logging.h"
#include "domain/records.h"
#include "l10n/language.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"
#include "ui/core/kit/notice.h"
#include "ui/core/kit/sheet.h"
#include "ui/core/kit/text_field.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/kit/text_styles.h"

namespace vantory {
namespace {

// Shared by both sheets, so the success notice reads the same; count is what trackAll returned.
QString addedText(int count) {
  return AddStockSheet::tr("Added %1 to your watchlist").arg(count);
}

QColor createColour() {
  return pcCreateColour(vantoryColors());
}

// Chooses the icon by a substring of the list's raw name; names without either fragment get a
// flag.
IconName listIcon(const std::string& name) {
  if (name.find("Commodit") != std::string::npos) return IconName::barrel;
  if (name.find("Indices") != std::string::npos) return IconName::chart;
  return IconName::flag;
}

// Filled gives the accent primary button with a greyed disabled state; otherwise a text-only
// accent link button.
QString buttonCss(bool filled) {
  const VantoryColors& c = vantoryColors();
  if (filled) {
    return QStringLiteral(
               "QPushButton{background:%1;color:%2;border:none;border-radius:8px;padding:10px 14px;%3}"
               "QPushButton:disabled{background:%4;color:%5;}")
        .arg(cssColor(c.accent), cssColor(c.onAccent), Fonts::bodyCss(14, 600), cssColor(c.raised),
             cssColor(c.muted));
  }
  return QStringLiteral("QPushButton{background:transparent;color:%1;border:none;padding:4px 6px;%2}")
      .arg(cssColor(c.accent), Fonts::bodyCss(12.5, 600));
}

// Starts each sheet with the same margins, a title and a muted lead line, and returns the column
// for the caller to add to.
QVBoxLayout* sheetColumn(QWidget* sheet, const QString& title, const QString& text) {
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(22, 22, 22, 22);
  column->setSpacing(10);
  auto* heading =
      new TextLine(title, PcText::title(vantoryColors().text, 20).font, &VantoryColors::text, sheet);
  heading->setObjectName(QStringLiteral("sheetTitle"));
  column->addWidget(heading);
  auto* lead = new TextLine(text, PcText::body(13).font, &VantoryColors::muted, sheet);
  column->addWidget(lead);
  return column;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SheetEntry

SheetEntry::SheetEntry(const QString& title, const QString& subtitle, IconName trailing,
                       const QColor& iconColor, QWidget* parent)
    : QWidget(parent), trailing_(trailing) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  // The icon colour is kept as a dynamic property and read back at paint time.
  setProperty("iconColor", iconColor);
  auto* line = new QHBoxLayout(this);
  // The 40px right margin leaves room for the 18px icon that paintEvent draws 12px from the edge.
  line->setContentsMargins(10, 8, 40, 8);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  title_ =
      new TextLine(title, PcText::body(14, std::nullopt, QFont::DemiBold).font, &VantoryColors::text, this);
  title_->setMinimumWidth(0);
  subtitle_ = new TextLine(subtitle, PcText::body(12).font, &VantoryColors::muted, this);
  subtitle_->setMinimumWidth(0);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  line->addLayout(texts, 1);
  // Screen readers get the title only.
  setAccessibleName(title);
}

QString SheetEntry::title() const {
  return title_->text();
}

QString SheetEntry::subtitle() const {
  return subtitle_->text();
}

// The hover highlight is drawn first, then the icon on top, centred vertically at the right.
void SheetEntry::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (underMouse()) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(vantoryColors().accentSoft);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
  }
  const int size = 18;
  painter.drawPixmap(width() - size - 12, (height() - size) / 2,
                     iconPixmap(trailing_, property("iconColor").value<QColor>(), size, devicePixelRatioF()));
}

void SheetEntry::mouseReleaseEvent(QMouseEvent* event) {
  // A click counts only when released over the entry, so dragging off it cancels.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Q_EMIT clicked();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------
// AddStockSheet

AddStockSheet::AddStockSheet(WatchlistViewModel* watch, QWidget* parent) : QWidget(parent), watch_(watch) {
  setObjectName(QStringLiteral("addStockSheet"));
  auto* column =
      sheetColumn(this, tr("Add stock or list"), tr("Search anything, or add from a ready-made list."));
  search_ = new PcTextField(tr("Search stocks, funds, oil, futures\u2026"), false, false, this);
  search_->setObjectName(QStringLiteral("addSheetSearch"));
  search_->addAction(icon(IconName::search, vantoryColors().muted, 16), QLineEdit::LeadingPosition);
  column->addWidget(search_);
  list_ = new QVBoxLayout();
  list_->setSpacing(2);
  column->addLayout(list_);
  column->addStretch(1);
  // Each edit starts a search and rebuilds at once, so clearing the field shows the lists right
  // away, while a typed query keeps showing the previous results until the search answers.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    static_cast<void>(runSearch(text));
    rebuild();
  });
  rebuild();
}

QCoro::Task<void> AddStockSheet::runSearch(QString text) {
  // This number marks the search; any later call bumps searchSeq_ and makes this one's answer
  // stale.
  const std::uint64_t mine = ++searchSeq_;
  // Blank text or no market clears the results without awaiting; the bump above still makes any
  // search in flight stale.
  if (text.trimmed().isEmpty() || !watch_ || watch_->market() == nullptr) {
    results_.clear();
    co_return;
  }
  QPointer<AddStockSheet> self(this);
  std::vector<Instrument> found;
  try {
    // A failed search is only logged; found stays empty, so the result list clears.
    found = co_await watch_->market()->search(text.trimmed().toStdString());
  } catch (const std::exception& e) {
    qCDebug(lcMarket).noquote() << QStringLiteral("Search failed: ") + QString::fromUtf8(e.what());
  }
  // Only the newest search's answer is kept.
  if (!self || mine != searchSeq_) co_return;
  // At most kResultLimit results are kept.
  if (found.size() > kResultLimit) found.resize(kResultLimit);
  results_ = std::move(found);
  rebuild();
  Q_EMIT searched();
}

// Wraps the one ticker into the same batch call PickSheet uses.
QCoro::Task<int> AddStockSheet::add(std::string ticker) {
  if (!watch_) co_return 0;
  QPointer<AddStockSheet> self(this);
  int count = 0;
  std::vector<std::string> one{std::move(ticker)};
  try {
    count = co_await watch_->trackAll(std::move(one));
  } catch (const RecordRejected& e) {
    if (self) showNotice(this, tr("Could not add: %1").arg(QString::fromStdString(e.message())));
    co_return 0;
  }
  // If the sheet was destroyed during the await, the count still comes back but nothing is shown
  // or closed.
  if (!self) co_return count;
  showNotice(this, addedText(count));
  Q_EMIT closeRequested();
  co_return count;
}

void AddStockSheet::rebuild() {
  // Old entries leave the layout and are hidden at once, while deleteLater defers their
  // destruction to the event loop.
  for (SheetEntry* e : entries_) {
    list_->removeWidget(e);
    e->hide();
    e->deleteLater();
  }
  entries_.clear();
  if (!watch_) return;
  // The mode follows the field's text, not results_, so an empty field shows the lists even while
  // results remain.
  showsLists_ = search_->text().trimmed().isEmpty();
  const QColor create = createColour();
  if (!showsLists_) {
    for (const Instrument& i : results_) {
      // An empty name counts as none, so the title falls back to the symbol and matches the
      // subtitle.
      const std::optional<std::string> name =
          i.name.empty() ? std::nullopt : std::optional<std::string>(i.name);
      // Prefers the instrument's own symbol; otherwise displaySymbol builds one from the ticker
      // and name.
      const QString symbol = qs(i.symbol.empty() ? displaySymbol(i.ticker, name) : i.symbol);
      const bool tracked = watch_->isTracked(i.ticker);
      auto* entry = new SheetEntry(name ? qs(*name) : symbol, symbol,
                                   tracked ? IconName::check : IconName::plus, create, this);
      const std::string ticker = i.ticker;
      connect(entry, &SheetEntry::clicked, this, [this, ticker] { static_cast<void>(add(ticker)); });
      list_->addWidget(entry);
      entries_.push_back(entry);
    }
    return;
  }
  // Without a market there are no lists, and the sheet stays empty.
  if (watch_->market() == nullptr) return;
  const auto& lists = watch_->market()->lists();
  for (std::size_t i = 0; i < lists.size(); ++i) {
    const StockList& l = lists[i];
    auto* entry = new SheetEntry(listTitle(l.name), tr("%1 to pick from").arg(l.symbols.size()),
                                 listIcon(l.name), create, this);
    // Only the index travels; showAddStockOrListSheet looks the list up again in the market.
    const int index = static_cast<int>(i);
    connect(entry, &SheetEntry::clicked, this, [this, index] { Q_EMIT listChosen(index); });
    list_->addWidget(entry);
    entries_.push_back(entry);
  }
}

// ---------------------------------------------------------------------------------------------
// PickSheet

QString pickTitle(const WatchlistViewModel& watch, const StockList& list, const std::string& symbol) {
  // Name lookup order: commodity name, the list's own name for the symbol, the watch's instrument
  // name, then the bare symbol.
  if (const auto commodity = commodityName(symbol)) return *commodity;
  if (const auto it = list.names.find(symbol); it != list.names.end() && !it->second.empty())
    return qs(it->second);
  if (const auto found = watch.instrument(symbol); found && !found->name.empty()) return qs(found->name);
  return qs(watch.symbolOf(symbol));
}

PickSheet::PickSheet(WatchlistViewModel* watch, StockList list, QWidget* parent)
    : QWidget(parent), watch_(watch), list_(std::move(list)) {
  setObjectName(QStringLiteral("pickSheet"));
  auto* column = sheetColumn(this, listTitle(list_.name), tr("All are picked. Untick what you don't want."));
  auto* countRow = new QHBoxLayout();
  count_ = new TextLine(QString(), PcText::body(12.5, std::nullopt, QFont::DemiBold).font,
                        &VantoryColors::text, this);
  toggle_ = new QPushButton(this);
  toggle_->setObjectName(QStringLiteral("pickToggleAll"));
  toggle_->setCursor(Qt::PointingHandCursor);
  toggle_->setStyleSheet(buttonCss(false));
  countRow->addWidget(count_, 1);
  countRow->addWidget(toggle_);
  column->addLayout(countRow);

  const VantoryColors& c = vantoryColors();
  for (const std::string& symbol : list_.symbols) {
    // Without a view model each box shows the raw symbol as title and a display symbol as
    // subtitle.
    const std::optional<Instrument> found = watch_ ? watch_->instrument(symbol) : std::nullopt;
    QString subtitle = qs(found && !found->symbol.empty() ? found->symbol : displaySymbol(symbol));
    // Tracked symbols are still offered, tagged as watching.
    if (watch_ && watch_->isTracked(symbol)) subtitle += QStringLiteral(" \u00b7 ") + tr("watching");
    const QString title = watch_ ? pickTitle(*watch_, list_, symbol) : qs(symbol);
    // Title and subtitle share the checkbox text on two lines; the raw symbol is kept on a
    // property that picked reads back.
    auto* box = new QCheckBox(title + QStringLiteral("\n") + subtitle, this);
    // Every box starts ticked, as the lead line says.
    box->setChecked(true);
    box->setProperty("symbol", qs(symbol));
    box->setStyleSheet(QStringLiteral("QCheckBox{color:%1;padding:6px 2px;%2}")
                           .arg(cssColor(c.text), Fonts::bodyCss(13.5, 500)));
    connect(box, &QCheckBox::toggled, this, &PickSheet::refreshCounts);
    column->addWidget(box);
    boxes_.push_back(box);
  }

  add_ = new QPushButton(this);
  add_->setObjectName(QStringLiteral("pickAdd"));
  add_->setCursor(Qt::PointingHandCursor);
  add_->setStyleSheet(buttonCss(true));
  column->addSpacing(6);
  column->addWidget(add_);
  connect(toggle_, &QPushButton::clicked, this, [this] {
    // With every box ticked the button unticks all; otherwise it ticks all, so with 3 of 5 ticked
    // all is false and all five become ticked.
    const bool all = picked().size() == boxes_.size();
    for (QCheckBox* b : boxes_) {
      // Signals are blocked per box, so refreshCounts runs once at the end instead of once per
      // box.
      const QSignalBlocker quiet(b);
      b->setChecked(!all);
    }
    refreshCounts();
  });
  connect(add_, &QPushButton::clicked, this, [this] { static_cast<void>(add()); });
  refreshCounts();
}

std::vector<std::string> PickSheet::picked() const {
  std::vector<std::string> out;
  for (QCheckBox* b : boxes_) {
    if (b->isChecked()) out.push_back(b->property("symbol").toString().toStdString());
  }
  return out;
}

QString PickSheet::countText() const {
  return count_->text();
}

// With 2 of 7 picked this reads "2 of 7 selected", "Select all" and "Add 2"; the add button is off
// with nothing picked or while a batch is in flight.
void PickSheet::refreshCounts() {
  const std::size_t n = picked().size();
  count_->setText(tr("%1 of %2 selected").arg(n).arg(boxes_.size()));
  toggle_->setText(n == boxes_.size() ? tr("Unselect all") : tr("Select all"));
  add_->setText(n == 0 ? tr("Add") : tr("Add %1").arg(n));
  add_->setEnabled(n > 0 && !busy_);
}

QCoro::Task<int> PickSheet::add() {
  // busy_ keeps a second click from starting another batch while one is awaited.
  if (!watch_ || busy_) co_return 0;
  const std::vector<std::string> symbols = picked();
  if (symbols.empty()) co_return 0;
  QPointer<PickSheet> self(this);
  busy_ = true;
  refreshCounts();
  int count = 0;
  try {
    count = co_await watch_->trackAll(symbols);
  } catch (const RecordRejected& e) {
    if (!self) co_return 0;
    busy_ = false;
    refreshCounts();
    showNotice(this, tr("Could not add: %1").arg(QString::fromStdString(e.message())));
    co_return 0;
  }
  if (!self) co_return count;
  showNotice(this, addedText(count));
  Q_EMIT closeRequested();
  co_return count;
}

// ---------------------------------------------------------------------------------------------
// Entry points

QDialog* showAddStockOrListSheet(QWidget* context, WatchlistViewModel* watch) {
  auto* sheet = new AddStockSheet(watch);
  PcSheet* frame = showBottomSheet(context, sheet);
  frame->setObjectName(QStringLiteral("addStockSheetFrame"));
  QObject::connect(sheet, &AddStockSheet::closeRequested, frame, &QDialog::accept);
  // Held by QPointer, so a destroyed host turns null instead of dangling.
  QPointer<QWidget> host = frame->parentWidget();
  QObject::connect(sheet, &AddStockSheet::listChosen, frame, [frame, host, watch](int index) {
    if (watch == nullptr || watch->market() == nullptr) return;
    // The list is copied out by the index from listChosen before the frame is accepted.
    const StockList list = watch->market()->lists().at(static_cast<std::size_t>(index));
    // The first sheet is accepted before the pick sheet opens on the same host.
    frame->accept();
    showPickSheet(host, watch, list);
  });
  // Focuses the search field so typing starts at once.
  sheet->searchField()->setFocus();
  return frame;
}

QDialog* showPickSheet(QWidget* context, WatchlistViewModel* watch, const StockList& list) {
  auto* sheet = new PickSheet(watch, list);
  PcSheet* frame = showBottomSheet(context, sheet);
  frame->setObjectName(QStringLiteral("pickSheetFrame"));
  QObject::connect(sheet, &PickSheet::closeRequested, frame, &QDialog::accept);
  return frame;
}

}  // namespace vantory
