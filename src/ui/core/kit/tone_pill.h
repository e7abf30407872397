#pragma once

// A small pill that names a kind in its colour: the text in that colour on the same colour at 13 %
// opacity ("Buy" in gain, "Sell" in loss).

#include <QString>
#include <QWidget>

#include "ui/core/colors.h"

namespace vantory {

class TonePill : public QWidget {
  Q_OBJECT

 public:
  TonePill(const QString& text, ColorRef color, QWidget* parent = nullptr);

  void setText(const QString& text);
  void setTone(ColorRef color);
  [[nodiscard]] const QString& text() const { return text_; }
  [[nodiscard]] QColor tone() const { return color_.resolve(); }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  ColorRef color_;
};

}  // namespace vantory
