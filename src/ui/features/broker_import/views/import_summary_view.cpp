/*
 * Shows the result of an import as the view model holds it: a headline, a note chosen by what was
 * added, and up to four panels of lines. refresh throws away the panels of the previous call and
 * builds them again from the model's summary and line lists. sectionText reads a panel's text back
 * through the object name addSection gave its body.
 */
#include "ui/features/broker_import/views/import_summary_view.h"

#include <QBoxLayout>
#include <QLayoutItem>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/kit/panel.h"
#include "ui/core/kit/text_block.h"
#include "ui/core/kit/text_line.h"
#include "ui/features/broker_import/view_models/broker_import_view_model.h"

namespace vantory {
namespace {
// Lines of one section shown; the rest are counted.
constexpr int kLinesShown = 100;
}  // namespace

ImportSummaryView::ImportSummaryView(BrokerImportViewModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("importSummaryView"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  headline_ = new TextLine({}, Fonts::title(22), &VantoryColors::text, this);
  headline_->setObjectName(QStringLiteral("summaryHeadline"));
  headline_->setLineHeight(1.3);
  column->addWidget(headline_);
  note_ = new TextBlock({}, Fonts::body(13.5), &VantoryColors::muted, this);
  note_->setObjectName(QStringLiteral("summaryNote"));
  column->addWidget(note_);
  sections_ = new QVBoxLayout();
  sections_->setSpacing(12);
  column->addLayout(sections_);
  column->addStretch(1);
}

// An empty list makes no panel, so sectionText then returns an empty string. At most kLinesShown
// lines are listed: 130 lines show the first 100 and then “… and 30 more”, in the plural form tr
// picks for %n.
void ImportSummaryView::addSection(const QString& name, const QString& title, const QStringList& lines) {
  if (lines.isEmpty()) return;
  auto* panel = new PcPanel(title, 15, 8);
  panel->setObjectName(name);
  panel->setPadding(16);
  QStringList shown = lines.mid(0, kLinesShown);
  if (lines.size() > kLinesShown) {
    shown << tr("… and %n more", nullptr, static_cast<int>(lines.size()) - kLinesShown);
  }
  auto* body = new TextBlock(shown.join(QLatin1Char('\n')), Fonts::body(13), &VantoryColors::text);
  body->setObjectName(name + QStringLiteral("Text"));
  body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  panel->setBody(body);
  sections_->addWidget(panel);
}

// Looks for the body by the name addSection gave it: the section name followed by “Text”.
QString ImportSummaryView::sectionText(const QString& name) const {
  auto* text = findChild<TextBlock*>(name + QStringLiteral("Text"));
  return text != nullptr ? text->text() : QString();
}

void ImportSummaryView::refresh() {
  if (model_ == nullptr) return;
  // Empties the sections layout. Each panel is hidden now and deleted on return to the event loop;
  // each layout item is deleted at once.
  while (QLayoutItem* item = sections_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // Renamed at once: a panel on its way out must not answer for the new ones.
  for (auto* old : findChildren<TextBlock*>()) {
    // Only names starting with “summary” are cleared. note_ is excluded by pointer, because its
    // own name, “summaryNote”, starts that way too.
    if (old != note_ && old->objectName().startsWith(QStringLiteral("summary"))) old->setObjectName({});
  }
  const broker::ImportSummary& summary = model_->summary();
  headline_->setText(model_->summaryHeadline());
  // Nothing added but some trades already present means the same file was imported again. This
  // case is tested before refusals, so such a repeat gets this note even when rows were refused.
  if (summary.added == 0 && summary.alreadyHere > 0) {
    note_->setText(tr("Every trade of the file was already in your log: nothing new was added."));
  } else if (summary.refusedAny()) {
    note_->setText(
        tr("Some rows were not imported; they are listed below. Fix them in the file, or pick "
           "their instruments, and import the file again: what is already here is not added twice."));
  } else {
    note_->setText(tr("Every buy and sell of the file is in your log."));
  }
  QStringList created;
  // Copied into a QStringList for addSection. The list is empty when no portfolio was made, and
  // then that panel is not shown.
  for (const QString& name : summary.createdPortfolios) created << name;
  addSection(QStringLiteral("summarySkipped"), tr("Skipped (not buys or sells)"), model_->skippedLines());
  addSection(QStringLiteral("summaryUnresolved"), tr("Unresolved instruments, not imported"),
             model_->unresolvedLines());
  addSection(QStringLiteral("summaryProblems"), tr("Lines that could not be read"), model_->problemLines());
  addSection(QStringLiteral("summaryPortfolios"), tr("New portfolios"), created);
}

}  // namespace vantory
