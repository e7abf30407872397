#pragma once

// The page that imports trades from a broker's export file, shown as a window: a title, the step
// bar, the current step, and at the foot the way back, the way out and the step's main action.
// Ctrl+Enter runs the main action and Alt+Left goes back; Escape closes the window (its frame).

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include "ui/features/broker_import/view_models/broker_import_view_model.h"

class QPushButton;
class QStackedWidget;
class QComboBox;
class QVBoxLayout;

namespace vantory {

class ColumnMappingView;
class ImportSummaryView;
class InstrumentPickList;
class ProgressLine;
class Segmented;
class StepBar;
class TextBlock;
class TextLine;

struct BrokerImportActions {
  // Closes the page (the router's way back).
  std::function<void()> close;
  // Which file to read; the system's file dialog when not given. Empty: the user cancelled.
  std::function<QString(QWidget* parent)> pickFile;
};

class BrokerImportScreen : public QWidget {
  Q_OBJECT

 public:
  // Takes the view model as its child when it has no parent.
  BrokerImportScreen(BrokerImportViewModel* model, BrokerImportActions actions, QWidget* parent = nullptr);

  [[nodiscard]] BrokerImportViewModel* model() const { return model_; }
  // The parts, for tests.
  [[nodiscard]] StepBar* stepBar() const { return steps_; }
  [[nodiscard]] QPushButton* primaryButton() const { return primary_; }
  [[nodiscard]] QPushButton* backButton() const { return back_; }
  [[nodiscard]] QPushButton* closeButton() const { return close_; }
  [[nodiscard]] QPushButton* anotherButton() const { return another_; }
  [[nodiscard]] ColumnMappingView* columns() const { return columns_; }
  [[nodiscard]] InstrumentPickList* instruments() const { return instruments_; }
  [[nodiscard]] ImportSummaryView* summary() const { return summary_; }
  [[nodiscard]] QComboBox* portfolioChooser() const { return portfolioName_; }
  [[nodiscard]] Segmented* portfolioMode() const { return portfolioMode_; }

  // The step's main action, as the primary button runs it.
  void runPrimary();
  // Asks for a file and reads it.
  void chooseFile();

  static constexpr int kWidth = 860;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QWidget* buildFilePage();
  QWidget* buildPortfolioPage();
  void refresh();
  void refreshFile();
  void refreshPortfolio();
  void showProgress();

  QPointer<BrokerImportViewModel> model_;
  BrokerImportActions actions_;
  TextLine* title_;
  TextLine* fileLine_;
  StepBar* steps_;
  QStackedWidget* pages_;
  // File.
  QWidget* filePage_;
  TextBlock* fileIntro_;
  TextBlock* fileFailure_;
  TextBlock* fileProgressText_;
  ProgressLine* fileProgress_;
  // Columns, instruments, summary.
  ColumnMappingView* columns_;
  InstrumentPickList* instruments_;
  ImportSummaryView* summary_;
  // Portfolio.
  QWidget* portfolioPage_;
  TextBlock* portfolioIntro_;
  Segmented* portfolioMode_;
  TextLine* portfolioCaption_;
  QComboBox* portfolioName_;
  TextBlock* portfolioNote_;
  TextBlock* accountsText_;
  TextBlock* portfolioFailure_;
  ProgressLine* importProgress_;
  // Foot.
  QPushButton* back_;
  QPushButton* close_;
  QPushButton* another_;
  QPushButton* primary_;
};

}  // namespace vantory
