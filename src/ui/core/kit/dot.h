#pragma once

// A filled circle: a holding's colour in lists and legends.

#include <QWidget>

#include "ui/core/colors.h"

namespace vantory {

class PcDot : public QWidget {
  Q_OBJECT

 public:
  PcDot(ColorRef color, double diameter, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ColorRef color_;
  double diameter_;
};

}  // namespace vantory
