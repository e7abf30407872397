#pragma once

// The kit's text styles: font, colour and line height for running text, titles, figures, key
// labels and hints.

#include <QColor>
#include <QFont>
#include <optional>

namespace vantory {

// A text style: font, colour and line height as a multiple of the size.
struct TextStyle {
  QFont font;
  QColor color;
  double lineHeight = 1.25;
};

namespace PcText {
TextStyle body(double size, std::optional<QColor> color = std::nullopt, int weight = QFont::Normal);
TextStyle title(const QColor& color, double size);
// Figures: the mono face, line height 1.25.
TextStyle mono(const QColor& color, double size, int weight = QFont::Normal);
TextStyle keyLabel(const QColor& color, double size = 10.5, double spacing = 0.03);
TextStyle hint(const QColor& color);
}  // namespace PcText

}  // namespace vantory
