#pragma once

// A star that marks a favourite: outlined, or filled in the accent colour while on. Its tooltip is
// also its accessible name; it is announced as a checkable button.

#include <QAbstractButton>
#include <QPainter>
#include <QString>

namespace vantory {

// A five-pointed star in `box`, filled or outlined.
void paintStarShape(QPainter& painter, const QRectF& box, const QColor& color, bool filled);

class PcStarButton : public QAbstractButton {
  Q_OBJECT

 public:
  PcStarButton(int size, const QString& tooltip, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int size_;
};

}  // namespace vantory
