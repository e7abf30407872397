#pragma once

// The grid of the five always-visible panels right of the rail: a wide layout of two bands when
// the window is wide enough, one scrolling column otherwise.

#include <QMap>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <functional>

namespace vantory {

// The panels' identity keys.
namespace PanelKey {
inline const QString portfolio = QStringLiteral("pc-portfolio");
inline const QString positions = QStringLiteral("pc-positions");
inline const QString trade = QStringLiteral("pc-trade");
inline const QString stats = QStringLiteral("pc-stats");
inline const QString tracked = QStringLiteral("pc-tracked");
}  // namespace PanelKey

struct GridLayout {
  bool wide = false;
  bool scrolls = false;
  int contentHeight = 0;
  QMap<QString, QRect> panels;  // by key, in content coordinates
};

// The layout for a grid of width W and height H (the space right of the rail). `scrollbar` is the
// width a vertical scroll bar takes from the content when the grid scrolls.
GridLayout computeGridLayout(int width, int height, int scrollbar = 0);

inline constexpr int kRailWidth = 64;
inline constexpr int kWideFrom = 1180;  // window content width, rail included
inline constexpr int kFillFrom = 796;   // grid height at which the wide layout stops scrolling

class PanelGrid : public QScrollArea {
  Q_OBJECT

 public:
  // Makes the panel for a key as a child of `parent`.
  using PanelFactory = std::function<QWidget*(const QString& key, QWidget* parent)>;
  // The panels are made when the grid is first shown (or first asked for one), in their place in
  // the window: made elsewhere and moved in, every widget of theirs would be styled again.
  explicit PanelGrid(PanelFactory factory, QWidget* parent = nullptr);

  [[nodiscard]] QWidget* panel(const QString& key) const;
  [[nodiscard]] const GridLayout& currentLayout() const { return layout_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void makePanels();
  void relayout();
  PanelFactory factory_;
  QWidget* content_;
  QMap<QString, QWidget*> panels_;
  GridLayout layout_;
};

}  // namespace vantory
