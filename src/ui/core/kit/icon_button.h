#pragma once

// A square icon button with a tooltip, which is also its accessible name. Plain: the icon in
// `muted` on an accent tint under the mouse or with focus. Outlined (the small buttons of a panel
// header): a rounded outline, tinted under the mouse; when active, outline and icon take the
// accent colour.

#include <QAbstractButton>
#include <QString>

#include "ui/core/icons.h"

namespace vantory {

class PcIconButton : public QAbstractButton {
  Q_OBJECT

 public:
  enum class Look { plain, outlined };

  PcIconButton(IconName icon, int size, int iconSize, const QString& tooltip, QWidget* parent = nullptr);
  // The outlined 26 × 26 button with a 14-pixel icon.
  static PcIconButton* mini(IconName icon, const QString& tooltip, QWidget* parent = nullptr);

  void setLook(Look look);
  void setActive(bool active);
  [[nodiscard]] bool active() const { return active_; }
  [[nodiscard]] Look look() const { return look_; }
  [[nodiscard]] QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  IconName icon_;
  int size_;
  int iconSize_;
  Look look_ = Look::plain;
  bool active_ = false;
};

}  // namespace vantory
