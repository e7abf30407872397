#pragma once

// The portfolio detail window: the selected portfolio in depth and the place where portfolios are
// managed, in three tabs chosen by chips above a scrolling page.

#include <QWidget>
#include <vector>

#include "ui/features/portfolio/view_models/portfolio_detail_view_model.h"

namespace vantory {

class ChoiceChip;
class FeesTab;
class OverviewTab;
class PortfoliosTab;
class PortfolioViewModel;
class Router;
class TextLine;

class PortfolioDetailScreen : public QWidget {
  Q_OBJECT

 public:
  PortfolioDetailScreen(PortfolioViewModel* portfolio, Router* router, DetailTab initial,
                        QWidget* parent = nullptr);

  [[nodiscard]] PortfolioDetailViewModel* model() const { return model_; }
  [[nodiscard]] ChoiceChip* chip(DetailTab tab) const;
  [[nodiscard]] OverviewTab* overviewTab() const { return overview_; }
  [[nodiscard]] FeesTab* feesTab() const { return fees_; }
  [[nodiscard]] PortfoliosTab* portfoliosTab() const { return portfolios_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  void showTab();

  PortfolioDetailViewModel* model_;
  TextLine* title_;
  std::vector<ChoiceChip*> chips_;
  OverviewTab* overview_;
  FeesTab* fees_;
  PortfoliosTab* portfolios_;
};

}  // namespace vantory
