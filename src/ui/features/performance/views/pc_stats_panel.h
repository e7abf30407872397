#pragma once

// The statistics panel of the main window: the selected portfolio's value over a chosen period
// with the gain over it, six key figures, and realised gains month by month for the last year.
// It owns its performance view model and rebuilds whenever that notifies.

#include <QColor>
#include <QPointer>
#include <QString>
#include <array>

#include "ui/core/kit/panel.h"
#include "ui/features/performance/view_models/performance_view_model.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QStackedWidget;

namespace vantory {

class BarChart;
class LineChart;
class MarketData;
class PcChip;
class PcIconButton;
class PortfolioViewModel;
class TextLine;

// What a range chip reads: "1M", "6M", "YTD", "1Y", "All" in the current language.
QString perfRangeLabel(PerfRange range);

class PcStatsPanel : public PcPanel {
  Q_OBJECT

 public:
  // The six key figures, in reading order.
  enum class Figure { totalReturn, realizedThisYear, winRate, feesTax, best, worst };
  static constexpr int kFigureCount = 6;
  // Below this height the content keeps it and scrolls.
  static constexpr int kMinContentHeight = 240;

  PcStatsPanel(PortfolioViewModel* portfolio, MarketData* market, QWidget* parent = nullptr);
  ~PcStatsPanel() override;

  [[nodiscard]] PerformanceViewModel* viewModel() const { return vm_; }

  // What the panel shows, for tests and screen readers.
  [[nodiscard]] bool showsPlaceholder() const;
  [[nodiscard]] QString placeholderText() const;
  // The period gain, or the loading text while the newest price histories load.
  [[nodiscard]] QString periodGainText() const;
  [[nodiscard]] QColor periodGainColor() const;
  // "over 1Y" and its like.
  [[nodiscard]] QString periodText() const;
  // The failure line under the chart; empty when the last reload succeeded.
  [[nodiscard]] QString statusText() const;
  [[nodiscard]] QString figureLabel(Figure figure) const;
  [[nodiscard]] QString figureText(Figure figure) const;
  [[nodiscard]] QColor figureColor(Figure figure) const;
  [[nodiscard]] QString infoTooltip() const;
  [[nodiscard]] QAbstractButton* rangeChip(PerfRange range) const;
  [[nodiscard]] LineChart* valueChart() const { return chart_; }
  [[nodiscard]] BarChart* monthChart() const { return months_; }
  [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void retranslate();

  QPointer<PortfolioViewModel> portfolio_;
  PerformanceViewModel* vm_;
  QStackedWidget* stack_;
  QLabel* placeholder_;
  QScrollArea* scroll_;
  TextLine* heading_;
  PcIconButton* info_;
  TextLine* gain_;
  TextLine* period_;
  TextLine* status_;
  LineChart* chart_;
  std::array<PcChip*, 5> chips_{};
  std::array<TextLine*, kFigureCount> figureLabels_{};
  std::array<TextLine*, kFigureCount> figureValues_{};
  TextLine* monthsHeading_;
  BarChart* months_;
};

}  // namespace vantory
