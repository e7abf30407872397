/*
 * Makes a frameless scroll area with no horizontal bar, whose content follows the viewport width
 * and whose viewport and content widget paint no background.
 */
#include "ui/core/kit/scroll_area.h"

#include <QScrollArea>

namespace vantory {

QScrollArea* clearScrollArea(QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setStyleSheet(
      QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  return scroll;
}

}  // namespace vantory
