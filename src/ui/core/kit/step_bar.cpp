/*
 * Paints a row of step marks and labels for a task spread over several pages. setLabels and
 * setCurrent store the state, refresh the accessible name through describe and repaint. Only
 * setLabels changes the size hint, since the current step does not affect the width. paintEvent
 * lays the steps out from left to right in one pass. It fits labels into an equal share of the
 * spare width and gives each connecting line what its label leaves unused.
 */
#include "ui/core/kit/step_bar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"

namespace vantory {
namespace {
constexpr int kLabelGap = 8;  // between a mark and its label
constexpr int kStepGap = 12;  // between a label and the connecting line
constexpr int kLine = 18;     // the connecting line's least length
}  // namespace

StepBar::StepBar(const QStringList& labels, QWidget* parent) : QWidget(parent), labels_(labels) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  describe();
}

void StepBar::setLabels(const QStringList& labels) {
  labels_ = labels;
  describe();
  updateGeometry();
  update();
}

void StepBar::setCurrent(int index) {
  current_ = index;
  describe();
  update();
}

void StepBar::describe() {
  // Read out as "Step 2 of 5: Columns".
  if (current_ >= 0 && current_ < labels_.size()) {
    setAccessibleName(
        tr("Step %1 of %2: %3").arg(current_ + 1).arg(labels_.size()).arg(labels_.at(current_)));
  }
}

QSize StepBar::sizeHint() const {
  const QFontMetrics metrics(Fonts::body(12.5, QFont::Medium));
  int width = 0;
  // Example: three labels 50, 60 and 70 px wide need 3 × 30 + 180 = 270, plus 2 × 42 for the two
  // connectors, 354 × 26 in all.
  for (const QString& label : labels_) width += kMark + kLabelGap + metrics.horizontalAdvance(label);
  if (!labels_.isEmpty()) width += static_cast<int>(labels_.size() - 1) * (2 * kStepGap + kLine);
  return {width, kMark + 4};
}

QSize StepBar::minimumSizeHint() const {
  // Narrow, the labels are ellipsised; the marks always show.
  return {static_cast<int>(labels_.size()) * (kMark + kStepGap * 2), kMark + 4};
}

void StepBar::paintEvent(QPaintEvent*) {
  if (labels_.isEmpty()) return;
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QFont labelFont = Fonts::body(12.5, QFont::Medium);
  const QFont markFont = Fonts::mono(11.5, QFont::DemiBold);
  const QFontMetrics metrics(labelFont);
  const int n = static_cast<int>(labels_.size());
  // Each step gets an equal share of what the marks and gaps leave, at most its label's width.
  const int fixed = n * (kMark + kLabelGap) + (n - 1) * (2 * kStepGap + kLine);
  // Example: 400 px wide with three steps gives fixed = 90 + 84 = 174 and share = 75. When the
  // widget is narrower than fixed, share is 0 and the labels get no room.
  const int share = std::max(0, (width() - fixed) / n);
  const int y = (height() - kMark) / 2;
  int x = 0;
  for (int i = 0; i < n; ++i) {
    const bool done = i < current_;
    const bool here = i == current_;
    const QRectF mark(x + 0.5, y + 0.5, kMark - 1, kMark - 1);
    if (here || done) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(here ? c.accent : c.accentSoft);
    } else {
      painter.setPen(QPen(c.border, 1));
      painter.setBrush(Qt::NoBrush);
    }
    painter.drawEllipse(mark);
    if (done) {
      // A tick.
      QPainterPath tick;
      // The tick's points are measured from the mark's left edge and centre, sized for the 22-px
      // mark.
      tick.moveTo(mark.left() + 6.5, mark.center().y() + 0.5);
      tick.lineTo(mark.left() + 9.5, mark.center().y() + 3.5);
      tick.lineTo(mark.right() - 5.5, mark.center().y() - 3.5);
      painter.setPen(QPen(c.accent, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(tick);
    } else {
      painter.setFont(markFont);
      painter.setPen(here ? c.onAccent : c.faint);
      painter.drawText(mark, Qt::AlignCenter, QString::number(i + 1));
    }
    x += kMark + kLabelGap;
    const QString label = metrics.elidedText(labels_.at(i), Qt::ElideRight, share);
    const int labelWidth = std::min(metrics.horizontalAdvance(labels_.at(i)), share);
    painter.setFont(labelFont);
    painter.setPen(here ? c.text : (done ? c.muted : c.faint));
    painter.drawText(QRect(x, 0, labelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    x += labelWidth;
    if (i + 1 < n) {
      // A label shorter than its share hands the difference to the line, so every step but the
      // last takes the same width whatever its label.
      const int lineLength = kLine + (share - labelWidth);
      // A line after a done step is drawn in the accent colour, so the path up to the current step
      // stands out.
      painter.setPen(QPen(done ? c.accent : c.border, 1));
      const int ly = height() / 2;
      painter.drawLine(x + kStepGap, ly, x + kStepGap + lineLength, ly);
      x += 2 * kStepGap + lineLength;
    }
  }
}

void StepBar::changeEvent(QEvent* event) {
  // Colours are read from vantoryColors at paint time, so a palette change only needs a repaint.
  if (event->type() == QEvent::ApplicationPaletteChange) update();
  QWidget::changeEvent(event);
}

}  // namespace vantory
