#include "ui/core/kit/data_table.h"

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

#include "ui/core/fonts.h"

namespace vantory {

DataTable::DataTable(QWidget* parent) : QTableWidget(parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::NoSelection);
  setShowGrid(false);
  setWordWrap(false);
  setFocusPolicy(Qt::NoFocus);
  // Tab moves between the controls placed in its cells, not from cell to cell.
  setTabKeyNavigation(false);
  verticalHeader()->setVisible(false);
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setFont(Fonts::body(12, QFont::Medium));
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setFont(Fonts::body(12.5));
}

void DataTable::setTitles(const QStringList& titles) {
  setColumnCount(static_cast<int>(titles.size()));
  setHorizontalHeaderLabels(titles);
}

void DataTable::setText(int row, int column, const QString& text, bool figure) {
  auto* cell = new QTableWidgetItem(text);
  if (figure) {
    cell->setFont(Fonts::mono(12.5));
    cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  } else {
    cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  setItem(row, column, cell);
}

void DataTable::fitRows(int maxRows) {
  const int shown = std::min(rowCount(), maxRows);
  // Before the table is shown its header counts as not visible; what matters is that it is not hidden.
  int height = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height();
  for (int r = 0; r < shown; ++r) height += rowHeight(r);
  // The frame, and a horizontal bar's room when the columns are wider than the table.
  height += 2 * frameWidth() +
            (horizontalScrollBar()->isVisible() ? horizontalScrollBar()->sizeHint().height() : 0);
  setFixedHeight(height);
  setVerticalScrollBarPolicy(rowCount() > maxRows ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

}  // namespace vantory
