#pragma once

// The application's own colour set: one per theme, read by every view through vantoryColors().

#include <QColor>
#include <QFont>
#include <QString>
#include <array>
#include <optional>

namespace vantory {

struct VantoryColors {
  bool dark = true;
  QColor background;    // page, scaffold
  QColor surface;       // panels, cards, rail, segment highlight
  QColor inputFill;     // inputs, badges, value boxes, segmented track
  QColor raised;        // empty chart ring, switch track when off, closed-market pill
  QColor border;        // outlines, dividers
  QColor text;          // main text
  QColor muted;         // secondary text, zero change
  QColor faint;         // tertiary text, dot of a closed market
  QColor accent;        // accent, focus outline, pill of a daily-priced listing
  QColor onAccent;      // text on the accent
  QColor accentSoft;    // hover and selection tint
  QColor gain;          // positive change, open market
  QColor gainSoft;      // background of gain marks
  QColor loss;          // negative change, errors, fees and tax
  QColor lossSoft;      // background of loss marks
  QColor strongBorder;  // outline of outlined buttons (light theme)
  QColor mutedSoft;     // background of neutral marks
  QFont monoStyle;      // base style of figures

  static VantoryColors darkTheme();
  static VantoryColors lightTheme();
  static VantoryColors forBrightness(bool dark) { return dark ? darkTheme() : lightTheme(); }
};

// The ring chart's colours, repeating from the eighth value.
inline const std::array<QColor, 7>& chartColors() {
  static const std::array<QColor, 7> colors{QColor::fromRgba(0xFFD9A544), QColor::fromRgba(0xFF6C8EF5),
                                            QColor::fromRgba(0xFF34D399), QColor::fromRgba(0xFFB583E0),
                                            QColor::fromRgba(0xFFF0645A), QColor::fromRgba(0xFF4FC1E9),
                                            QColor::fromRgba(0xFF8992A3)};
  return colors;
}

// The colours of the theme in force; never absent.
const VantoryColors& vantoryColors();

// The colour of "create" actions.
inline QColor pcCreateColour(const VantoryColors& c) {
  return c.dark ? c.accent : c.gain;
}

// Green for gains, red for losses, muted for zero and not-a-number.
QColor changeColor(const VantoryColors& colors, double value);

// A colour as a style-sheet value: "#rrggbb" when opaque, else "rgba(r,g,b,a)" with the alpha
// from 0 to 255, as Qt's style sheets read it.
QString cssColor(const QColor& color);

// A colour that is a role of the colour set, so that it follows a change of theme, or a fixed colour.
class ColorRef {
 public:
  ColorRef(QColor VantoryColors::*role = &VantoryColors::text) : role_(role) {}  // NOLINT: implicit by design
  ColorRef(const QColor& fixed) : fixed_(fixed) {}                               // NOLINT: implicit by design
  [[nodiscard]] QColor resolve() const { return fixed_ ? *fixed_ : vantoryColors().*role_; }

 private:
  QColor VantoryColors::*role_ = &VantoryColors::text;
  std::optional<QColor> fixed_;
};

}  // namespace vantory
