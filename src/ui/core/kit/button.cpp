#include "ui/core/kit/button.h"

#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/theme.h"

namespace vantory {

PcButton::PcButton(const QString& text, Look look, QWidget* parent) : QPushButton(text, parent), look_(look) {
  setCursor(Qt::PointingHandCursor);
  connect(&Theme::instance(), &Theme::changed, this, &PcButton::restyle);
  restyle();
}

void PcButton::setLook(Look look) {
  look_ = look;
  restyle();
}

void PcButton::setCompact(bool compact) {
  compact_ = compact;
  restyle();
}

void PcButton::restyle() {
  const VantoryColors& c = vantoryColors();
  const int height = compact_ ? kCompactHeight : kHeight;
  const int radius = compact_ ? 8 : 10;
  const QString font = Fonts::bodyCss(compact_ ? 13 : 14.5, 600);
  QColor faint = c.faint;
  QString css;
  switch (look_) {
    case Look::filled: {
      const QColor fill = pcCreateColour(c);
      QColor faded = fill;
      faded.setAlphaF(0.45);
      css = QStringLiteral(
                "QPushButton { background: %1; color: %2; border: none; border-radius: %3px; "
                "min-height: %4px; padding: 0 16px; %5 }"
                "QPushButton:disabled { background: %6; }")
                .arg(cssColor(fill), cssColor(c.dark ? c.onAccent : QColor(Qt::white)))
                .arg(radius)
                .arg(height)
                .arg(font, cssColor(faded));
      break;
    }
    case Look::outlined:
      css =
          QStringLiteral(
              "QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: %3px; "
              "min-height: %4px; padding: 0 14px; %5 }"
              "QPushButton:hover { background: %6; }"
              "QPushButton:disabled { color: %7; }")
              .arg(cssColor(c.text), cssColor(c.dark ? c.border : c.strongBorder))
              .arg(radius)
              .arg(height - 2)
              .arg(font, cssColor(c.accentSoft), cssColor(faint));
      break;
    case Look::plain:
      css = QStringLiteral(
                "QPushButton { background: transparent; color: %1; border: none; border-radius: %2px; "
                "min-height: %3px; padding: 0 14px; %4 }"
                "QPushButton:hover { background: %5; }"
                "QPushButton:disabled { color: %6; }")
                .arg(cssColor(pcCreateColour(c)))
                .arg(radius)
                .arg(height)
                .arg(font, cssColor(c.accentSoft), cssColor(faint));
      break;
    case Look::danger:
      css = QStringLiteral(
                "QPushButton { background: %1; color: white; border: none; border-radius: %2px; "
                "min-height: %3px; padding: 0 16px; %4 }")
                .arg(cssColor(c.loss))
                .arg(radius)
                .arg(height)
                .arg(font);
      break;
  }
  setStyleSheet(css);
}

}  // namespace vantory
