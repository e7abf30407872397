/*
 * Registers the bundled typefaces from Qt resources and builds the QFonts the views draw with.
 * Every font passes through make(), which sets antialiasing, no hinting, the weight and a pixel
 * size converted to points. title() and mono() add letter spacing or fixed pitch on top of that.
 * prepareWhile() measures a list of faces so their files are read before the first frame needs
 * them.
 */
#include "ui/core/fonts.h"

#include <QDebug>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>
#include <utility>

#include "data/logging.h"

namespace vantory::Fonts {

bool load() {
  // -1 until the first call, then 1 or 0. Later calls return the first outcome, so a failed load
  // is not retried.
  static int result = -1;
  if (result >= 0) return result == 1;
  const QStringList files{
      QStringLiteral("Inter_400Regular.ttf"),       QStringLiteral("Inter_500Medium.ttf"),
      QStringLiteral("Inter_600SemiBold.ttf"),      QStringLiteral("Inter_700Bold.ttf"),
      QStringLiteral("SpaceGrotesk_500Medium.ttf"), QStringLiteral("SpaceGrotesk_600SemiBold.ttf"),
      QStringLiteral("SpaceGrotesk_700Bold.ttf"),   QStringLiteral("IBMPlexMono_400Regular.ttf"),
      QStringLiteral("IBMPlexMono_500Medium.ttf"),  QStringLiteral("IBMPlexMono_600SemiBold.ttf"),
  };
  bool ok = true;
  for (const QString& file : files) {
    // addApplicationFont returns -1 on failure. Every file is still tried after a failure, and
    // each failure is logged.
    if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + file) < 0) {
      qCDebug(lcUi).noquote() << QStringLiteral("Font not loaded: ") + file;
      ok = false;
    }
  }
  result = ok ? 1 : 0;
  return ok;
}

QString bodyCss(double px, int weight) {
  return QStringLiteral("font-family: \"%1\"; font-size: %2px; font-weight: %3;")
      .arg(QString::fromLatin1(kBody))
      .arg(px)
      .arg(weight);
}

void setPixelSizeF(QFont& font, double px) {
  // Points are px × 72 / 96: 16 px gives 12 pt.
  font.setPointSizeF(px * 72.0 / 96.0);
}

namespace {
QFont make(const char* family, double px, int weight) {
  QFont font(QString::fromLatin1(family));
  font.setStyleStrategy(QFont::PreferAntialias);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setWeight(static_cast<QFont::Weight>(weight));
  setPixelSizeF(font, px);
  return font;
}
}  // namespace

QFont body(double px, int weight) {
  return make(kBody, px, weight);
}

QFont title(double px, double spacingPerSize) {
  QFont font = make(kTitle, px, QFont::DemiBold);
  // The spacing is absolute, so it is scaled by size: 20 px at the default −0.01 gives −0.2 px.
  font.setLetterSpacing(QFont::AbsoluteSpacing, spacingPerSize * px);
  return font;
}

QFont mono(double px, int weight) {
  QFont font = make(kMono, px, weight);
  font.setFixedPitch(true);
  return font;
}

void prepareWhile(const std::function<bool()>& worthIt) {
  const std::pair<const char*, int> faces[] = {
      {kBody, QFont::Normal}, {kBody, QFont::Medium},    {kBody, QFont::DemiBold}, {kMono, QFont::Normal},
      {kMono, QFont::Medium}, {kTitle, QFont::DemiBold}, {kMono, QFont::DemiBold}, {kBody, QFont::Bold},
  };
  for (const auto& [family, weight] : faces) {
    // worthIt is asked before each face, so a false answer stops before the next file is read.
    // Faces already measured stay ready.
    if (!worthIt()) return;
    // Measuring makes the face's engine, which reads the font file.
    (void)QFontMetricsF(make(family, 13, weight)).horizontalAdvance(QStringLiteral("0Aa"));
  }
}

}  // namespace vantory::Fonts
