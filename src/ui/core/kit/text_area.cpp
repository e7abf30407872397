/*
 * Builds a plain-text editor that grows with its content. Every edit runs clip, which cuts the
 * text to the length limit, and then fit, which counts the wrapped visual lines and fixes the
 * widget height between the least and the most line counts. Heights come from heightFor, which
 * uses the font's line spacing plus the padding, so a font change refits the widget. A palette
 * change rebuilds the outline and placeholder colours. sizeHint reports whatever height fit last
 * set, so layouts follow the growth.
 */
#include "ui/core/kit/text_area.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"

namespace vantory {
namespace {

constexpr int kTextAreaPadding = 10;

}  // namespace

PcTextArea::PcTextArea(const QString& hint, int minLines, int maxLines, int maxLength, QWidget* parent)
    : QPlainTextEdit(parent),
      minLines_(minLines),
      maxLines_(std::max(minLines, maxLines)),
      maxLength_(maxLength) {
  setFont(Fonts::body(13));
  setPlaceholderText(hint);
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With no document margin, the style sheet padding is the only inset, which keeps the real text
  // height in step with heightFor.
  document()->setDocumentMargin(0);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    clip();
    fit();
  });
  restyle();
  fit();
}

int PcTextArea::heightFor(int lines) const {
  // Example: line spacing 17 and 3 lines give 51 + 20 + 2 = 73; the last 2 is the one-pixel border
  // at top and bottom.
  return QFontMetrics(font()).lineSpacing() * lines + 2 * kTextAreaPadding + 2;
}

QSize PcTextArea::sizeHint() const {
  return {QPlainTextEdit::sizeHint().width(), height()};
}

QSize PcTextArea::minimumSizeHint() const {
  return {QPlainTextEdit::minimumSizeHint().width(), heightFor(minLines_)};
}

void PcTextArea::clip() {
  // Pasted text beyond the limit is cut; the cursor stays at the end of what was kept.
  const QString all = toPlainText();
  // A maxLength of zero or less means no limit.
  if (maxLength_ <= 0 || all.size() <= maxLength_) return;
  // Without the blocker, setPlainText would emit textChanged and run this handler again while it
  // is still replacing the text.
  const QSignalBlocker blocker(this);
  setPlainText(all.left(maxLength_));
  QTextCursor cursor = textCursor();
  cursor.movePosition(QTextCursor::End);
  setTextCursor(cursor);
}

void PcTextArea::fit() {
  // Visual lines (wrapped ones count), between the least and the most shown.
  int lines = 0;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    // A block whose layout is not built yet counts as one line, and so does an empty block.
    lines += std::max(1, block.layout() != nullptr ? block.layout()->lineCount() : 1);
  }
  setFixedHeight(heightFor(std::clamp(lines, minLines_, maxLines_)));
}

void PcTextArea::restyle() {
  const VantoryColors& c = vantoryColors();
  // Idle is a 1px border plus 9px padding and focused is a 2px border plus 8px padding; both add
  // up to kTextAreaPadding, so the text does not move when focus changes.
  setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                               "border-radius: 7px; padding: %4px; selection-background-color: %5; }"
                               "QPlainTextEdit:focus { border: 2px solid %6; padding: %7px; }")
                    .arg(cssColor(c.inputFill), cssColor(c.text), cssColor(c.border),
                         QString::number(kTextAreaPadding - 1), cssColor(c.accentSoft), cssColor(c.accent),
                         QString::number(kTextAreaPadding - 2)));
  QPalette palette = this->palette();
  palette.setColor(QPalette::PlaceholderText, c.muted);
  setPalette(palette);
}

void PcTextArea::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange) restyle();
  // heightFor depends on the font's line spacing, so the height is recomputed here.
  if (event->type() == QEvent::FontChange) fit();
  QPlainTextEdit::changeEvent(event);
}

}  // namespace vantory
