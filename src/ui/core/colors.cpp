/*
 * Builds the two theme colour sets and turns colours into style-sheet text and change colours.
 * Each theme factory sets every role from fixed ARGB values, with alpha in the top byte, and gives
 * both themes the same 14 px IBM Plex Mono base for figures. forBrightness in the header picks one
 * of the two.
 */
#include "ui/core/colors.h"

#include "ui/core/fonts.h"

namespace vantory {

VantoryColors VantoryColors::darkTheme() {
  VantoryColors c;
  c.dark = true;
  c.background = QColor::fromRgba(0xFF0F1319);
  c.surface = QColor::fromRgba(0xFF171C24);
  c.inputFill = QColor::fromRgba(0xFF1B212A);
  c.raised = QColor::fromRgba(0xFF212833);
  c.border = QColor::fromRgba(0xFF262E38);
  c.text = QColor::fromRgba(0xFFE7EBEF);
  c.muted = QColor::fromRgba(0xFF8992A3);
  c.faint = QColor::fromRgba(0xFF5E6778);
  c.accent = QColor::fromRgba(0xFFD9A544);
  c.onAccent = QColor::fromRgba(0xFF1B1300);
  // Every soft role keeps its base colour's RGB with a low alpha byte, so it tints whatever lies
  // beneath it.
  c.accentSoft = QColor::fromRgba(0x24D9A544);
  c.gain = QColor::fromRgba(0xFF34D399);
  c.gainSoft = QColor::fromRgba(0x1F34D399);
  c.loss = QColor::fromRgba(0xFFF0645A);
  c.lossSoft = QColor::fromRgba(0x1FF0645A);
  c.strongBorder = QColor::fromRgba(0xFF3A4352);
  c.mutedSoft = QColor::fromRgba(0x248992A3);
  c.monoStyle = Fonts::mono(14);
  return c;
}

VantoryColors VantoryColors::lightTheme() {
  VantoryColors c;
  c.dark = false;
  c.background = QColor::fromRgba(0xFFEFE9DD);
  c.surface = QColor::fromRgba(0xFFFBF8F2);
  c.inputFill = QColor::fromRgba(0xFFF1EBDD);
  c.raised = QColor::fromRgba(0xFFE8E0CF);
  c.border = QColor::fromRgba(0xFFDDD3BE);
  c.text = QColor::fromRgba(0xFF2B2620);
  c.muted = QColor::fromRgba(0xFF7A7362);
  c.faint = QColor::fromRgba(0xFFA0977F);
  c.accent = QColor::fromRgba(0xFFA8752E);
  c.onAccent = QColor::fromRgba(0xFFFFFFFF);
  c.accentSoft = QColor::fromRgba(0x24A8752E);
  c.gain = QColor::fromRgba(0xFF12805F);
  c.gainSoft = QColor::fromRgba(0x1A12805F);
  c.loss = QColor::fromRgba(0xFFB8433A);
  c.lossSoft = QColor::fromRgba(0x1AB8433A);
  c.strongBorder = QColor::fromRgba(0xFFC9BFA9);
  c.mutedSoft = QColor::fromRgba(0x297A7362);
  c.monoStyle = Fonts::mono(14);
  return c;
}

QString cssColor(const QColor& color) {
  // Only full opacity uses the hex form. Any other alpha is written as its 0–255 integer:
  // QColor(10,20,30,128) gives rgba(10,20,30,128).
  if (color.alpha() == 255) return color.name(QColor::HexRgb);
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(color.alpha());
}

// NaN fails both comparisons and so gets muted, like zero.
QColor changeColor(const VantoryColors& colors, double value) {
  if (value > 0) return colors.gain;
  if (value < 0) return colors.loss;
  return colors.muted;
}

}  // namespace vantory
