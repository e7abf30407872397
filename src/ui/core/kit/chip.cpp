#include "ui/core/kit/chip.h"

#include <QFontMetrics>
#include <QPainter>

#include "ui/core/colors.h"
#include "ui/core/kit/text_styles.h"

namespace vantory {
namespace {
QFont chipFont() {
  return PcText::body(12, std::nullopt, QFont::DemiBold).font;
}
}  // namespace

PcChip::PcChip(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PcChip::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

QSize PcChip::sizeHint() const {
  const QFontMetrics metrics(chipFont());
  return {metrics.horizontalAdvance(text()) + 24, 28};
}

void PcChip::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(selected_ ? c.accent : (underMouse() || hasFocus() ? c.accent : c.border), 1));
  painter.setBrush(selected_ ? c.accentSoft : c.inputFill);
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  painter.setFont(chipFont());
  painter.setPen(selected_ ? c.accent : c.muted);
  painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace vantory
