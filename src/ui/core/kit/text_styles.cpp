/*
 * Factory functions that fill a TextStyle with a font from Fonts, a colour and a line-height
 * factor. Only body falls back to the theme's text colour, and it uses factor 0.
 */
#include "ui/core/kit/text_styles.h"

#include "ui/core/colors.h"
#include "ui/core/fonts.h"

namespace vantory::PcText {

TextStyle body(double size, std::optional<QColor> color, int weight) {
  return {Fonts::body(size, weight), color.value_or(vantoryColors().text), 0};
}

TextStyle title(const QColor& color, double size) {
  return {Fonts::title(size, -0.01), color, 1.25};
}

TextStyle mono(const QColor& color, double size, int weight) {
  return {Fonts::mono(size, weight), color, 1.25};
}

TextStyle keyLabel(const QColor& color, double size, double spacing) {
  QFont font = Fonts::body(size);
  // Spacing is a fraction of the size, in pixels: the defaults give 0.03 × 10.5 = 0.315 px added
  // per letter.
  font.setLetterSpacing(QFont::AbsoluteSpacing, spacing * size);
  return {font, color, 1.3};
}

TextStyle hint(const QColor& color) {
  return {Fonts::body(11), color, 1.35};
}

}  // namespace vantory::PcText
