/*
 * Builds line icons by wrapping a per-name SVG path fragment in a 24-unit `<svg>` element that
 * carries the stroke colour, opacity, width and round caps and joins. It then renders that element
 * with QSvgRenderer into a transparent pixmap sized for the device pixel ratio. Each result goes
 * into a function-local static map keyed by name, RGBA colour, size and ratio, so a repeated
 * request returns the stored pixmap without parsing again. icon() asks for the 1x and 2x pixmaps
 * and puts both into one QIcon, so Qt can pick the sharper one for each screen.
 */
#include "ui/core/icons.h"

#include <QPainter>
#include <QSvgRenderer>
#include <map>
#include <tuple>

namespace vantory {
namespace {

// Outlines on a 24-unit grid, stroked with round ends, in the style of the panels' thin rules.
const char* pathsOf(IconName name) {
  // The switch has no default case, so a name that is not listed falls out of it to the empty
  // fragment below.
  switch (name) {
    case IconName::menu:
      return R"(<path d="M4 7h16M4 12h16M4 17h16"/>)";
    case IconName::globe:
      return R"(<circle cx="12" cy="12" r="9"/><path d="M3 12h18"/><path d="M12 3c2.5 2.6 3.8 5.6 3.8 9s-1.3 6.4-3.8 9c-2.5-2.6-3.8-5.6-3.8-9s1.3-6.4 3.8-9z"/>)";
    case IconName::receipt:
      return R"(<path d="M6 3h12v18l-2-1.4-2 1.4-2-1.4-2 1.4-2-1.4-2 1.4z"/><path d="M9 8h6M9 12h6M9 16h3.5"/>)";
    case IconName::bell:
      return R"(<path d="M6 16.5v-5.5a6 6 0 0 1 12 0v5.5l1.5 1.5h-15z"/><path d="M10 20.5a2.2 2.2 0 0 0 4 0"/>)";
    case IconName::person:
      return R"(<circle cx="12" cy="8" r="4"/><path d="M4.5 20.5c0-3.6 3.2-6 7.5-6s7.5 2.4 7.5 6"/>)";
    case IconName::close:
      return R"(<path d="M6.5 6.5l11 11M17.5 6.5l-11 11"/>)";
    case IconName::openInFull:
      return R"(<path d="M14 4h6v6M20 4l-6.5 6.5M10 20H4v-6M4 20l6.5-6.5"/>)";
    case IconName::plus:
      return R"(<path d="M12 5v14M5 12h14"/>)";
    case IconName::search:
      return R"(<circle cx="11" cy="11" r="6.5"/><path d="M16 16l4 4"/>)";
    case IconName::chevronDown:
      return R"(<path d="M6 9.5l6 6 6-6"/>)";
    case IconName::settings:
      return R"(<path d="M4 7h9M17 7h3M4 17h3M11 17h9"/><circle cx="15" cy="7" r="2"/><circle cx="9" cy="17" r="2"/>)";
    case IconName::filter:
      return R"(<path d="M4 5h16l-6.2 7.4v5.6l-3.6 1.8v-7.4z"/>)";
    case IconName::refresh:
      return R"(<path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3"/><path d="M19.5 4.5v4h-4"/>)";
    case IconName::check:
      return R"(<path d="M5 12.5l4.5 4.5 9.5-10"/>)";
    case IconName::barrel:
      return R"(<path d="M7 3.5h10c1.2 2.6 1.8 5.4 1.8 8.5s-.6 5.9-1.8 8.5H7c-1.2-2.6-1.8-5.4-1.8-8.5S5.8 6.1 7 3.5z"/><path d="M5.6 8.5h12.8M5.6 15.5h12.8"/>)";
    case IconName::chart:
      return R"(<path d="M4 4v16h16"/><path d="M7.5 14.5l3.5-4 3 2.5 4.5-5.5"/>)";
    case IconName::flag:
      return R"(<path d="M5.5 21V4"/><path d="M5.5 4.5h11l-2 4 2 4h-11"/>)";
    case IconName::openInNew:
      return R"(<path d="M14 4h6v6M20 4l-9 9"/><path d="M18 14v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V7a1 1 0 0 1 1-1h5"/>)";
    case IconName::moreVert:
      // Three dots, drawn as zero-length strokes so that the round caps make them.
      return R"(<path stroke-width="2.6" d="M12 5.5v0M12 12v0M12 18.5v0"/>)";
    case IconName::info:
      return R"(<circle cx="12" cy="12" r="9"/><path d="M12 11v5.5M12 7.8v.1"/>)";
    case IconName::trendUp:
      return R"(<path d="M3.5 17l6-6 4 4 7-7.5"/><path d="M15 7.5h5.5V13"/>)";
    case IconName::trendDown:
      return R"(<path d="M3.5 7l6 6 4-4 7 7.5"/><path d="M15 16.5h5.5V11"/>)";
    case IconName::percent:
      return R"(<path d="M18.5 5.5l-13 13"/><circle cx="7" cy="7" r="2.5"/><circle cx="17" cy="17" r="2.5"/>)";
    case IconName::calendar:
      return R"(<rect x="4" y="5.5" width="16" height="14.5" rx="2"/><path d="M4 10h16M8.5 3.5v4M15.5 3.5v4"/>)";
    case IconName::calendarRepeat:
      return R"(<path d="M20 11V7.5a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2V18a2 2 0 0 0 2 2h5"/><path d="M4 10h16M8.5 3.5v4M15.5 3.5v4"/><path d="M21 17.5a3.5 3.5 0 1 1-1-2.5"/><path d="M20.5 13v2.3h-2.3"/>)";
    case IconName::trash:
      return R"(<path d="M4.5 7h15M9.5 7V4.5h5V7"/><path d="M6.5 7l1 13h9l1-13"/><path d="M10 11v5.5M14 11v5.5"/>)";
    case IconName::mail:
      // An envelope with the dot of something unread at its corner.
      return R"(<path d="M14.5 5.5H5a1.5 1.5 0 0 0-1.5 1.5v10A1.5 1.5 0 0 0 5 18.5h14a1.5 1.5 0 0 0 1.5-1.5v-6"/><path d="M3.8 7.2l8.2 5.8 3.6-2.5"/><circle cx="19" cy="5.5" r="2.2"/>)";
    case IconName::block:
      return R"(<circle cx="12" cy="12" r="9"/><path d="M5.6 5.6l12.8 12.8"/>)";
    case IconName::computer:
      return R"(<rect x="3.5" y="4.5" width="17" height="11.5" rx="1.5"/><path d="M9 20h6M12 16v4"/>)";
    case IconName::copy:
      return R"(<rect x="8.5" y="8.5" width="11" height="11" rx="1.5"/><path d="M15.5 8.5V5.5a1 1 0 0 0-1-1h-9a1 1 0 0 0-1 1v9a1 1 0 0 0 1 1h3"/>)";
    case IconName::arrowBack:
      return R"(<path d="M19.5 12h-15M10.5 6l-6 6 6 6"/>)";
    case IconName::update:
      return R"(<path d="M12 4v11"/><path d="M7.5 10.5l4.5 4.5 4.5-4.5"/><path d="M5 19.5h14"/>)";
  }
  // With an empty fragment the `<svg>` element holds no shapes, so the pixmap comes out fully
  // transparent.
  return "";
}

}  // namespace

QPixmap iconPixmap(IconName name, const QColor& color, int size, qreal devicePixelRatio) {
  // The map keeps every pixmap made for the rest of the run and nothing locks it, so callers must
  // stay on one thread.
  static std::map<std::tuple<int, QRgb, int, int>, QPixmap> cache;
  // The ratio is keyed in hundredths, so 1.25 becomes 125 and 2.0 becomes 200. rgba() includes
  // alpha, so the same colour at two opacities makes two entries.
  const auto key =
      std::make_tuple(static_cast<int>(name), color.rgba(), size, qRound(devicePixelRatio * 100));
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  // HexRgb drops alpha, so the colour goes in as #rrggbb and its alpha goes in separately as
  // stroke-opacity. An alpha of 128 gives about 0.502.
  const QString svg = QStringLiteral(
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
                          "stroke=\"%1\" stroke-opacity=\"%2\" stroke-width=\"1.7\" stroke-linecap=\"round\" "
                          "stroke-linejoin=\"round\">%3</svg>")
                          .arg(color.name(QColor::HexRgb))
                          .arg(color.alphaF())
                          .arg(QString::fromLatin1(pathsOf(name)));
  // render() with no bounds maps the 24-unit viewBox onto the painter's whole device, so the icon
  // fills the pixmap whatever its pixel size.
  QSvgRenderer renderer(svg.toUtf8());
  // The pixmap is sized in device pixels: size 16 at ratio 1.25 gives 20, and at 2.0 gives 32.
  const int pixels = qRound(size * devicePixelRatio);
  QPixmap pixmap(pixels, pixels);
  // A new QPixmap's contents are undefined, so it is cleared first to keep the area around the
  // strokes see-through.
  pixmap.fill(Qt::transparent);
  {
    // The painter lives only inside this block, so it has finished with the pixmap before the
    // pixmap is tagged, stored and returned.
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
  }
  // The ratio is set after painting so the strokes were drawn across all device pixels. Layouts
  // then treat the pixmap as `size` logical pixels, for example 32 device pixels at 2.0 show as
  // 16.
  pixmap.setDevicePixelRatio(devicePixelRatio);
  // emplace only runs after a cache miss, so each key is stored once; later calls return that
  // stored pixmap.
  cache.emplace(key, pixmap);
  return pixmap;
}

// Only ratios 1 and 2 are made here; on a screen of another ratio, such as 1.5, Qt scales
// whichever of the two it picks.
QIcon icon(IconName name, const QColor& color, int size) {
  QIcon result;
  result.addPixmap(iconPixmap(name, color, size, 1.0));
  result.addPixmap(iconPixmap(name, color, size, 2.0));
  return result;
}

}  // namespace vantory
