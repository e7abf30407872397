#pragma once

// A table of read-only values in the house look: no grid, no row numbers, column titles muted, rows
// 32 high; it can take the height of its rows so that the page around it scrolls instead of it.

#include <QTableWidget>

namespace vantory {

class DataTable : public QTableWidget {
  Q_OBJECT

 public:
  explicit DataTable(QWidget* parent = nullptr);

  // Column titles; the table gets as many columns.
  void setTitles(const QStringList& titles);
  // A cell with `text`, in the mono face when it is a figure (right-aligned).
  void setText(int row, int column, const QString& text, bool figure = false);
  // Fixes the height to show every row (at most `maxRows`; more scroll).
  void fitRows(int maxRows = 1000);

  static constexpr int kRowHeight = 32;
};

}  // namespace vantory
