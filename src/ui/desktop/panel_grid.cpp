/*
 * Lays out five panels in a scroll area. computeGridLayout depends only on its arguments: from the
 * grid's width and height it chooses a wide layout or a single column. The wide layout has three
 * panels in a top band and two below. It returns each panel's rectangle, whether the grid scrolls,
 * and the content height. PanelGrid makes the panels once, on demand, through the factory as
 * children of its content widget, and relayout applies the computed rectangles on every resize;
 * the content widget paints the panel shadows behind them.
 */
#include "ui/desktop/panel_grid.h"

#include <QPainter>
#include <QScrollBar>
#include <utility>

#include "ui/core/kit/panel.h"

namespace vantory {
namespace {

constexpr int kMargin = 20;
constexpr int kGap = 16;
constexpr int kTopBand = 460;
constexpr int kScrollingBottomBand = 400;

// Splits `total` (minus one gap) in the ratio a : b.
std::pair<int, int> split(int total, int a, int b) {
  const int room = total - kGap;
  const int first = room * a / (a + b);
  return {first, room - first};
}

// The page under the panels, which also casts their shadows.
class GridContent : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // A shadow is drawn for each visible child, meaning each shown panel, and the panels then
    // paint over the page.
    for (QObject* child : children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      if (widget != nullptr && widget->isVisible()) paintPanelShadow(painter, widget->geometry());
    }
  }
};

}  // namespace

GridLayout computeGridLayout(int width, int height, int scrollbar) {
  GridLayout layout;
  // The width passed in excludes the rail, so the rail is added back before comparing with
  // kWideFrom: a grid 1116 or more wide gets the wide layout.
  layout.wide = width + kRailWidth >= kWideFrom;
  if (layout.wide) {
    // At or above kFillFrom the bottom band fills the rest of the height; at exactly 796 it is 796
    // - 496 - 20 = 280 high.
    layout.scrolls = height < kFillFrom;
    const int inner = width - 2 * kMargin - (layout.scrolls ? scrollbar : 0);
    const auto [left, tracked] = split(inner, 11, 10);
    // Both bands split inner by the same 11:10, and the left part is split again 15:10, so tracked
    // starts at the same x as stats.
    const auto [portfolio, positions] = split(left, 15, 10);
    const int top = kMargin;
    layout.panels[PanelKey::portfolio] = QRect(kMargin, top, portfolio, kTopBand);
    layout.panels[PanelKey::positions] = QRect(kMargin + portfolio + kGap, top, positions, kTopBand);
    layout.panels[PanelKey::tracked] = QRect(kMargin + left + kGap, top, tracked, kTopBand);
    const int bottomTop = top + kTopBand + kGap;
    const int bottom = layout.scrolls ? kScrollingBottomBand : height - bottomTop - kMargin;
    const auto [trade, stats] = split(inner, 11, 10);
    layout.panels[PanelKey::trade] = QRect(kMargin, bottomTop, trade, bottom);
    layout.panels[PanelKey::stats] = QRect(kMargin + trade + kGap, bottomTop, stats, bottom);
    // When it scrolls, the content is 496 + 400 + 20 = 916 high; otherwise it is exactly the
    // grid's height.
    layout.contentHeight = layout.scrolls ? bottomTop + bottom + kMargin : height;
    return layout;
  }
  // The column scrolls at every height and always reserves the scroll bar's width, with tracked
  // last rather than beside the top band.
  layout.scrolls = true;
  const int inner = width - 2 * kMargin - scrollbar;
  const std::pair<QString, int> column[] = {{PanelKey::portfolio, 380},
                                            {PanelKey::positions, 360},
                                            {PanelKey::trade, 460},
                                            {PanelKey::stats, 560},
                                            {PanelKey::tracked, 460}};
  int y = kMargin;
  for (const auto& [key, h] : column) {
    layout.panels[key] = QRect(kMargin, y, inner, h);
    y += h + kGap;
  }
  // The gap after the last panel is replaced by the margin: 20 + 2220 + 4 * 16 + 20 = 2324.
  layout.contentHeight = y - kGap + kMargin;
  return layout;
}

PanelGrid::PanelGrid(PanelFactory factory, QWidget* parent)
    : QScrollArea(parent), factory_(std::move(factory)), content_(new GridContent()) {
  setObjectName(QStringLiteral("panelGrid"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The content is not resized by the scroll area; relayout sets its size from the computed
  // layout.
  setWidgetResizable(false);
  content_->setObjectName(QStringLiteral("panelGridContent"));
  setWidget(content_);
  viewport()->setAutoFillBackground(false);
  content_->setAutoFillBackground(false);
}

QWidget* PanelGrid::panel(const QString& key) const {
  // panel() is const but may build the panels on its first call, hence the const_cast.
  const_cast<PanelGrid*>(this)->makePanels();
  return panels_.value(key);
}

void PanelGrid::makePanels() {
  if (!factory_) return;
  // The factory is cleared before the loop, so the panels are made once and every later call
  // returns at the first test.
  const PanelFactory factory = std::exchange(factory_, nullptr);
  for (const QString& key :
       {PanelKey::portfolio, PanelKey::positions, PanelKey::tracked, PanelKey::trade, PanelKey::stats}) {
    QWidget* panel = factory(key, content_);
    panel->setObjectName(key);
    panels_.insert(key, panel);
    // Made under a content that is already shown, a panel is not shown with it.
    if (content_->isVisible()) panel->show();
  }
  relayout();
}

void PanelGrid::showEvent(QShowEvent* event) {
  makePanels();
  QScrollArea::showEvent(event);
}

void PanelGrid::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  relayout();
}

void PanelGrid::relayout() {
  // The scroll bar's width comes from its size hint, so the layout can reserve the space before
  // the bar is shown.
  const int scrollbar = verticalScrollBar()->sizeHint().width();
  layout_ = computeGridLayout(width(), height(), scrollbar);
  // The policy follows the layout, so a scroll bar shows exactly when computeGridLayout has
  // reserved room for one.
  setVerticalScrollBarPolicy(layout_.scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  const int contentWidth = layout_.scrolls ? width() - scrollbar : width();
  content_->resize(contentWidth, layout_.contentHeight);
  for (auto it = layout_.panels.cbegin(); it != layout_.panels.cend(); ++it) {
    // Before makePanels has run, panels_ is empty and only the content size is set.
    if (QWidget* panel = panels_.value(it.key())) panel->setGeometry(it.value());
  }
}

}  // namespace vantory
