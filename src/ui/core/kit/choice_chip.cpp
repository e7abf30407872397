/*
 * choiceChipCss() builds a style sheet from the current theme colours. ChoiceChip is a checkable
 * QPushButton that applies that sheet and applies it again on each Theme::changed signal.
 */
#include "ui/core/kit/choice_chip.h"

#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/theme.h"

namespace vantory {

QString choiceChipCss() {
  const VantoryColors& c = vantoryColors();
  QColor selectedOutline = pcCreateColour(c);
  // In the dark theme the selected outline is the create colour at 55% opacity and the fill is
  // accentSoft; in the light theme the outline is at full strength and the fill is gainSoft.
  if (c.dark) selectedOutline.setAlphaF(0.55);
  const QColor selectedFill = c.dark ? c.accentSoft : c.gainSoft;
  return QStringLiteral(
             "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; "
             "min-height: %8px; padding: 0 12px; %4 }"
             "QPushButton:hover { border-color: %6; }"
             "QPushButton:checked { background: %5; border-color: %6; }"
             "QPushButton:disabled { color: %7; }")
      .arg(cssColor(c.surface), cssColor(c.text), cssColor(c.border), Fonts::bodyCss(13, 500),
           cssColor(selectedFill), cssColor(selectedOutline), cssColor(c.faint))
      .arg(ChoiceChip::kHeight);
}

ChoiceChip::ChoiceChip(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  // The fixed height matches the min-height in the sheet.
  setFixedHeight(kHeight);
  // The selection follows the caller's state, not a click alone.
  setAutoExclusive(false);
  connect(&Theme::instance(), &Theme::changed, this, &ChoiceChip::restyle);
  restyle();
}

void ChoiceChip::restyle() {
  const QString css = choiceChipCss();
  // When the sheet is unchanged it is not set again, so the chip is not restyled for nothing.
  if (styleSheet() != css) setStyleSheet(css);
}

}  // namespace vantory
