/*
 * Builds the overview tab by discarding and re-creating its whole content widget on every model,
 * theme or language change. rebuild reads the figures from the view model and lays them out in
 * three parts: two Donut rings for current and bought value, a two-column grid of key figures, and
 * a list of positions. Clicking a position pushes that stock's route through the Router. The query
 * methods find widgets by the object names that rebuild assigns inside content_, so those names
 * and the queries must change together.
 */
#include "ui/features/portfolio/views/overview_tab.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <functional>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"
#include "ui/core/kit/donut.h"
#include "ui/core/kit/dot.h"
#include "ui/core/kit/figures.h"
#include "ui/core/kit/fit_text.h"
#include "ui/core/kit/hover_row.h"
#include "ui/core/kit/panel.h"
#include "ui/core/kit/rule.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/kit/text_styles.h"
#include "ui/core/router.h"
#include "ui/core/theme.h"
#include "ui/features/portfolio/view_models/portfolio_detail_view_model.h"

namespace vantory {

namespace {

// Passed to every Donut this file makes; the centre widget with the total has to fit inside the
// ring they draw.
constexpr double kOverviewRingDiameter = 120;
constexpr double kOverviewRingThickness = 22;

// A ring with its title above and its total, and what the total is, in the centre.
QWidget* overviewRing(const QString& title, const DetailRing& data, const QString& total, const QString& word,
                      const QString& name) {
  // The box's name also prefixes the total's name, for example "valueRing" gives "valueRingTotal".
  auto* box = new QWidget();
  box->setObjectName(name);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* heading =
      new TextLine(title, PcText::body(13, std::nullopt, QFont::DemiBold).font, &VantoryColors::text);
  heading->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  column->addWidget(heading);
  auto* chart = new Donut();
  chart->setDiameter(kOverviewRingDiameter);
  chart->setThickness(kOverviewRingThickness);
  // The totals come from the caller, already formatted; here only the segments are passed.
  chart->setValues(data.values, data.labels);
  auto* centre = new QWidget();
  auto* centreColumn = new QVBoxLayout(centre);
  centreColumn->setContentsMargins(0, 0, 0, 0);
  centreColumn->setSpacing(0);
  // A large total shrinks to fit the small disc instead of losing its digits.
  auto* amount = new FitText(Fonts::mono(10.5, QFont::DemiBold), &VantoryColors::text, Qt::AlignHCenter);
  amount->setText(total);
  amount->setObjectName(name + QStringLiteral("Total"));
  auto* caption = new TextLine(word, PcText::body(10).font, &VantoryColors::muted);
  caption->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  centreColumn->addStretch(1);
  centreColumn->addWidget(amount);
  centreColumn->addWidget(caption);
  centreColumn->addStretch(1);
  // The donut places this widget in its hole; the stretches above and below centre the two lines
  // vertically.
  chart->setCentre(centre);
  column->addWidget(chart, 0, Qt::AlignHCenter);
  return box;
}

}  // namespace

OverviewTab::OverviewTab(PortfolioDetailViewModel* model, Router* router, QWidget* parent)
    : QWidget(parent), model_(model), router_(router), column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("overviewTab"));
  column_->setContentsMargins(0, 0, 0, 0);
  // Model and theme changes both rebuild, since colours and figures are fixed into the widgets
  // when they are made.
  connect(model_, &PortfolioDetailViewModel::changed, this, &OverviewTab::rebuild);
  connect(&Theme::instance(), &Theme::changed, this, &OverviewTab::rebuild);
  rebuild();
}

void OverviewTab::changeEvent(QEvent* event) {
  // Every text comes from tr inside rebuild, so a full rebuild also retranslates.
  if (event->type() == QEvent::LanguageChange) rebuild();
  QWidget::changeEvent(event);
}

void OverviewTab::openStock(const std::string& ticker) {
  // Does nothing when the tab was made without a router.
  if (router_ != nullptr) router_->push(QStringLiteral("/home/stock/") + Router::encodeComponent(qs(ticker)));
}

void OverviewTab::rebuild() {
  // Nothing here is typed into: the whole tab is made again from the figures.
  if (content_ != nullptr) {
    // Later: the click that led here may still be on its way out of one of the old rows.
    content_->hide();
    content_->deleteLater();
  }
  // The new content is made before the empty check, so the empty state also lives in content_,
  // which showsEmpty depends on.
  content_ = new QWidget();
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column_->addWidget(content_);

  // With no holdings only the empty line is added; figureText then returns empty and positionCount
  // returns 0.
  if (!model_->hasHoldings()) {
    auto* empty =
        new TextLine(tr("Nothing here yet. Your pies, gains and positions appear after your first trade."),
                     PcText::body(13.5).font, &VantoryColors::muted);
    empty->setObjectName(QStringLiteral("overviewEmpty"));
    column->addWidget(empty);
    return;
  }

  // Every money figure on the tab uses this one reference currency.
  const QString ref = model_->refCurrency();
  // 1. The two rings.
  auto* rings = new QHBoxLayout();
  rings->setContentsMargins(0, 0, 0, 0);
  rings->setSpacing(48);
  rings->addStretch(1);
  const DetailRing value = model_->valueRing();
  const DetailRing cost = model_->costRing();
  // Ring totals are shown with 0 decimals; unrealized and realized below use 2.
  rings->addWidget(overviewRing(tr("Current value"), value, money(value.total, ref, 0), tr("value"),
                                QStringLiteral("valueRing")));
  rings->addWidget(overviewRing(tr("Bought value"), cost, money(cost.total, ref, 0), tr("cost"),
                                QStringLiteral("costRing")));
  rings->addStretch(1);
  column->addLayout(rings);
  column->addSpacing(20);

  // 2. The key figures.
  const DetailKeyFigures key = model_->keyFigures();
  auto* figures = new PcPanel();
  figures->setObjectName(QStringLiteral("keyFigures"));
  auto* grid = new QWidget();
  auto* cells = new QGridLayout(grid);
  cells->setContentsMargins(0, 0, 0, 0);
  cells->setHorizontalSpacing(28);
  cells->setVerticalSpacing(14);
  // Fills left to right, then down: cell 4 goes to row 2, column 0. If gainAfterTax is missing,
  // taxes takes that slot instead.
  int cell = 0;
  const auto add = [&](const QString& label, QWidget* shown) {
    auto* kv = new KeyValue(label, shown);
    // The name holds the translated label, so figureText must be called with the same translated
    // text.
    kv->setObjectName(QStringLiteral("figure:") + label);
    cells->addWidget(kv, cell / 2, cell % 2);
    ++cell;
  };
  add(tr("Unrealized"), new Signed(key.unrealized, ref, 2, 15, QFont::Medium));
  add(tr("Realized"), new Signed(key.realized, ref, 2, 15, QFont::Medium));
  add(tr("Fees & tax (deducted)"), new Fig(money(key.deductions, ref, 0), 15, QFont::Medium));
  add(tr("Currencies"), new Fig(key.currencies, 15, QFont::Medium));
  // These two figures appear only when the model supplies them, so the grid has four, five or six
  // cells.
  if (key.gainAfterTax) add(tr("Gain after tax"), new Signed(*key.gainAfterTax, ref, 2, 15, QFont::Medium));
  if (key.taxes) add(tr("Taxes"), new Fig(money(*key.taxes, ref, 0), 15, QFont::Medium));
  cells->setColumnStretch(0, 1);
  cells->setColumnStretch(1, 1);
  figures->setBody(grid);
  column->addWidget(figures);

  // 3. The positions.
  column->addWidget(new SectionTitle(tr("Positions")));
  auto* list = new PcPanel();
  list->setObjectName(QStringLiteral("positionsList"));
  list->setPadding(8);
  auto* rows = new QWidget();
  auto* rowColumn = new QVBoxLayout(rows);
  rowColumn->setContentsMargins(0, 0, 0, 0);
  rowColumn->setSpacing(0);
  // Puts a Rule between rows, and none before the first.
  bool first = true;
  for (const DetailPosition& p : model_->positions()) {
    if (!first) rowColumn->addWidget(new Rule());
    first = false;
    // Copied so the click handler does not refer to p, which lives only for one pass of the loop.
    const std::string ticker = p.ticker;
    auto* row = new HoverRow([this, ticker] { openStock(ticker); });
    row->setObjectName(QStringLiteral("position:") + qs(p.ticker));
    row->setAccessibleName(p.name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 9, 10, 9);
    line->setSpacing(12);
    // Uses the same segmentColor as the rings, so a row's dot matches its position's colorIndex.
    line->addWidget(new PcDot(Donut::segmentColor(p.colorIndex), 10), 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    names->addWidget(
        new TextLine(p.name, PcText::body(13.5, std::nullopt, QFont::Bold).font, &VantoryColors::text));
    auto* detail = new TextLine(p.detail, Fonts::mono(11.5), &VantoryColors::muted);
    detail->setObjectName(QStringLiteral("positionDetail"));
    names->addWidget(detail);
    line->addLayout(names, 1);
    auto* share = new Fig(p.share, 12.5, QFont::Normal, &VantoryColors::muted);
    share->setObjectName(QStringLiteral("positionShare"));
    share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A fixed width keeps the share column aligned across all rows.
    share->setFixedWidth(70);
    line->addWidget(share);
    auto* amount = new Fig(p.value, 13.5, QFont::Medium);
    amount->setObjectName(QStringLiteral("positionValue"));
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amount->setMinimumWidth(120);
    line->addWidget(amount);
    rowColumn->addWidget(row);
  }
  list->setBody(rows);
  column->addWidget(list);
}

bool OverviewTab::showsEmpty() const {
  // Searches only the current content_, so an old content widget that is waiting for deletion is
  // never counted.
  return content_ != nullptr && content_->findChild<TextLine*>(QStringLiteral("overviewEmpty")) != nullptr;
}

// Takes the first TextLine under the KeyValue that is not its key label. It returns empty when
// there is no content, when that figure was not added, or when no such line exists.
QString OverviewTab::figureText(const QString& label) const {
  if (content_ == nullptr) return {};
  auto* kv = content_->findChild<KeyValue*>(QStringLiteral("figure:") + label);
  if (kv == nullptr) return {};
  for (auto* line : kv->findChildren<TextLine*>()) {
    if (line != kv->keyLabel()) return line->text();
  }
  return {};
}

// Only position rows carry the "position:" prefix, so this counts rows and not their child
// widgets.
int OverviewTab::positionCount() const {
  if (content_ == nullptr) return 0;
  int count = 0;
  for (QWidget* w : content_->findChildren<QWidget*>()) {
    if (w->objectName().startsWith(QStringLiteral("position:"))) ++count;
  }
  return count;
}

// The index counts in the order findChildren returns the rows; a negative or too large index
// returns nullptr.
QWidget* OverviewTab::positionRow(int index) const {
  if (content_ == nullptr) return nullptr;
  int count = 0;
  for (QWidget* w : content_->findChildren<QWidget*>()) {
    if (!w->objectName().startsWith(QStringLiteral("position:"))) continue;
    if (count++ == index) return w;
  }
  return nullptr;
}

}  // namespace vantory
