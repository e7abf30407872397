#pragma once

// The card every grouped content sits on, the dashed outline of empty places, and the soft shadow
// both themes give raised surfaces.

#include <QMargins>
#include <QPainter>
#include <QWidget>
#include <functional>

namespace vantory {

// A soft shadow under a rounded rectangle, drawn as a few widening translucent outlines.
void paintSoftShadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, int spread,
                     qreal offsetY);

// A card: surface fill, one-pixel border outline, corner radius 10, content clipped to it. With a
// tap action the whole card is a button announced with its label.
class Panel : public QWidget {
  Q_OBJECT

 public:
  explicit Panel(QWidget* child = nullptr, int padding = 16, QWidget* parent = nullptr);
  void setChild(QWidget* child);
  void setPadding(int padding);
  void setTapAction(std::function<void()> action, const QString& semanticLabel);
  [[nodiscard]] bool tappable() const { return static_cast<bool>(tap_); }
  static constexpr qreal kRadius = 10;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::function<void()> tap_;
  bool hovered_ = false;
  bool pressed_ = false;
};

// A dashed outline around its child: corner radius 14, inset half a pixel, one pixel wide, dashes
// 5 long with gaps of 4.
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
