/*
 * Builds the filled one-line input. InputDecoration holds the hint, padding, radius, optional fill
 * and error flag, and turns them into a QLineEdit style sheet using the current colours.
 * PcTextField keeps one decoration, and each setter changes it and then restyles, so the sheet is
 * rebuilt from the whole decoration every time. A palette change rebuilds it for the new theme. A
 * suffix widens the right padding so the typed text stops before it, and it is painted over the
 * finished line edit.
 */
#include "ui/core/kit/text_field.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"

namespace vantory {

QString InputDecoration::styleSheet() const {
  const VantoryColors& c = vantoryColors();
  // In error, the loss colour replaces the outline colour both at rest and while focused.
  const QString idle = error ? cssColor(c.loss) : cssColor(c.border);
  const QString focus = error ? cssColor(c.loss) : cssColor(c.accent);
  const QString pad = QStringLiteral("%1px %2px %3px %4px")
                          .arg(padding.top())
                          .arg(padding.right())
                          .arg(padding.bottom())
                          .arg(padding.left());
  // The focused border is one pixel wider, so each side's padding shrinks by one (never below 0)
  // and the height limits drop from 34 to 32, which keeps the text in place.
  const QString padFocus = QStringLiteral("%1px %2px %3px %4px")
                               .arg(std::max(0, padding.top() - 1))
                               .arg(std::max(0, padding.right() - 1))
                               .arg(std::max(0, padding.bottom() - 1))
                               .arg(std::max(0, padding.left() - 1));
  return QStringLiteral(
             "QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: %4px; padding: %5; "
             "min-height: 34px; max-height: 34px; selection-background-color: %6; }"
             "QLineEdit:focus { border: 2px solid %7; padding: %8; min-height: 32px; max-height: 32px; }")
      .arg(cssColor(fill.value_or(c.inputFill)), cssColor(c.text), idle, QString::number(radius), pad,
           cssColor(c.accentSoft), focus, padFocus);
}

InputDecoration pcInputDecoration(const QString& hintText, const QMargins& padding, int radius) {
  InputDecoration decoration;
  decoration.hint = hintText;
  decoration.padding = padding;
  decoration.radius = radius;
  return decoration;
}

PcTextField::PcTextField(const QString& hint, bool numeric, bool decimal, QWidget* parent)
    : QLineEdit(parent), decoration_(pcInputDecoration(hint, QMargins(10, 0, 10, 0))) {
  setFixedHeight(kHeight);
  setFont(numeric ? Fonts::mono(13) : Fonts::body(13));
  // On touch keyboards a decimal field asks for digits and separators.
  if (decimal) setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  restyle();
}

void PcTextField::setHint(const QString& hint) {
  decoration_.hint = hint;
  setPlaceholderText(hint);
}

void PcTextField::setFill(std::optional<QColor> fill) {
  decoration_.fill = fill;
  restyle();
}

void PcTextField::setError(bool error) {
  decoration_.error = error;
  restyle();
}

void PcTextField::setSuffix(const QString& suffix) {
  suffix_ = suffix;
  // Example: a suffix 20 px wide gives room 28 and right padding 38; an empty suffix restores the
  // padding to 10.
  const int room = suffix.isEmpty() ? 0 : QFontMetrics(Fonts::body(12)).horizontalAdvance(suffix) + 8;
  decoration_.padding.setRight(10 + room);
  restyle();
  // The style sheet change alone does not draw the new suffix, so a repaint is asked for.
  update();
}

void PcTextField::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (suffix_.isEmpty()) return;
  QPainter painter(this);
  painter.setFont(Fonts::body(12));
  painter.setPen(vantoryColors().muted);
  // The suffix is drawn 10 px in from the right edge, inside the room that setSuffix reserved.
  painter.drawText(rect().adjusted(0, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter, suffix_);
}

void PcTextField::restyle() {
  setPlaceholderText(decoration_.hint);
  setStyleSheet(decoration_.styleSheet());
}

void PcTextField::changeEvent(QEvent* event) {
  // A new theme arrives as a new application palette.
  if (event->type() == QEvent::ApplicationPaletteChange) restyle();
  QLineEdit::changeEvent(event);
}

}  // namespace vantory
