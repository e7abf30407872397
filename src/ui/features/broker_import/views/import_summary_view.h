#pragma once

// What an import did: trades added and already there, rows skipped by their type, instruments left
// unresolved with the lines that wait on them, lines that could not be read, and the portfolios
// made for the import.

#include <QPointer>
#include <QWidget>

#include "ui/features/broker_import/view_models/broker_import_view_model.h"

class QVBoxLayout;

namespace vantory {

class TextBlock;
class TextLine;

class ImportSummaryView : public QWidget {
  Q_OBJECT

 public:
  explicit ImportSummaryView(BrokerImportViewModel* model, QWidget* parent = nullptr);
  void refresh();

  [[nodiscard]] TextLine* headline() const { return headline_; }
  // The text of a section ("summarySkipped", "summaryUnresolved", "summaryProblems",
  // "summaryPortfolios"); empty when the section is not shown.
  [[nodiscard]] QString sectionText(const QString& name) const;

 private:
  void addSection(const QString& name, const QString& title, const QStringList& lines);

  QPointer<BrokerImportViewModel> model_;
  TextLine* headline_;
  TextBlock* note_;
  QVBoxLayout* sections_;
};

}  // namespace vantory
