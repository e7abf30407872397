/*
 * Styles each PcButton only through a Qt style sheet that restyle() rebuilds from the current
 * theme colours, the look and the size's metrics. The constructor connects restyle() to
 * Theme::changed so the sheet follows theme switches. setLook() and setSize() rebuild the sheet at
 * once.
 */
#include "ui/core/kit/button.h"

#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/theme.h"

namespace vantory {

namespace {

struct Metrics {
  int height;
  int radius;
  qreal fontSize;
  int padding;  // 0: the look's own
};

Metrics metricsOf(PcButton::Size size) {
  switch (size) {
    case PcButton::Size::small:
      // Only the large size sets its own padding; the others keep the padding the look asks for.
      return {PcButton::kSmallHeight, 8, 12.5, 0};
    case PcButton::Size::compact:
      return {PcButton::kCompactHeight, 8, 13, 0};
    case PcButton::Size::question:
      return {PcButton::kCompactHeight, 10, 14, 0};
    case PcButton::Size::regular:
      return {PcButton::kHeight, 10, 14.5, 0};
    case PcButton::Size::large:
      return {PcButton::kLargeHeight, 12, 15, 18};
  }
  // A value outside the enum is styled like compact.
  return {PcButton::kCompactHeight, 8, 13, 0};
}

}  // namespace

PcButton::PcButton(const QString& text, Look look, QWidget* parent) : QPushButton(text, parent), look_(look) {
  setCursor(Qt::PointingHandCursor);
  // With `this` as the connection's context, the connection ends when the button is destroyed.
  connect(&Theme::instance(), &Theme::changed, this, &PcButton::restyle);
  restyle();
}

void PcButton::setLook(Look look) {
  look_ = look;
  restyle();
}

void PcButton::setSize(Size size) {
  size_ = size;
  restyle();
}

void PcButton::restyle() {
  const VantoryColors& c = vantoryColors();
  const Metrics m = metricsOf(size_);
  const QString font = Fonts::bodyCss(m.fontSize, 600);
  // For the large size, a filled button gets 18 instead of 16 and an outlined one 18 instead of
  // 14.
  const auto padding = [&m](int own) { return m.padding > 0 ? m.padding : own; };
  // Filled looks have no border; outlined ones take theirs from the height.
  const auto box = [&](const QString& border, int own) {
    // Style-sheet borders sit outside min-height, so bordered looks take 2 off. A regular outlined
    // button is 42 plus the 1-pixel top and bottom borders, which makes 44.
    return QStringLiteral("border: %1; border-radius: %2px; min-height: %3px; padding: 0 %4px; %5")
        .arg(border)
        .arg(m.radius)
        .arg(border == QLatin1String("none") ? m.height : m.height - 2)
        .arg(padding(own))
        .arg(font);
  };
  QString css;
  switch (look_) {
    case Look::filled: {
      // The disabled fill is the same colour at 45% opacity.
      const QColor fill = pcCreateColour(c);
      QColor faded = fill;
      faded.setAlphaF(0.45);
      css = QStringLiteral(
                "QPushButton { background: %1; color: %2; %3 }"
                "QPushButton:disabled { background: %4; }")
                .arg(cssColor(fill), cssColor(c.dark ? c.onAccent : QColor(Qt::white)),
                     box(QStringLiteral("none"), 16), cssColor(faded));
      break;
    }
    case Look::outlined:
      css = QStringLiteral(
                "QPushButton { background: transparent; color: %1; %2 }"
                "QPushButton:hover { background: %3; }"
                "QPushButton:disabled { color: %4; }")
                .arg(cssColor(c.text),
                     box(QStringLiteral("1px solid ") + cssColor(c.dark ? c.border : c.strongBorder), 14),
                     cssColor(c.accentSoft), cssColor(c.faint));
      break;
    case Look::plain:
      css = QStringLiteral(
                "QPushButton { background: transparent; color: %1; %2 }"
                "QPushButton:hover { background: %3; }"
                "QPushButton:disabled { color: %4; }")
                .arg(cssColor(pcCreateColour(c)), box(QStringLiteral("none"), 14), cssColor(c.accentSoft),
                     cssColor(c.faint));
      break;
    case Look::danger:
      css = QStringLiteral("QPushButton { background: %1; color: white; %2 }")
                .arg(cssColor(c.loss), box(QStringLiteral("none"), 16));
      break;
    case Look::dangerOutlined:
      css = QStringLiteral(
                "QPushButton { background: transparent; color: %1; %2 }"
                "QPushButton:hover { background: %3; }"
                "QPushButton:disabled { color: %4; }")
                .arg(cssColor(c.loss), box(QStringLiteral("1px solid ") + cssColor(c.loss), 14),
                     cssColor(c.lossSoft), cssColor(c.faint));
      break;
  }
  // setStyleSheet replaces the whole previous sheet, so nothing from the last look or size
  // remains.
  setStyleSheet(css);
}

}  // namespace vantory
