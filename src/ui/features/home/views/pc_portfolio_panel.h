#pragma once

// The panel that opens the main window: the portfolio switcher, the allocation ring with its legend
// and the total gain of the selected portfolio.

#include <QAbstractButton>
#include <QColor>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "domain/portfolio.h"
#include "ui/core/kit/icon_button.h"
#include "ui/core/kit/panel.h"

class QStackedWidget;
class QVBoxLayout;

class QScrollArea;
class QSpacerItem;

namespace vantory {

class LazyRows;
class PortfolioViewModel;
class Router;

// One wedge of the allocation ring.
struct PortfolioSlice {
  QString name;
  double share = 0;     // 0–1 of the whole ring
  int colorIndex = -1;  // into chartColors(), repeating; -1: the "After deduction" wedge in `loss`

  [[nodiscard]] QColor color() const;
};

// The holdings' shares of the value after deductions and tax, then the deducted part as its own
// wedge when it is more than a rounding error. None when the portfolio is worth nothing.
std::vector<PortfolioSlice> portfolioSlices(const PortfolioFigures& figures,
                                            const std::function<QString(const std::string&)>& nameOf);

// Gain of the value after deductions against the cost, and that gain in percent of the cost.
struct TotalGain {
  double amount = 0;
  double pct = 0;
};
TotalGain totalGain(const PortfolioFigures& figures);

class AllocationRing;
class FitText;
class TextLine;

class PcPortfolioPanel : public PcPanel {
  Q_OBJECT

 public:
  PcPortfolioPanel(PortfolioViewModel* portfolio, Router* router, QWidget* parent = nullptr);
  ~PcPortfolioPanel() override;

  // What the panel shows, for tests and screen readers.
  [[nodiscard]] QString switcherText() const;
  [[nodiscard]] bool showsInvitation() const;
  [[nodiscard]] const std::vector<PortfolioSlice>& slices() const { return slices_; }
  [[nodiscard]] QString centreText() const;
  [[nodiscard]] QString totalGainText() const;
  [[nodiscard]] QColor totalGainColor() const;
  [[nodiscard]] QString staleText() const;
  // Every slice's legend row, as "name share".
  [[nodiscard]] QStringList legendTexts() const;
  // How many legend rows are made so far: from the top down to a little below the seen part of the
  // legend; the others are made as they are scrolled to.
  [[nodiscard]] int placedLegendRows() const;
  [[nodiscard]] QScrollArea* legendScroll() const { return legendScroll_; }

  [[nodiscard]] QAbstractButton* switcherButton() const { return switcher_; }
  [[nodiscard]] QAbstractButton* manageButton() const { return manage_; }
  [[nodiscard]] QAbstractButton* detailButton() const { return detail_; }
  // The portfolio menu, made afresh each time the switcher opens it.
  [[nodiscard]] QMenu* menu() const { return menu_; }
  void openMenu();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void refreshStale();
  // Rewrites the legend rows made so far (unless `rewrite` is false) and makes more down to a little
  // below the seen part (and at least `atLeast`); the space of the others is kept by one spacer.
  void rebuildLegend(std::size_t atLeast = 0, bool rewrite = true);
  void writeLegendRow(std::size_t index, const QString& locale);

  QPointer<PortfolioViewModel> vm_;
  Router* router_;
  QAbstractButton* switcher_;
  TextLine* switcherName_;
  PcIconButton* manage_;
  PcIconButton* detail_;
  QStackedWidget* stack_;
  TextLine* invitation_;
  AllocationRing* ring_;
  FitText* centreValue_;
  TextLine* centreCaption_;
  QScrollArea* legendScroll_ = nullptr;
  QVBoxLayout* legend_ = nullptr;
  LazyRows* lazyLegend_ = nullptr;  // the rows' pitch is a row's height and the space under it
  TextLine* gainKey_;
  FitText* gainValue_;
  TextLine* stale_;
  QPointer<QMenu> menu_;
  std::vector<PortfolioSlice> slices_;
};

}  // namespace vantory
