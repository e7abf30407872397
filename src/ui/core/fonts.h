#pragma once

// The three typefaces, shipped inside the program: Inter for running text, Space Grotesk for
// titles, IBM Plex Mono for every figure, amount and ticker (a monospaced face, so its digits are
// tabular by construction).

#include <QFont>
#include <QString>
#include <functional>

namespace vantory {

namespace Fonts {

inline constexpr const char* kBody = "Inter";
inline constexpr const char* kTitle = "Space Grotesk";
inline constexpr const char* kMono = "IBM Plex Mono";

// Registers the embedded font files with Qt; safe to call more than once. Returns false when a
// file could not be loaded (the text then falls back to a system face).
bool load();

// Sizes are logical pixels, as the design gives them.
QFont body(double px, int weight = QFont::Normal);
// Space Grotesk 600 with letter spacing of `spacing` × size (the display styles use −0.2 px).
QFont title(double px, double spacingPerSize = -0.01);
QFont mono(double px, int weight = QFont::Normal);

// Makes ready the faces the first frame draws with, one after the other for as long as `worthIt`
// answers true: reading a face's file otherwise falls to the first text measured in it.
void prepareWhile(const std::function<bool()>& worthIt);

// The body face at `px` logical pixels and `weight` as style-sheet declarations, for controls
// dressed by a style sheet.
QString bodyCss(double px, int weight);

// A font size in logical pixels for QFont, which counts points (96 logical dpi on the desktop).
void setPixelSizeF(QFont& font, double px);

}  // namespace Fonts

}  // namespace vantory
