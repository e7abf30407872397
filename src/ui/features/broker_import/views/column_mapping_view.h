#pragma once

// The columns step: which broker's export the file is (or that the user maps it), a table of the
// file's columns with a chooser of what each holds, what is still missing, and the first rows as
// the import will read them, updated with every choice.

#include <QPointer>
#include <QWidget>

#include <vector>
#include "ui/features/broker_import/view_models/broker_import_view_model.h"

class QComboBox;
class QPushButton;

namespace vantory {

class DataTable;
class TextBlock;
class TextLine;

class ColumnMappingView : public QWidget {
  Q_OBJECT

 public:
  explicit ColumnMappingView(BrokerImportViewModel* model, QWidget* parent = nullptr);

  // Reads the view model again; the mapping table is made anew only for a new file.
  void refresh();

  // The parts, for tests.
  [[nodiscard]] QComboBox* chooser(int column) const;
  [[nodiscard]] DataTable* mappingTable() const { return mapping_; }
  [[nodiscard]] DataTable* previewTable() const { return preview_; }
  [[nodiscard]] TextBlock* missingLine() const { return missing_; }

 private:
  void rebuildMapping();
  void fillPreview();

  QPointer<BrokerImportViewModel> model_;
  TextBlock* intro_;
  QPushButton* edit_;
  TextLine* mappingTitle_;
  DataTable* mapping_;
  TextBlock* missing_;
  TextLine* previewTitle_;
  DataTable* preview_;
  std::vector<QComboBox*> choosers_;
  QStringList shownHeader_;  // the header the mapping table was made for
};

}  // namespace vantory
