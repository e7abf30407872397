/*
 * Assembles the portfolio detail window. It creates a PortfolioDetailViewModel from the given
 * PortfolioViewModel and initial tab and shares it with the three tab widgets, which sit below a
 * title and a chip row inside a scroll area. The model holds which tab is open: a chip click sets
 * it, and showTab, also run on tabChanged, checks one chip and shows only the matching tab.
 */
#include "ui/features/portfolio/views/portfolio_detail_screen.h"

#include <QBoxLayout>
#include <QEvent>
#include <QScrollArea>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/kit/choice_chip.h"
#include "ui/core/kit/scroll_area.h"
#include "ui/core/kit/text_line.h"
#include "ui/features/portfolio/views/fees_tab.h"
#include "ui/features/portfolio/views/overview_tab.h"
#include "ui/features/portfolio/views/portfolios_tab.h"

namespace vantory {

namespace {
// The order here is also the index order of chips_; chip() casts a DetailTab straight to an index,
// so the enum values must run 0, 1, 2 in this order.
constexpr DetailTab kDetailTabs[] = {DetailTab::overview, DetailTab::fees, DetailTab::portfolios};
}

PortfolioDetailScreen::PortfolioDetailScreen(PortfolioViewModel* portfolio, Router* router, DetailTab initial,
                                             QWidget* parent)
    : QWidget(parent), model_(new PortfolioDetailViewModel(*portfolio, initial, this)) {
  setObjectName(QStringLiteral("portfolioDetailScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QScrollArea* scroll = clearScrollArea(this);
  scroll->setObjectName(QStringLiteral("portfolioDetailScroll"));
  outer->addWidget(scroll);

  auto* page = new QWidget();
  page->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(page);
  // Room on the right for the window's close button.
  column->setContentsMargins(28, 24, 56, 28);
  column->setSpacing(0);
  title_ = new TextLine(QString(), Fonts::title(20), &VantoryColors::text);
  title_->setObjectName(QStringLiteral("portfolioDetailTitle"));
  title_->setLineHeight(1.25);
  column->addWidget(title_);
  column->addSpacing(14);

  auto* chipRow = new QHBoxLayout();
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->setSpacing(8);
  for (const DetailTab tab : kDetailTabs) {
    auto* chip = new ChoiceChip();
    chipRow->addWidget(chip);
    chips_.push_back(chip);
    // tab is captured by value, so each chip opens its own tab.
    connect(chip, &QPushButton::clicked, this, [this, tab] {
      model_->setTab(tab);
      // A click on the open tab's chip must not unselect it.
      showTab();
    });
  }
  // Named by position, which matches kDetailTabs order.
  chips_[0]->setObjectName(QStringLiteral("overviewChip"));
  chips_[1]->setObjectName(QStringLiteral("feesChip"));
  chips_[2]->setObjectName(QStringLiteral("portfoliosChip"));
  chipRow->addStretch(1);
  column->addLayout(chipRow);
  column->addSpacing(18);

  overview_ = new OverviewTab(model_, router);
  fees_ = new FeesTab(model_);
  portfolios_ = new PortfoliosTab(model_);
  column->addWidget(overview_);
  column->addWidget(fees_);
  column->addWidget(portfolios_);
  column->addStretch(1);
  scroll->setWidget(page);

  // Any change of tab, including one made outside this screen, updates the chips and the visible
  // tab.
  connect(model_, &PortfolioDetailViewModel::tabChanged, this, &PortfolioDetailScreen::showTab);
  retranslate();
  // Texts are set first, then the initial tab is shown.
  showTab();
}

ChoiceChip* PortfolioDetailScreen::chip(DetailTab tab) const {
  // at() throws rather than reading past the three chips.
  return chips_.at(static_cast<std::size_t>(tab));
}

void PortfolioDetailScreen::showTab() {
  const DetailTab open = model_->tab();
  // Exactly one chip ends up checked, whatever state the click left it in.
  for (const DetailTab tab : kDetailTabs) chip(tab)->setChecked(tab == open);
  overview_->setVisible(open == DetailTab::overview);
  fees_->setVisible(open == DetailTab::fees);
  portfolios_->setVisible(open == DetailTab::portfolios);
}

void PortfolioDetailScreen::retranslate() {
  title_->setText(tr("Portfolio detail"));
  // The accessible name follows the translated title.
  setAccessibleName(title_->text());
  chip(DetailTab::overview)->setText(tr("Overview"));
  // "&" would mark a shortcut key on a button.
  chip(DetailTab::fees)->setText(tr("Fees & tax").replace(QLatin1Char('&'), QStringLiteral("&&")));
  chip(DetailTab::portfolios)->setText(tr("Portfolios"));
}

void PortfolioDetailScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

}  // namespace vantory
