/*
 * Builds the columns step from the view model and sends each user choice back to it. refresh reads
 * the model into the intro text, the mapping table and the preview table, and each role chooser
 * writes its column's role with setRole. The mapping table and its choosers are rebuilt only when
 * the model's header differs from shownHeader_. A refresh after a choice therefore keeps the same
 * choosers and only sets their current entries. The preview, by contrast, is cleared and filled
 * again on every refresh.
 */
#include "ui/features/broker_import/views/column_mapping_view.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QSignalBlocker>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/data_table.h"
#include "ui/core/kit/text_block.h"
#include "ui/core/kit/text_line.h"
#include "ui/features/broker_import/view_models/broker_import_view_model.h"

namespace vantory {
namespace {

using broker::Column;
using Kind = broker::PreviewRow::Kind;

// The chooser's entries: "Not read" first, then every role; the role's number is the item's data.
constexpr int kNotRead = -1;

// An empty 15-point title line with a 1.25 line height; refresh gives it its text.
TextLine* sectionTitle(QWidget* parent) {
  auto* title = new TextLine({}, Fonts::title(15), &VantoryColors::text, parent);
  title->setLineHeight(1.25);
  return title;
}

}  // namespace

// Lays out, top to bottom: the intro with the edit button on its right, the mapping title and
// table, the missing-roles line, then the preview title and table. A final stretch keeps all of
// them at the top. Every text is left empty here for refresh to fill.
ColumnMappingView::ColumnMappingView(BrokerImportViewModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("columnMappingView"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  auto* introRow = new QHBoxLayout();
  introRow->setSpacing(12);
  intro_ = new TextBlock({}, Fonts::body(13.5), &VantoryColors::text, this);
  intro_->setObjectName(QStringLiteral("columnsIntro"));
  introRow->addWidget(intro_, 1);
  edit_ = new PcButton({}, PcButton::Look::outlined, this);
  edit_->setObjectName(QStringLiteral("editColumns"));
  // model_ is a QPointer, so once the view model is destroyed the button does nothing.
  connect(edit_, &QPushButton::clicked, this, [this] {
    if (model_ != nullptr) model_->editColumns();
  });
  introRow->addWidget(edit_, 0, Qt::AlignTop);
  column->addLayout(introRow);

  mappingTitle_ = sectionTitle(this);
  column->addSpacing(4);
  column->addWidget(mappingTitle_);
  mapping_ = new DataTable(this);
  mapping_->setObjectName(QStringLiteral("mappingTable"));
  // The choosers take the keyboard; the table itself does not.
  mapping_->verticalHeader()->setDefaultSectionSize(42);
  column->addWidget(mapping_);
  // Loss-coloured; refresh hides it whenever the model's missing text is empty.
  missing_ = new TextBlock({}, Fonts::body(12.5, QFont::Medium), &VantoryColors::loss, this);
  missing_->setObjectName(QStringLiteral("columnsMissing"));
  column->addWidget(missing_);

  previewTitle_ = sectionTitle(this);
  column->addSpacing(4);
  column->addWidget(previewTitle_);
  preview_ = new DataTable(this);
  preview_->setObjectName(QStringLiteral("previewTable"));
  column->addWidget(preview_);
  column->addStretch(1);
}

// A negative or out-of-range column gives nullptr. Before the first rebuild choosers_ is empty, so
// every column does.
QComboBox* ColumnMappingView::chooser(int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= choosers_.size()) return nullptr;
  return choosers_[static_cast<std::size_t>(column)];
}

void ColumnMappingView::refresh() {
  if (model_ == nullptr) return;
  // Intro cases in order of precedence: a recognised preset, then a remembered mapping, then a
  // preset name that was not recognised, and last no preset at all. Only an empty preset name
  // reaches the last case.
  if (model_->recognised()) {
    intro_->setText(tr("This is an export from %1: its columns are known. Check the first rows below.")
                        .arg(model_->presetName()));
  } else if (model_->rememberedMapUsed()) {
    intro_->setText(tr("You have imported a file with these columns before; your choices are filled in."));
  } else if (!model_->presetName().isEmpty()) {
    intro_->setText(tr("This looks like an export from %1, but some of its columns are not the ones we know. "
                       "Say what each column holds.")
                        .arg(model_->presetName()));
  } else {
    intro_->setText(
        tr("Say what each column of the file holds. Columns you leave as “Not read” are ignored."));
  }
  edit_->setText(tr("Change columns"));
  // The button only offers to show the mapping; once the mapping is shown the button is hidden.
  edit_->setVisible(!model_->mappingShown());
  mappingTitle_->setText(tr("Columns of the file"));
  previewTitle_->setText(tr("The first rows as they will be read"));

  const bool mappingShown = model_->mappingShown();
  mappingTitle_->setVisible(mappingShown);
  mapping_->setVisible(mappingShown);
  // A user's choice leaves the header unchanged, so it keeps the existing choosers and the
  // keyboard focus on them. Only a file whose column names differ makes the table anew.
  if (model_->header() != shownHeader_) rebuildMapping();
  for (int i = 0; i < static_cast<int>(choosers_.size()); ++i) {
    QComboBox* box = choosers_[static_cast<std::size_t>(i)];
    // Silences currentIndexChanged while the model's role is shown. The write-back listens to
    // activated, which only user actions emit.
    const QSignalBlocker quiet(box);
    const auto role = model_->role(i);
    // A column without a role maps to kNotRead, the first entry's data, so it shows “Not read”. A
    // role missing from the box makes findData return -1, and the box then shows no entry.
    box->setCurrentIndex(box->findData(role ? static_cast<int>(*role) : kNotRead));
  }
  const QString missing = model_->missingText();
  missing_->setText(missing);
  missing_->setVisible(!missing.isEmpty());
  fillPreview();
}

// Records the header first, so the next refresh compares against it, then fills one row per header
// column. Each row gets the column's name, a sample value in the muted colour, and a chooser
// holding “Not read” followed by every role from roles(), with the role's integer as item data.
void ColumnMappingView::rebuildMapping() {
  shownHeader_ = model_->header();
  choosers_.clear();
  mapping_->clear();
  mapping_->setTitles({tr("Column in the file"), tr("Values"), tr("Holds")});
  mapping_->setRowCount(static_cast<int>(shownHeader_.size()));
  // The name column fits its text and the values column takes the rest. The chooser column stays
  // fixed at 230, so every chooser has the same width.
  mapping_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  mapping_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  mapping_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
  mapping_->horizontalHeader()->setStretchLastSection(false);
  mapping_->setColumnWidth(2, 230);
  QWidget* previous = nullptr;
  for (int i = 0; i < static_cast<int>(shownHeader_.size()); ++i) {
    mapping_->setText(i, 0, shownHeader_.at(i));
    mapping_->setText(i, 1, model_->sample(i));
    if (QTableWidgetItem* values = mapping_->item(i, 1)) values->setForeground(vantoryColors().muted);
    auto* box = new QComboBox();
    box->setObjectName(QStringLiteral("roleChooser:%1").arg(i));
    box->setAccessibleName(tr("What the column “%1” holds").arg(shownHeader_.at(i)));
    box->addItem(tr("Not read"), kNotRead);
    for (Column role : BrokerImportViewModel::roles()) {
      box->addItem(BrokerImportViewModel::roleLabel(role), static_cast<int>(role));
    }
    // Captures the column index i, so each chooser writes to the column it was made for. The item
    // data -1 becomes no role (nullopt); any other value is cast back to Column.
    connect(box, &QComboBox::activated, this, [this, i, box](int index) {
      if (model_ == nullptr) return;
      const int data = box->itemData(index).toInt();
      model_->setRole(i, data == kNotRead ? std::nullopt : std::optional<Column>(static_cast<Column>(data)));
    });
    // Inside the table's cell, with a little room around it.
    auto* cell = new QWidget();
    // The margins keep the chooser off the cell's edges.
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(4, 3, 6, 3);
    layout->addWidget(box);
    mapping_->setCellWidget(i, 2, cell);
    // Tab goes from chooser to chooser, top to bottom.
    if (previous != nullptr) QWidget::setTabOrder(previous, box);
    previous = box;
    choosers_.push_back(box);
  }
  mapping_->fitRows();
}

// Rebuilt in full on every refresh. Spans are cleared as well, because a row that spanned on the
// last fill may hold a trade now.
void ColumnMappingView::fillPreview() {
  const std::vector<BrokerPreviewLine> lines = model_->preview();
  preview_->clear();
  preview_->clearSpans();
  preview_->setTitles({tr("Line"), tr("Date"), tr("Side"), tr("Shares"), tr("Price"), tr("Fee"),
                       tr("Currency"), tr("Instrument")});
  preview_->setRowCount(static_cast<int>(lines.size()));
  const VantoryColors& c = vantoryColors();
  for (int r = 0; r < static_cast<int>(lines.size()); ++r) {
    const BrokerPreviewLine& line = lines[static_cast<std::size_t>(r)];
    preview_->setText(r, 0, QString::number(line.line), true);
    // A trade fills all eight columns and skips the span below.
    if (line.kind == Kind::trade) {
      preview_->setText(r, 1, line.date);
      preview_->setText(r, 2, line.side);
      preview_->setText(r, 3, line.shares, true);
      preview_->setText(r, 4, line.price, true);
      preview_->setText(r, 5, line.fee, true);
      preview_->setText(r, 6, line.currency);
      preview_->setText(r, 7, line.instrument);
      continue;
    }
    // A skipped row or one that cannot be read: its reason across the row.
    preview_->setText(r, 1, line.note);
    // Unreadable rows use the loss colour and skipped ones the muted colour. The span from column
    // 1 across 7 columns puts the note over Date through Instrument.
    preview_->item(r, 1)->setForeground(line.kind == Kind::problem ? c.loss : c.muted);
    preview_->setSpan(r, 1, 1, 7);
  }
  preview_->fitRows();
}

}  // namespace vantory
