#pragma once

// A dashed outline around its child, for empty places: corner radius 14, inset half a pixel, one
// pixel wide, dashes 5 long with gaps of 4.

#include <QColor>
#include <QWidget>

namespace vantory {

class DashedBorder : public QWidget {
  Q_OBJECT

 public:
  DashedBorder(QWidget* child, const QColor& color, QWidget* parent = nullptr);
  void setColor(const QColor& color);
  static constexpr qreal kRadius = 14;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

}  // namespace vantory
