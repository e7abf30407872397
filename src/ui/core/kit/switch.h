#pragma once

// An on/off switch: a rounded track with a round knob, the track in the accent colour when on.
// Checkable; a click toggles it and emits `toggled` as any button does.

#include <QAbstractButton>

namespace vantory {

class PcSwitch : public QAbstractButton {
  Q_OBJECT

 public:
  explicit PcSwitch(QWidget* parent = nullptr);

  static constexpr int kWidth = 38;
  static constexpr int kHeight = 22;
  [[nodiscard]] QSize sizeHint() const override { return {kWidth, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vantory
