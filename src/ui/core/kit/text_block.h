#pragma once

// Running text over several lines: a word-wrapped label in a given font whose colour is a role of the
// colour set (so it follows a change of theme) or a fixed colour.

#include <QLabel>

#include "ui/core/colors.h"

namespace vantory {

class TextBlock : public QLabel {
  Q_OBJECT

 public:
  explicit TextBlock(const QString& text = {}, const QFont& font = QFont(), ColorRef color = {},
                     QWidget* parent = nullptr);
  void setColor(ColorRef color);
  [[nodiscard]] QColor color() const { return color_.resolve(); }

 private:
  void restyle();
  ColorRef color_;
};

}  // namespace vantory
