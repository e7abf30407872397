/*
 * Draws the portfolio card of the home screen: a switcher for the selected portfolio, a ring of
 * each holding's share of the value with a scrollable legend, the total value in the ring's
 * centre, and the total gain with a note when prices are old. PortfolioViewModel supplies names,
 * figures and the list of portfolios. refresh turns the figures into slices with portfolioSlices,
 * hands them to the ring and rebuilds the legend; the view model's changed signal and the theme's
 * change call it again. Legend rows are made lazily through LazyRows and reused, with a dot made
 * again or a share reformatted only when its colour, rounded percent or locale changes. The
 * switcher's menu is made anew at each opening and selects through the view model.
 */
#include "ui/features/home/views/pc_portfolio_panel.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QWidgetAction>
#include <algorithm>
#include <cmath>

#include "l10n/language.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"
#include "ui/core/icons.h"
#include "ui/core/kit/dot.h"
#include "ui/core/kit/fit_text.h"
#include "ui/core/kit/icon_button.h"
#include "ui/core/kit/lazy_rows.h"
#include "ui/core/kit/rule.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/kit/text_styles.h"
#include "ui/core/router.h"
#include "ui/core/theme.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {

namespace {

// Translates in the PcPortfolioPanel context, so the free functions here share that class's
// translations.
QString panelText(const char* text) {
  return QCoreApplication::translate("vantory::PcPortfolioPanel", text);
}

// Above this share of the value the deducted part gets its own wedge.
constexpr double kDeductionWedgeFrom = 0.0005;

}  // namespace

// A negative index marks the deduction wedge, drawn in the loss colour. Otherwise the chart
// palette repeats: index 9 with 8 colours takes colour 1.
QColor PortfolioSlice::color() const {
  if (colorIndex < 0) return vantoryColors().loss;
  const auto& colors = chartColors();
  return colors[static_cast<std::size_t>(colorIndex) % colors.size()];
}

// Returns no slices when the value is zero, negative or NaN; the negated comparison catches NaN
// too. d is deductions plus tax as a share of the value, clamped to 0..1. Each holding's share of
// the value is scaled by (1 - d), so the holdings plus the wedge sum to 1. Value 1000, deductions
// and tax 100, and a holding of 400 give d = 0.1, a holding share of 0.36 and a wedge of 0.1.
std::vector<PortfolioSlice> portfolioSlices(const PortfolioFigures& figures,
                                            const std::function<QString(const std::string&)>& nameOf) {
  std::vector<PortfolioSlice> out;
  const double value = figures.value();
  if (!(value > 0)) return out;
  const double d = std::clamp((figures.deductions() + figures.tax()) / value, 0.0, 1.0);
  int i = 0;
  for (const Holding& h : figures.holdings) {
    // colorIndex is the holding's position, so colours follow the order of the holdings.
    out.push_back({nameOf(h.ticker), h.valueRef() / value * (1 - d), i});
    ++i;
  }
  // At or below 0.05% no wedge is added. The ring then falls short of a full circle by d, because
  // the holdings were already scaled down.
  if (d > kDeductionWedgeFrom) out.push_back({panelText("After deduction"), d, -1});
  return out;
}

// The gain is the effective value minus cost, and the percent is taken of cost. With a cost of 0
// or less the percent is 0. A cost of 800 and an effective value of 1000 give 200 and 25.
TotalGain totalGain(const PortfolioFigures& figures) {
  TotalGain g;
  const double cost = figures.cost();
  g.amount = figures.effectiveValue() - cost;
  g.pct = cost > 0 ? g.amount / cost * 100 : 0;
  return g;
}

// ---------------------------------------------------------------------------------------------
// The ring

class AllocationRing : public QWidget {
 public:
  // The ring is a fixed square; the centre disc sits kDiscInset inside it, which makes the
  // coloured band 24 pixels wide.
  static constexpr int kSide = 172;
  static constexpr int kDiscInset = 24;

  explicit AllocationRing(QWidget* parent) : QWidget(parent) {
    setFixedSize(kSide, kSide);
    auto* layout = new QVBoxLayout(this);
    // The centre widget sits a further 10 pixels inside the disc, so its texts keep off the disc's
    // edge.
    const int inset = kDiscInset + 10;
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(0);
    centre = new QWidget(this);
    auto* column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    layout->addWidget(centre, 1);
  }

  void setSlices(const std::vector<PortfolioSlice>& slices) {
    slices_ = slices;
    update();
  }

  // Public so that the panel can add the value and caption to this widget's column.
  QWidget* centre;

 protected:
  void paintEvent(QPaintEvent*) override {
    const VantoryColors& c = vantoryColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0.5, 0.5, kSide - 1.0, kSide - 1.0);
    painter.setPen(Qt::NoPen);
    // Without slices the whole ring is a plain raised disc, and the loop below draws nothing.
    if (slices_.empty()) {
      painter.setBrush(c.raised);
      painter.drawEllipse(box);
    }
    // Wedges from the top, clockwise; Qt counts sixteenths of a degree, counter-clockwise from 3 o'clock.
    double at = 90.0;
    // Shares 0.5 and 0.25 sweep from 90° to -90° and then from -90° to -180°; a zero share is
    // skipped.
    for (const PortfolioSlice& s : slices_) {
      const double sweep = s.share * 360.0;
      if (sweep <= 0) continue;
      painter.setBrush(s.color());
      painter.drawPie(box, qRound(at * 16), -qRound(sweep * 16));
      at -= sweep;
    }
    // Forty notches, one every 9 degrees and each 1.2 degrees wide, in the half-transparent
    // surface colour, cut the band into ticks.
    QColor notch = c.surface;
    notch.setAlphaF(0.5);
    painter.setBrush(notch);
    for (int i = 0; i < 40; ++i) {
      const double mid = i * 9.0;
      painter.drawPie(box, qRound((mid - 0.6) * 16), qRound(1.2 * 16));
    }
    // Drawn last, the disc covers the middle of the pies and leaves only the band.
    const QRectF disc = box.adjusted(kDiscInset, kDiscInset, -kDiscInset, -kDiscInset);
    painter.setPen(QPen(c.border, 1));
    painter.setBrush(c.surface);
    painter.drawEllipse(disc);
  }

 private:
  std::vector<PortfolioSlice> slices_;
};

// ---------------------------------------------------------------------------------------------
// The switcher and its menu

namespace {

class SwitcherButton : public QAbstractButton {
 public:
  // Takes the name line as its own child and puts an empty 14-pixel widget after it. That widget
  // only reserves the spot where paintEvent draws the chevron, and it ignores the mouse so clicks
  // reach the button.
  SwitcherButton(TextLine* name, QWidget* parent) : QAbstractButton(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    name->setParent(this);
    row->addWidget(name, 1);
    arrow_ = new QWidget(this);
    arrow_->setFixedSize(14, 14);
    arrow_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(arrow_, 0, Qt::AlignVCenter);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  // The hint is the row layout's, so the button is as wide as its name and chevron.
  QSize sizeHint() const override { return layout()->sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const VantoryColors& c = vantoryColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Hover is set as a widget attribute, so the soft highlight follows the mouse; it also shows
    // while the button is pressed.
    if (underMouse() || isDown()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(c.accentSoft);
      painter.drawRoundedRect(QRectF(rect()), 7, 7);
    }
    const QRect a = arrow_->geometry();
    painter.drawPixmap(a.topLeft(), iconPixmap(IconName::chevronDown, c.muted, 14, devicePixelRatioF()));
  }

 private:
  QWidget* arrow_;
};

// One portfolio in the switcher's menu: 34 high, the selected one in the accent colour.
class MenuRow : public QWidget {
 public:
  // The row draws the name itself: selected rows use a demi-bold font and the accent colour. The
  // name ignores the mouse, so the row gets the click.
  MenuRow(const QString& name, bool selected, QAction* action, QWidget* parent)
      : QWidget(parent), action_(action) {
    setFixedHeight(34);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    auto* text =
        new TextLine(name, Fonts::body(13, selected ? QFont::DemiBold : QFont::Normal),
                     selected ? ColorRef(&VantoryColors::accent) : ColorRef(&VantoryColors::text), this);
    text->setObjectName(QStringLiteral("name"));
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!underMouse()) return;
    QPainter painter(this);
    painter.fillRect(rect(), vantoryColors().accentSoft);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Only a left-button release inside the row counts, so dragging out of the row before letting
    // go does nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // A widget row does not trigger its action by itself; close the menu first, as a plain item would.
    QPointer<QAction> action = action_;
    // The action is held in a QPointer and checked after the close, so it is triggered only while
    // it still exists.
    if (auto* menu = qobject_cast<QMenu*>(parentWidget())) menu->close();
    if (action) action->trigger();
  }

 private:
  QPointer<QAction> action_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// PcPortfolioPanel

PcPortfolioPanel::PcPortfolioPanel(PortfolioViewModel* portfolio, Router* router, QWidget* parent)
    : PcPanel(QString(), 18, 14, parent), vm_(portfolio), router_(router) {
  // Builds the title row with the switcher and the manage button, the detail button, and a
  // two-page stack: page 0 holds the invitation, page 1 the ring with its legend, the gain line
  // and the stale note. It then connects to the view model and the theme and fills everything
  // through refresh.
  setObjectName(QStringLiteral("pcPortfolioPanel"));

  // Title: the switcher and the manage button beside it.
  auto* title = new QWidget();
  auto* titleRow = new QHBoxLayout(title);
  titleRow->setContentsMargins(0, 0, 0, 0);
  titleRow->setSpacing(4);
  const TextStyle nameStyle = PcText::body(15, std::nullopt, QFont::Bold);
  switcherName_ = new TextLine(QString(), nameStyle.font, &VantoryColors::text);
  switcherName_->setMaximumWidth(280);
  switcher_ = new SwitcherButton(switcherName_, title);
  switcher_->setObjectName(QStringLiteral("portfolioSwitcher"));
  titleRow->addWidget(switcher_, 1);
  manage_ = new PcIconButton(IconName::settings, 28, 16, panelText("Manage portfolios"), title);
  manage_->setObjectName(QStringLiteral("managePortfolios"));
  titleRow->addWidget(manage_, 0, Qt::AlignVCenter);
  setTitleWidget(title);

  detail_ = new PcIconButton(IconName::openInFull, 36, 18, panelText("More detail"));
  detail_->setObjectName(QStringLiteral("portfolioDetail"));
  setTrailing(detail_);

  connect(switcher_, &QAbstractButton::clicked, this, &PcPortfolioPanel::openMenu);
  connect(manage_, &QAbstractButton::clicked, this,
          [this] { router_->push(QStringLiteral("/home/portfolio?tab=portfolios")); });
  connect(detail_, &QAbstractButton::clicked, this,
          [this] { router_->push(QStringLiteral("/home/portfolio")); });

  // Body: the invitation, or the allocation block above the total-gain line.
  stack_ = new QStackedWidget();
  invitation_ = new TextLine(QString(), PcText::body(13).font, &VantoryColors::muted);
  invitation_->setObjectName(QStringLiteral("portfolioInvitation"));
  auto* invitationPage = new QWidget();
  auto* invitationColumn = new QVBoxLayout(invitationPage);
  invitationColumn->setContentsMargins(0, 0, 0, 0);
  invitationColumn->addWidget(invitation_, 0, Qt::AlignTop);
  invitationColumn->addStretch(1);
  stack_->addWidget(invitationPage);

  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* allocation = new QWidget();
  auto* allocationRow = new QHBoxLayout(allocation);
  allocationRow->setContentsMargins(0, 0, 0, 0);
  allocationRow->setSpacing(22);
  ring_ = new AllocationRing(allocation);
  centreValue_ = new FitText(Fonts::mono(17, QFont::DemiBold), &VantoryColors::text, Qt::AlignHCenter);
  centreValue_->setObjectName(QStringLiteral("portfolioCentreValue"));
  centreCaption_ = new TextLine(QString(), PcText::body(10.5).font, &VantoryColors::muted);
  centreCaption_->setAlignment(Qt::AlignCenter);
  // AllocationRing gives centre a QVBoxLayout, which this cast relies on.
  auto* centreColumn = static_cast<QVBoxLayout*>(ring_->centre->layout());
  centreColumn->addStretch(1);
  centreColumn->addWidget(centreValue_);
  centreColumn->addWidget(centreCaption_);
  centreColumn->addStretch(1);
  allocationRow->addWidget(ring_, 0, Qt::AlignVCenter);
  // A long legend scrolls beside the ring instead of squeezing its rows together.
  auto* legendScroll = new QScrollArea();
  legendScroll_ = legendScroll;
  legendScroll->setObjectName(QStringLiteral("portfolioLegend"));
  legendScroll->setWidgetResizable(true);
  legendScroll->setFrameShape(QFrame::NoFrame);
  legendScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  legendScroll->viewport()->setAutoFillBackground(false);
  auto* legendBox = new QWidget();
  legendBox->setAutoFillBackground(false);
  auto* legendColumn = new QVBoxLayout(legendBox);
  legendColumn->setContentsMargins(0, 0, 0, 0);
  legendColumn->setSpacing(0);
  // This stretch and the one after the spacer centre the legend vertically when it is shorter than
  // its view.
  legendColumn->addStretch(1);
  legend_ = new QVBoxLayout();
  legend_->setContentsMargins(0, 0, 0, 0);
  legend_->setSpacing(9);
  legendColumn->addLayout(legend_);
  // A zero-size fixed spacer after the placed rows, handed to LazyRows together with the legend
  // layout.
  auto* unplacedLegend = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
  legendColumn->addItem(unplacedLegend);
  legendColumn->addStretch(1);
  legendScroll->setWidget(legendBox);
  // Rows further down are made as they are scrolled to, or as the legend grows taller.
  lazyLegend_ = new LazyRows(
      legendScroll, legend_, unplacedLegend, [this] { rebuildLegend(0, false); }, this);
  allocationRow->addWidget(legendScroll, 1);
  column->addWidget(allocation, 1);

  auto* rule = new Rule();
  column->addSpacing(12);
  column->addWidget(rule);
  column->addSpacing(12);
  auto* gainRow = new QHBoxLayout();
  gainRow->setContentsMargins(0, 0, 0, 0);
  gainRow->setSpacing(12);
  const TextStyle keyStyle = PcText::keyLabel(vantoryColors().muted, 12, 0.05);
  gainKey_ = new TextLine(QString(), keyStyle.font, &VantoryColors::muted);
  gainKey_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  gainRow->addWidget(gainKey_, 0, Qt::AlignVCenter);
  gainValue_ = new FitText(Fonts::mono(15, QFont::DemiBold), &VantoryColors::gain, Qt::AlignRight);
  gainValue_->setObjectName(QStringLiteral("portfolioTotalGain"));
  gainRow->addWidget(gainValue_, 1, Qt::AlignVCenter);
  column->addLayout(gainRow);
  stale_ = new TextLine(QString(), PcText::hint(vantoryColors().muted).font, &VantoryColors::muted);
  stale_->setObjectName(QStringLiteral("portfolioStale"));
  column->addSpacing(6);
  column->addWidget(stale_);
  stack_->addWidget(content);
  setBody(stack_);

  // Without a view model refresh finds no figures, so the panel shows only the invitation.
  if (vm_) {
    connect(vm_, &PortfolioViewModel::changed, this, &PcPortfolioPanel::refresh);
    // A fetch that changed nothing may still have left the prices older than they may be shown.
    connect(vm_, &PortfolioViewModel::refreshed, this, &PcPortfolioPanel::refreshStale);
  }
  connect(&Theme::instance(), &Theme::changed, this, &PcPortfolioPanel::refresh);
  refresh();
}

// Deletes the last menu openMenu made; openMenu also deletes the previous one before making a new
// one.
PcPortfolioPanel::~PcPortfolioPanel() {
  delete menu_;
}

void PcPortfolioPanel::changeEvent(QEvent* event) {
  // refresh sets every translated text, so a language change is shown at once.
  if (event->type() == QEvent::LanguageChange) refresh();
  PcPanel::changeEvent(event);
}

// Translated texts are set first, so they are renewed even when the panel goes on to show the
// invitation.
void PcPortfolioPanel::refresh() {
  manage_->setToolTip(panelText("Manage portfolios"));
  manage_->setAccessibleName(manage_->toolTip());
  detail_->setToolTip(panelText("More detail"));
  detail_->setAccessibleName(detail_->toolTip());
  invitation_->setText(panelText("Log a trade below to see your portfolio here."));
  centreCaption_->setText(panelText("total value"));
  gainKey_->setText(panelText("Total gain/loss").toUpper());

  const std::optional<std::string> name = vm_ ? vm_->selectedName() : std::nullopt;
  const QString shownName = name ? qs(*name) : panelText("Portfolio");
  // Only a changed name updates the switcher and asks for a new geometry, so repeated refreshes
  // leave the title's layout alone.
  if (shownName != switcherName_->text()) {
    switcherName_->setText(shownName);
    switcher_->setAccessibleName(shownName);
    switcher_->updateGeometry();
  }

  const PortfolioFigures* figures = vm_ && vm_->figures() ? &*vm_->figures() : nullptr;
  // No view model, no figures or no holdings all lead to the invitation page. The stale note is
  // left as it is, and refreshStale returns early on that page.
  if (figures == nullptr || figures->holdings.empty()) {
    slices_.clear();
    stack_->setCurrentIndex(0);
    return;
  }
  stack_->setCurrentIndex(1);
  const QString ref = qs(figures->refCurrency);
  const QString locale = Language::currentName();
  // vm_ is non-null here, since the figures came from it. Each ticker's name is the view model's
  // display name.
  slices_ = portfolioSlices(*figures, [this](const std::string& t) { return qs(vm_->displayName(t)); });
  ring_->setSlices(slices_);
  // The centre shows the effective value with no decimals.
  centreValue_->setText(formatMoney(ref, locale, figures->effectiveValue(), 0));
  rebuildLegend();

  const TotalGain g = totalGain(*figures);
  gainValue_->setText(formatSignedMoney(g.amount, ref, locale) + QStringLiteral(" (") +
                      formatPct(g.pct, locale) + QStringLiteral(")"));
  // A gain of exactly zero takes the gain colour.
  gainValue_->setColor(g.amount >= 0 ? ColorRef(&VantoryColors::gain) : ColorRef(&VantoryColors::loss));

  // Also connected to the view model's refreshed signal, so the note is renewed even when no
  // figure changed.
  refreshStale();
}

// The time comes from the view model's clock. When staleSince gives a time, the note shows it in
// local time as hours and minutes through the “Hm” skeleton. Otherwise the note is emptied and
// hidden, and staleText reports it as empty.
void PcPortfolioPanel::refreshStale() {
  if (!vm_ || showsInvitation()) return;
  const QString locale = Language::currentName();
  // Prices the service could not renew are still shown; say how old they are.
  const QDateTime now = vm_->clock().now();
  if (const auto since = vm_->staleSince(now)) {
    stale_->setText(panelText("Prices as of %1; couldn't update")
                        .arg(formatSkeleton(since->toLocalTime(), QStringLiteral("Hm"), locale)));
    stale_->show();
  } else {
    stale_->setText(QString());
    stale_->hide();
  }
}

// Trims the placed rows to the slice count and rewrites those kept when rewrite is set. It then
// makes further rows while LazyRows says they are due, given atLeast, and reserves room for the
// rest. With 30 slices and 12 rows placed, none are removed, rows are added only as due, and
// reserve gets 30 minus the rows then placed.
void PcPortfolioPanel::rebuildLegend(std::size_t atLeast, bool rewrite) {
  // Rows are kept and rewritten; only their number changes the layout. Those made stay made.
  const std::size_t count = slices_.size();
  std::size_t target = std::min(count, static_cast<std::size_t>(legend_->count()));
  while (legend_->count() > static_cast<int>(target)) {
    QLayoutItem* item = legend_->takeAt(legend_->count() - 1);
    // Deleting the widget first, then the layout item, frees both.
    delete item->widget();
    delete item;
  }
  const QString locale = Language::currentName();
  if (rewrite) {
    for (std::size_t i = 0; i < target; ++i) writeLegendRow(i, locale);
  }
  // target always equals legend_->count() here, so writeLegendRow makes and appends exactly row
  // target.
  while (target < count && lazyLegend_->due(target, atLeast)) {
    writeLegendRow(target, locale);
    QWidget* row = legend_->itemAt(static_cast<int>(target))->widget();
    // Rows are of one height; with rows left unmade the legend is taller than its view, so each has
    // its minimum height.
    lazyLegend_->measure(*row, legend_->spacing());
    ++target;
  }
  lazyLegend_->reserve(count - target);
}

// Reuses row i when it exists; otherwise it makes the row with a placeholder for the dot, a name
// line and a share line, and appends it. Callers pass i equal to the row count when a new row is
// needed, so the append lands at index i.
void PcPortfolioPanel::writeLegendRow(std::size_t i, const QString& locale) {
  const PortfolioSlice& s = slices_[i];
  QWidget* row = nullptr;
  if (static_cast<int>(i) < legend_->count()) {
    row = legend_->itemAt(static_cast<int>(i))->widget();
  } else {
    row = new QWidget(legendScroll_->widget());
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* name = new TextLine(QString(), PcText::body(13).font, &VantoryColors::text, row);
    name->setObjectName(QStringLiteral("name"));
    auto* share = new TextLine(QString(), Fonts::mono(12.5), &VantoryColors::muted, row);
    share->setObjectName(QStringLiteral("share"));
    share->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    h->addWidget(new QWidget(row), 0);  // the dot, replaced below
    h->addWidget(name, 1);
    h->addWidget(share, 0);
    legend_->addWidget(row);
  }
  // The dot is made again only when its colour changes.
  auto* h = static_cast<QHBoxLayout*>(row->layout());
  const QColor color = s.color();
  // A new row has no dotColor property yet, so it reads as an invalid QColor. That differs from
  // any slice colour, so the placeholder is replaced.
  if (row->property("dotColor").value<QColor>() != color) {
    QLayoutItem* old = h->takeAt(0);
    delete old->widget();
    delete old;
    h->insertWidget(0, new PcDot(ColorRef(color), 8, row), 0, Qt::AlignVCenter);
    row->setProperty("dotColor", color);
  }
  // The row's layout holds the dot, the name and the share, in that order.
  static_cast<TextLine*>(h->itemAt(1)->widget())->setText(s.name);
  // Formatting is the costly part of a row, and a refresh seldom moves a share by a whole percent.
  const double percent = std::round(s.share * 100);
  const QVariant shownPercent = row->property("shownPercent");
  // A share of 0.1249 rounds to 12 and is left alone when 12 was already shown in this locale;
  // 0.125 rounds to 13 and is rewritten. A locale change rewrites every share.
  if (!shownPercent.isValid() || shownPercent.toDouble() != percent ||
      row->property("shownLocale").toString() != locale) {
    static_cast<TextLine*>(h->itemAt(2)->widget())
        ->setText(formatNumber(locale, percent, 0) + QStringLiteral("%"));
    row->setProperty("shownPercent", percent);
    row->setProperty("shownLocale", locale);
  }
}

// Made anew at each opening so it lists the current portfolios. It is at least 190 wide or the
// switcher's width, at most 280, and pops up 4 pixels below the switcher.
void PcPortfolioPanel::openMenu() {
  if (!vm_) return;
  delete menu_;
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("portfolioMenu"));
  menu_->setMinimumWidth(std::max(190, switcher_->width()));
  menu_->setMaximumWidth(280);
  const auto selected = vm_->selectedId();
  for (const PortfolioRef& p : vm_->portfolios()) {
    auto* action = new QWidgetAction(menu_);
    action->setText(qs(p.name));
    action->setData(qs(p.id));
    // selected is optional, so no row is highlighted when no portfolio is selected.
    action->setDefaultWidget(new MenuRow(qs(p.name), selected && *selected == p.id, action, menu_));
    menu_->addAction(action);
    const std::string id = p.id;
    // Each action captures its portfolio's id by value. The view model's select result is
    // discarded; its changed signal is what refreshes the panel.
    connect(action, &QAction::triggered, this, [this, id] {
      if (vm_) static_cast<void>(vm_->select(id));
    });
  }
  menu_->popup(switcher_->mapToGlobal(QPoint(0, switcher_->height() + 4)));
}

QString PcPortfolioPanel::switcherText() const {
  return switcherName_->text();
}
bool PcPortfolioPanel::showsInvitation() const {
  return stack_->currentIndex() == 0;
}
QString PcPortfolioPanel::centreText() const {
  return centreValue_->text();
}
QString PcPortfolioPanel::totalGainText() const {
  return gainValue_->text();
}
QColor PcPortfolioPanel::totalGainColor() const {
  return gainValue_->color();
}
QString PcPortfolioPanel::staleText() const {
  // An empty string while the note is hidden, whatever text it last held.
  return stale_->isHidden() ? QString() : stale_->text();
}

// Only the rows made so far, which with lazy rows can be fewer than the slices.
int PcPortfolioPanel::placedLegendRows() const {
  return legend_->count();
}

// Passes the slice count as atLeast before reading every placed row. Each entry is the name and
// share joined by a space, as in “ABC 36%”.
QStringList PcPortfolioPanel::legendTexts() const {
  const_cast<PcPortfolioPanel*>(this)->rebuildLegend(slices_.size(), false);
  QStringList out;
  for (int i = 0; i < legend_->count(); ++i) {
    QWidget* row = legend_->itemAt(i)->widget();
    out << row->findChild<TextLine*>(QStringLiteral("name"))->text() + QStringLiteral(" ") +
               row->findChild<TextLine*>(QStringLiteral("share"))->text();
  }
  return out;
}

}  // namespace vantory
