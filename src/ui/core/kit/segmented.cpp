/*
 * Builds one private checkable button per value, placed by hand in equal slices of the track inset
 * by kInset. Selection is held by the owner: a click only emits changeRequested and puts the
 * button back to match the current value, and setSelected checks the matching segment. Labels are
 * matched to values by index.
 */
#include "ui/core/kit/segmented.h"

#include <QPainter>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/kit/shadow.h"

namespace vantory {
namespace {

class SegmentButton : public QAbstractButton {
 public:
  using QAbstractButton::QAbstractButton;

  [[nodiscard]] QSize sizeHint() const override {
    // Text width plus 28 of padding; the track widens all segments to the widest.
    return {QFontMetrics(font()).horizontalAdvance(text()) + 28, Segmented::kSegmentHeight};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const VantoryColors& c = vantoryColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isChecked()) {
      // Elevation 1: a faint shadow under the raised segment.
      paintSoftShadow(painter, box, 8, QColor(0, 0, 0, c.dark ? 110 : 40), 3, 1);
      painter.setPen(QPen(c.border, 1));
      painter.setBrush(c.surface);
      painter.drawRoundedRect(box, 8, 8);
    } else if (underMouse()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(c.accentSoft);
      painter.drawRoundedRect(box, 8, 8);
    }
    // The focus ring sits one pixel inside, its radius 7 following the 8 of the segment.
    if (hasFocus()) {
      painter.setPen(QPen(c.accent, 1.5));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
    }
    painter.setFont(font());
    painter.setPen(isChecked() ? c.text : c.muted);
    // Elided to leave 6 pixels on each side when the slice is narrower than the label.
    painter.drawText(rect(), Qt::AlignCenter,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width() - 12));
  }
};

}  // namespace

Segmented::Segmented(const QStringList& values, const QStringList& labels, const QString& selected,
                     QWidget* parent)
    : QWidget(parent), values_(values), selected_(selected) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  for (qsizetype i = 0; i < values_.size(); ++i) {
    auto* button = new SegmentButton(this);
    button->setCheckable(true);
    // No group rule: setSelected alone decides which segment is checked.
    button->setAutoExclusive(false);
    button->setFont(Fonts::body(13, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
    button->setAttribute(Qt::WA_Hover);
    const QString value = values_.at(i);
    connect(button, &QAbstractButton::clicked, this, [this, button, value] {
      // The button toggles itself on click; the selection is the caller's to set.
      button->setChecked(value == selected_);
      Q_EMIT changeRequested(value);
    });
    segments_.push_back(button);
  }
  setLabels(labels);
  setSelected(selected);
}

// A value not among the values leaves every segment unchecked.
void Segmented::setSelected(const QString& value) {
  selected_ = value;
  for (size_t i = 0; i < segments_.size(); ++i)
    segments_[i]->setChecked(values_.at(static_cast<qsizetype>(i)) == value);
  update();
}

void Segmented::setLabels(const QStringList& labels) {
  for (size_t i = 0; i < segments_.size(); ++i) {
    // Missing labels read as empty strings.
    const QString label = labels.value(static_cast<qsizetype>(i));
    segments_[i]->setText(label);
    segments_[i]->setAccessibleName(label);
  }
  updateGeometry();
}

QSize Segmented::sizeHint() const {
  int width = 0;
  for (const auto* segment : segments_) width = std::max(width, segment->sizeHint().width());
  // Three segments with the widest at 90 ask for 276 by 46.
  return {width * static_cast<int>(segments_.size()) + 2 * kInset, kSegmentHeight + 2 * kInset};
}

void Segmented::resizeEvent(QResizeEvent* event) {
  // Segments are placed only here, so they take their places on each resize of the track.
  layoutSegments();
  QWidget::resizeEvent(event);
}

void Segmented::layoutSegments() {
  if (segments_.empty()) return;
  const int inner = width() - 2 * kInset;
  const int n = static_cast<int>(segments_.size());
  for (int i = 0; i < n; ++i) {
    // Integer steps spread the remainder: inner 301 across 3 gives slices 100, 100 and 101 pixels
    // wide.
    const int left = kInset + inner * i / n;
    const int right = kInset + inner * (i + 1) / n;
    segments_[static_cast<size_t>(i)]->setGeometry(left, kInset, right - left, height() - 2 * kInset);
  }
}

void Segmented::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(c.border, 1));
  painter.setBrush(c.inputFill);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

}  // namespace vantory
