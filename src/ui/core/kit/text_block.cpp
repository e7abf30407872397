/*
 * A word-wrapped plain-text label whose colour is a ColorRef. The colour is resolved again on
 * every Theme::changed signal and on setColor, and it is written into the style sheet over a
 * transparent background.
 */
#include "ui/core/kit/text_block.h"

#include "ui/core/theme.h"

namespace vantory {

TextBlock::TextBlock(const QString& text, const QFont& font, ColorRef color, QWidget* parent)
    : QLabel(text, parent), color_(color) {
  setFont(font);
  setWordWrap(true);
  setTextFormat(Qt::PlainText);
  connect(&Theme::instance(), &Theme::changed, this, &TextBlock::restyle);
  restyle();
}

void TextBlock::setColor(ColorRef color) {
  color_ = color;
  restyle();
}

void TextBlock::restyle() {
  setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(color_.resolve())));
}

}  // namespace vantory
