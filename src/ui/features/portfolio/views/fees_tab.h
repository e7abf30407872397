#pragma once

// Fees and tax of the selected portfolio: the deduction mode, the "before" and "after" pools of the
// chosen holding or of the whole portfolio, and the tax on gains.

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

class QLabel;
class QHBoxLayout;

namespace vantory {

class ChoiceChip;
class PcButton;
class PcPanel;
class PcTextField;
class PortfolioDetailViewModel;
class Segmented;
class TextLine;

// One pool's editor: its current setting, and a fixed amount and a percent to add or remove.
class PoolEditor : public QWidget {
  Q_OBJECT

 public:
  PoolEditor(PortfolioDetailViewModel* model, std::string pool, QWidget* parent = nullptr);
  void refresh();

  [[nodiscard]] QString summary() const;
  [[nodiscard]] PcTextField* fixedField() const { return fixed_; }
  [[nodiscard]] PcTextField* percentField() const { return percent_; }
  [[nodiscard]] PcButton* addButton(bool percent) const { return percent ? addPercent_ : addFixed_; }
  [[nodiscard]] PcButton* removeButton(bool percent) const { return percent ? removePercent_ : removeFixed_; }

 private:
  void adjust(bool percent, bool add);

  PortfolioDetailViewModel* model_;
  std::string pool_;
  TextLine* title_;
  TextLine* summary_;
  PcTextField* fixed_;
  PcTextField* percent_;
  PcButton* addFixed_;
  PcButton* removeFixed_;
  PcButton* addPercent_;
  PcButton* removePercent_;
};

class FeesTab : public QWidget {
  Q_OBJECT

 public:
  FeesTab(PortfolioDetailViewModel* model, QWidget* parent = nullptr);

  [[nodiscard]] Segmented* modeSwitch() const { return mode_; }
  [[nodiscard]] std::vector<ChoiceChip*> holdingChips() const { return chips_; }
  [[nodiscard]] bool showsPools() const;
  [[nodiscard]] QString poolTitle() const;
  [[nodiscard]] PoolEditor* poolEditor(bool after) const { return after ? after_ : before_; }
  [[nodiscard]] PcTextField* taxField() const { return taxField_; }
  [[nodiscard]] PcButton* taxSave() const { return taxSave_; }
  // The error under the tax field; empty when none is shown.
  [[nodiscard]] QString taxError() const;
  [[nodiscard]] QString taxLine() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  void refresh();
  void rebuildChips();
  void saveTax();

  PortfolioDetailViewModel* model_;
  QLabel* explanation_;
  TextLine* deductionsHeading_;
  Segmented* mode_;
  QLabel* empty_;
  PcPanel* pools_;
  QHBoxLayout* chipRow_;
  std::vector<ChoiceChip*> chips_;
  TextLine* poolTitle_;
  PoolEditor* before_;
  PoolEditor* after_;
  TextLine* taxesHeading_;
  QLabel* taxText_;
  TextLine* taxCaption_;
  PcTextField* taxField_;
  PcButton* taxSave_;
  TextLine* taxError_;
  TextLine* taxLine_;
  double shownTax_ = 0;
};

}  // namespace vantory
