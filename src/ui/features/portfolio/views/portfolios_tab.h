#pragma once

// The live portfolios: choose, create, rename and delete them, and move holdings from the selected
// one to another.

#include <QCoro/QCoroTask>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QRadioButton;
class QVBoxLayout;

namespace vantory {

class PcButton;
class PortfolioDetailViewModel;
class TextLine;

// The sheet that moves holdings: which holdings, to which portfolio.
class MoveSheet : public QWidget {
  Q_OBJECT

 public:
  MoveSheet(PortfolioDetailViewModel* model, QWidget* parent = nullptr);

  [[nodiscard]] const std::vector<QCheckBox*>& holdingBoxes() const { return boxes_; }
  [[nodiscard]] const std::vector<QRadioButton*>& targetButtons() const { return targets_; }
  [[nodiscard]] PcButton* moveButton() const { return move_; }
  [[nodiscard]] QString errorText() const;

 Q_SIGNALS:
  // The move went through; the text tells the user what moved where.
  void moved(const QString& message);

 private:
  void refreshButton();
  QCoro::Task<void> runMove();

  QPointer<PortfolioDetailViewModel> model_;
  std::vector<std::string> tickers_;
  std::vector<std::string> targetIds_;
  std::vector<QCheckBox*> boxes_;
  std::vector<QRadioButton*> targets_;
  PcButton* move_;
  TextLine* error_;
};

class PortfoliosTab : public QWidget {
  Q_OBJECT

 public:
  PortfoliosTab(PortfolioDetailViewModel* model, QWidget* parent = nullptr);

  [[nodiscard]] int rowCount() const;
  [[nodiscard]] QWidget* row(int index) const;
  [[nodiscard]] QString rowText(int index) const;
  [[nodiscard]] bool rowSelected(int index) const;
  [[nodiscard]] QAbstractButton* actionsButton(int index) const;
  // The actions menu of the row, made afresh each time it opens.
  [[nodiscard]] QMenu* menu() const { return menu_; }
  void openActions(int index);
  [[nodiscard]] PcButton* newButton() const { return new_; }
  [[nodiscard]] PcButton* moveButton() const { return move_; }

  // The dialogs the tab opens; each completes when it is answered.
  QCoro::Task<void> createPortfolio();
  QCoro::Task<void> renamePortfolio(std::string id);
  QCoro::Task<void> deletePortfolio(std::string id);
  void openMoveSheet();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();

  QPointer<PortfolioDetailViewModel> model_;
  QVBoxLayout* list_;
  QWidget* listBox_;
  std::vector<QWidget*> rows_;
  std::vector<std::string> ids_;
  QPointer<QMenu> menu_;
  PcButton* new_;
  PcButton* move_;
};

// Asks for a portfolio name: the trimmed name when saved with 1 to 64 characters, none when the
// dialog was cancelled or closed.
QCoro::Task<std::optional<QString>> askPortfolioName(QWidget* context, QString title, QString current);

}  // namespace vantory
