/*
 * A QTimeEdit that shows 24-hour hours and minutes with no step buttons, at a fixed height in the
 * mono face. Its style sheet is built from the current colours in the constructor and again on
 * each application palette change.
 */
#include "ui/core/kit/time_field.h"

#include <QEvent>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"

namespace vantory {

PcTimeField::PcTimeField(const QTime& time, QWidget* parent) : QTimeEdit(time, parent) {
  setDisplayFormat(QStringLiteral("HH:mm"));
  setButtonSymbols(QAbstractSpinBox::NoButtons);
  setFixedHeight(kHeight);
  setMinimumWidth(84);
  setFont(Fonts::mono(13));
  restyle();
}

void PcTimeField::changeEvent(QEvent* event) {
  // A change of theme changes the application palette.
  if (event->type() == QEvent::ApplicationPaletteChange) restyle();
  QTimeEdit::changeEvent(event);
}

void PcTimeField::restyle() {
  const VantoryColors& c = vantoryColors();
  // The transparent border at rest keeps the 1px width, so focus only changes the colour and the
  // text does not shift.
  setStyleSheet(QStringLiteral("QTimeEdit{background:%1;color:%2;border:1px solid transparent;"
                               "border-radius:7px;padding:0 10px;}"
                               "QTimeEdit:focus{border:1px solid %3;}")
                    .arg(cssColor(c.inputFill), cssColor(c.text), cssColor(c.accent)));
}

}  // namespace vantory
