/*
 * Builds the fees-and-tax tab. It has a switch between per-stock and whole-portfolio deductions, a
 * panel with holding chips and two pool editors ("before" and "after"), and a tax field with a
 * save button. A pool editor sends its raw text to the view model through adjustPool, and FeesTab
 * sends mode requests and tax text the same way; each of these shows the model's message when it
 * refuses. The model's and the theme's changed signals both run FeesTab::refresh, which rereads
 * every value, rebuilds the chips and refreshes both editors; retranslate sets the fixed texts and
 * then also refreshes. shownTax_ remembers the percent last written into the tax field, so a
 * refresh overwrites it only when the stored value moved.
 */
#include "ui/features/portfolio/views/fees_tab.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/choice_chip.h"
#include "ui/core/kit/field.h"
#include "ui/core/kit/figures.h"
#include "ui/core/kit/notice.h"
#include "ui/core/kit/panel.h"
#include "ui/core/kit/segmented.h"
#include "ui/core/kit/text_field.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/kit/text_styles.h"
#include "ui/core/theme.h"
#include "ui/features/portfolio/view_models/portfolio_detail_view_model.h"

namespace vantory {

namespace {

// These are the switch's values, not its visible text; retranslate sets the labels separately, so
// these stay the same in every language, and the change handler treats any value other than
// kGlobalMode as per stock.
const QString kPerStockMode = QStringLiteral("per_stock");
const QString kGlobalMode = QStringLiteral("global");

// Starts with no text and no colour; refresh gives it the muted colour so it follows the theme.
QLabel* feesParagraph(QWidget* parent = nullptr) {
  auto* label = new QLabel(parent);
  label->setWordWrap(true);
  label->setFont(Fonts::body(13));
  return label;
}

// A stylesheet fixes the colour at the moment it is set, which is why refresh calls this again on
// every theme change.
void setLabelColour(QLabel* label, const QColor& colour) {
  label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colour)));
}

// Returns the same layout, so a new layout can be made and set up in one expression.
QHBoxLayout* bareRow(QHBoxLayout* layout, int spacing) {
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PoolEditor

PoolEditor::PoolEditor(PortfolioDetailViewModel* model, std::string pool, QWidget* parent)
    : QWidget(parent), model_(model), pool_(std::move(pool)) {
  // Gives, for example, "pool:before" for the editor FeesTab makes with "before".
  setObjectName(QStringLiteral("pool:") + QString::fromStdString(pool_));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* header = bareRow(new QHBoxLayout(), 12);
  title_ =
      new TextLine(QString(), PcText::body(13.5, std::nullopt, QFont::DemiBold).font, &VantoryColors::text);
  summary_ = new TextLine(QString(), Fonts::mono(12.5), &VantoryColors::muted);
  summary_->setObjectName(QStringLiteral("poolSummary"));
  summary_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  header->addWidget(title_, 1);
  header->addWidget(summary_, 1);
  column->addLayout(header);

  // Fills the three pointers passed by reference and adds one row to column. Each button's handler
  // captures percent by value, so it adjusts only its own row.
  const auto makeRow = [&](PcTextField*& field, PcButton*& add, PcButton*& remove, bool percent) {
    auto* line = bareRow(new QHBoxLayout(), 8);
    field = new PcTextField(QStringLiteral("0"), true, true);
    field->setObjectName(percent ? QStringLiteral("percentField") : QStringLiteral("fixedField"));
    add = new PcButton(QString(), PcButton::Look::outlined);
    remove = new PcButton(QString(), PcButton::Look::outlined);
    add->setObjectName(percent ? QStringLiteral("addPercent") : QStringLiteral("addFixed"));
    remove->setObjectName(percent ? QStringLiteral("removePercent") : QStringLiteral("removeFixed"));
    line->addWidget(field, 1);
    line->addWidget(add);
    line->addWidget(remove);
    column->addLayout(line);
    connect(add, &QPushButton::clicked, this, [this, percent] { adjust(percent, true); });
    connect(remove, &QPushButton::clicked, this, [this, percent] { adjust(percent, false); });
  };
  // The fixed row is laid out above the percent row. The percent suffix never changes; the fixed
  // suffix is the reference currency and is set in refresh.
  makeRow(fixed_, addFixed_, removeFixed_, false);
  makeRow(percent_, addPercent_, removePercent_, true);
  percent_->setSuffix(QStringLiteral("%"));
  // Fills title, summary, suffix and button texts once from the model; afterwards only
  // FeesTab::refresh calls this.
  refresh();
}

void PoolEditor::refresh() {
  // Any pool name other than "before" gets the After title.
  title_->setText(pool_ == "before" ? tr("Before deduction") : tr("After deduction"));
  summary_->setText(model_->poolSummary(pool_));
  // Read from the model on each refresh, so a new reference currency shows without rebuilding the
  // editor.
  fixed_->setSuffix(model_->refCurrency());
  // Set here rather than in the constructor, so the retranslate-then-refresh path in FeesTab also
  // translates them.
  for (PcButton* add : {addFixed_, addPercent_}) add->setText(tr("Add"));
  for (PcButton* remove : {removeFixed_, removePercent_}) remove->setText(tr("Remove"));
}

QString PoolEditor::summary() const {
  return summary_->text();
}

// The model parses the raw text. On success the field is emptied for the next entry. A failure
// with a message shows a notice. A failure with no message does nothing, and in both failure cases
// the typed text stays so it can be corrected.
void PoolEditor::adjust(bool percent, bool add) {
  PcTextField* field = percent ? percent_ : fixed_;
  const DetailOutcome outcome = model_->adjustPool(
      pool_, percent ? PortfolioDetailViewModel::PoolRow::percent : PortfolioDetailViewModel::PoolRow::fixed,
      add, field->text());
  if (outcome.ok) {
    field->clear();
  } else if (!outcome.message.isEmpty()) {
    showNotice(this, outcome.message);
  }
}

// ---------------------------------------------------------------------------------------------
// FeesTab

FeesTab::FeesTab(PortfolioDetailViewModel* model, QWidget* parent) : QWidget(parent), model_(model) {
  // Top to bottom: explanation, heading with mode switch, empty paragraph, pools panel, taxes
  // heading, tax panel.
  setObjectName(QStringLiteral("feesTab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  explanation_ = feesParagraph();
  explanation_->setObjectName(QStringLiteral("feesExplanation"));
  column->addWidget(explanation_);

  auto* heading = bareRow(new QHBoxLayout(), 16);
  deductionsHeading_ = new TextLine(QString(), Fonts::title(15), &VantoryColors::text);
  heading->addWidget(deductionsHeading_, 1, Qt::AlignVCenter);
  // Starts on per stock with blank labels; retranslate supplies the labels and refresh the real
  // selection.
  mode_ = new Segmented({kPerStockMode, kGlobalMode}, {QString(), QString()}, kPerStockMode);
  mode_->setObjectName(QStringLiteral("deductionMode"));
  heading->addWidget(mode_, 0, Qt::AlignVCenter);
  column->addSpacing(22);
  column->addLayout(heading);
  column->addSpacing(10);
  // The model decides; the refresh afterwards sets the switch back to the model's mode, so a
  // refused request leaves the old mode selected.
  connect(mode_, &Segmented::changeRequested, this, [this](const QString& value) {
    const DetailOutcome outcome = model_->setGlobalDeductions(value == kGlobalMode);
    if (!outcome.ok && !outcome.message.isEmpty()) showNotice(this, outcome.message);
    refresh();
  });

  // empty_ and pools_ are alternatives: refresh shows exactly one of them, depending on
  // showsPools.
  empty_ = feesParagraph();
  empty_->setObjectName(QStringLiteral("feesEmpty"));
  column->addWidget(empty_);

  pools_ = new PcPanel();
  pools_->setObjectName(QStringLiteral("poolsPanel"));
  auto* poolsBody = new QWidget();
  auto* poolsColumn = new QVBoxLayout(poolsBody);
  poolsColumn->setContentsMargins(0, 0, 0, 0);
  poolsColumn->setSpacing(14);
  auto* chips = new QWidget();
  // The row starts with only a stretch; rebuildChips inserts every chip before it, which keeps the
  // chips packed to the left.
  chipRow_ = bareRow(new QHBoxLayout(chips), 8);
  chipRow_->addStretch(1);
  poolsColumn->addWidget(chips);
  poolTitle_ = new TextLine(QString(), Fonts::title(16), &VantoryColors::text);
  poolTitle_->setObjectName(QStringLiteral("poolTitle"));
  poolsColumn->addWidget(poolTitle_);
  // Each editor refreshes from the model in its own constructor, before the layout takes it.
  before_ = new PoolEditor(model_, "before");
  after_ = new PoolEditor(model_, "after");
  poolsColumn->addWidget(before_);
  poolsColumn->addSpacing(6);
  poolsColumn->addWidget(after_);
  pools_->setBody(poolsBody);
  column->addWidget(pools_);

  taxesHeading_ = new TextLine(QString(), Fonts::title(15), &VantoryColors::text);
  column->addSpacing(22);
  column->addWidget(taxesHeading_);
  column->addSpacing(10);
  auto* taxPanel = new PcPanel();
  taxPanel->setObjectName(QStringLiteral("taxPanel"));
  auto* taxBody = new QWidget();
  auto* taxColumn = new QVBoxLayout(taxBody);
  taxColumn->setContentsMargins(0, 0, 0, 0);
  taxColumn->setSpacing(10);
  taxText_ = feesParagraph();
  taxColumn->addWidget(taxText_);
  auto* fieldBox = new QWidget();
  auto* fieldRow = bareRow(new QHBoxLayout(fieldBox), 8);
  taxField_ = new PcTextField(QString(), true, true);
  taxField_->setObjectName(QStringLiteral("taxField"));
  taxField_->setSuffix(QStringLiteral("%"));
  taxField_->setMaximumWidth(220);
  taxSave_ = new PcButton(QString(), PcButton::Look::filled);
  taxSave_->setObjectName(QStringLiteral("taxSave"));
  fieldRow->addWidget(taxField_, 1);
  fieldRow->addWidget(taxSave_);
  fieldRow->addStretch(1);
  // The caption starts empty; its pointer is kept so retranslate can set and translate it.
  auto* field = new PcField(QString(), fieldBox);
  taxCaption_ = field->caption();
  taxColumn->addWidget(field);
  // Hidden until a save fails with a message.
  taxError_ = new TextLine(QString(), PcText::body(12).font, &VantoryColors::loss);
  taxError_->setObjectName(QStringLiteral("taxError"));
  taxError_->hide();
  taxColumn->addWidget(taxError_);
  taxLine_ = new TextLine(QString(), Fonts::mono(12.5), &VantoryColors::muted);
  taxLine_->setObjectName(QStringLiteral("taxLine"));
  taxColumn->addWidget(taxLine_);
  taxPanel->setBody(taxBody);
  column->addWidget(taxPanel);
  // A click and Enter in the field take the same path.
  connect(taxSave_, &QPushButton::clicked, this, &FeesTab::saveTax);
  connect(taxField_, &QLineEdit::returnPressed, this, &FeesTab::saveTax);

  // Recorded together with the field text, so the first refresh sees no change and leaves the
  // field alone.
  shownTax_ = model_->taxPct();
  taxField_->setText(model_->taxFieldText());
  // The connections come after every widget exists; retranslate then sets the texts and runs the
  // first refresh.
  connect(model_, &PortfolioDetailViewModel::changed, this, &FeesTab::refresh);
  connect(&Theme::instance(), &Theme::changed, this, &FeesTab::refresh);
  retranslate();
}

void FeesTab::changeEvent(QEvent* event) {
  // Every text set through tr in retranslate is set again in the new language.
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

void FeesTab::retranslate() {
  explanation_->setText(
      tr("Deductions are taken off the value shown; your gains are always shown before them. Before is "
         "for costs like brokerage fees, After for other costs. Tax is set below, as a percent of your "
         "gain."));
  deductionsHeading_->setText(tr("Deductions"));
  // Label order must match the value order given to Segmented: per stock first, then global.
  mode_->setLabels({tr("Per stock"), tr("Whole portfolio")});
  empty_->setText(tr("Log a trade first; fees and tax are set per stock or for the whole portfolio."));
  taxesHeading_->setText(tr("Taxes"));
  taxText_->setText(tr("Taken from the gain only, never from a loss. Applies to the whole portfolio."));
  taxCaption_->setText(tr("Tax on gain (%)"));
  taxSave_->setText(tr("Save"));
  refresh();
}

void FeesTab::refresh() {
  // Colours are applied on every refresh because the theme may have changed since they were last
  // set.
  const VantoryColors& c = vantoryColors();
  setLabelColour(explanation_, c.muted);
  setLabelColour(empty_, c.muted);
  setLabelColour(taxText_, c.muted);
  mode_->setSelected(model_->globalDeductions() ? kGlobalMode : kPerStockMode);
  // Without a portfolio the switch can show the mode but not change it.
  mode_->setEnabled(model_->hasPortfolio());
  const bool pools = model_->showsPools();
  empty_->setVisible(!pools);
  pools_->setVisible(pools);
  rebuildChips();
  poolTitle_->setText(model_->poolTitle());
  before_->refresh();
  after_->refresh();

  // The stored percent is shown again when it changed, unless the user is typing in the field.
  const double tax = model_->taxPct();
  // Comparing with shownTax_ rather than with the field text keeps unsaved typing through
  // refreshes while the stored percent stays the same. For example, with 25 stored and shown,
  // typing 30 and then any other model change leaves 30 in the field.
  if (tax != shownTax_ && !taxField_->hasFocus()) {
    taxField_->setText(model_->taxFieldText());
    shownTax_ = tax;
  }
  const QString line = model_->taxLine();
  taxLine_->setText(line);
  // The line is hidden exactly when the model gives no text, which taxLine() relies on.
  taxLine_->setVisible(!line.isEmpty());
}

void FeesTab::rebuildChips() {
  // In global mode the list is empty, so no chips are made and the row is hidden below.
  const auto tickers = model_->globalDeductions() ? std::vector<std::string>{} : model_->feeTickers();
  const auto chosen = model_->chosenTicker();
  // deleteLater rather than delete, because this runs from inside a chip's own click handler and
  // that chip must outlive the call.
  for (ChoiceChip* chip : chips_) chip->deleteLater();
  chips_.clear();
  for (const std::string& ticker : tickers) {
    auto* chip = new ChoiceChip(model_->shortName(ticker));
    chip->setObjectName(QStringLiteral("holdingChip:") + qs(ticker));
    // At most one chip is checked: the one whose ticker equals chosenTicker.
    chip->setChecked(chosen == ticker);
    // The ticker is copied into the handler, because the loop variable does not outlive the loop.
    connect(chip, &QPushButton::clicked, this, [this, ticker] {
      // Made again by the change that follows; a click on the chosen chip keeps it chosen.
      model_->chooseTicker(ticker);
      // rebuildChips reads chosenTicker again, so the checked mark follows the model rather than
      // the click.
      rebuildChips();
    });
    // count() - 1 is the trailing stretch's slot, so each new chip goes just before it.
    chipRow_->insertWidget(chipRow_->count() - 1, chip);
    chips_.push_back(chip);
  }
  // Hides the whole chip container, not just the layout's contents, when there are no chips.
  chipRow_->parentWidget()->setVisible(!chips_.empty());
}

// The model parses and stores the text. On success the error is cleared and the field shows the
// model's own text. A failure with no message changes nothing.
void FeesTab::saveTax() {
  const DetailOutcome outcome = model_->saveTax(taxField_->text());
  if (outcome.ok) {
    taxError_->hide();
    taxError_->setText(QString());
    taxField_->setError(false);
    // Focus is dropped first, so the hasFocus guard in refresh no longer blocks later updates to
    // the field.
    taxField_->clearFocus();
    taxField_->setText(model_->taxFieldText());
    // Updated together with the field, so the next refresh does not write the same value again.
    shownTax_ = model_->taxPct();
    showNotice(this, outcome.message);
    return;
  }
  if (outcome.message.isEmpty()) return;
  taxError_->setText(outcome.message);
  taxError_->show();
  taxField_->setError(true);
}

bool FeesTab::showsPools() const {
  // isHidden reflects the setVisible call in refresh, so this stays true even while the whole tab
  // is off screen.
  return !pools_->isHidden();
}

QString FeesTab::poolTitle() const {
  return poolTitle_->text();
}

QString FeesTab::taxError() const {
  return taxError_->isHidden() ? QString() : taxError_->text();
}

QString FeesTab::taxLine() const {
  // Empty whenever the line is hidden; refresh hides it exactly when its text is empty.
  return taxLine_->isHidden() ? QString() : taxLine_->text();
}

}  // namespace vantory
