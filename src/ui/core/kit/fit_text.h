#pragma once

// A line of text that shrinks its font until it fits its width (down to 70 % of the size), for
// figures that must not lose digits to an ellipsis.

#include <QFont>
#include <QString>
#include <QWidget>

#include "ui/core/colors.h"

namespace vantory {

class FitText : public QWidget {
  Q_OBJECT

 public:
  FitText(const QFont& font, ColorRef color, Qt::Alignment alignment, QWidget* parent = nullptr);
  void setText(const QString& text);
  [[nodiscard]] const QString& text() const { return text_; }
  void setColor(ColorRef color);
  [[nodiscard]] QColor color() const { return color_.resolve(); }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QFont font_;
  ColorRef color_;
  Qt::Alignment alignment_;
};

}  // namespace vantory
