/*
 * Fills its one-pixel height with the theme's border colour, looked up again at each paint.
 */
#include "ui/core/kit/rule.h"

#include <QPainter>

#include "ui/core/colors.h"

namespace vantory {

Rule::Rule(QWidget* parent) : QWidget(parent) {
  setFixedHeight(1);
}

void Rule::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), vantoryColors().border);
}

}  // namespace vantory
