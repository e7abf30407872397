#pragma once

// The program's line icons, drawn from SVG in any colour and size.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace vantory {

enum class IconName {
  menu,
  globe,
  receipt,
  bell,
  person,
  close,
  openInFull,
  plus,
  search,
  chevronDown,
  settings,
  filter,
  refresh,
  check,
  openInNew,
  barrel,
  chart,
  flag,
  moreVert,
  info,
  trendUp,
  trendDown,
  percent,
  calendar,
  calendarRepeat,
  trash,
  mail,
  // The account screens.
  block,
  computer,
  copy,
  arrowBack,
  update
};

// The icon at `size` logical pixels in `color`, sharp on the screen's device pixel ratio.
QPixmap iconPixmap(IconName name, const QColor& color, int size, qreal devicePixelRatio = 1.0);
QIcon icon(IconName name, const QColor& color, int size);

}  // namespace vantory
