#pragma once

// The kit's push buttons: filled in the create colour for the main action, outlined for the others,
// plain text for dialog answers, and a danger look in the loss colour. They restyle themselves when
// the theme changes.

#include <QPushButton>

namespace vantory {

class PcButton : public QPushButton {
  Q_OBJECT

 public:
  enum class Look { filled, outlined, plain, danger };

  explicit PcButton(const QString& text = {}, Look look = Look::outlined, QWidget* parent = nullptr);
  void setLook(Look look);
  [[nodiscard]] Look look() const { return look_; }
  // Height of the compact buttons beside a field; full-width main actions are taller.
  void setCompact(bool compact);

  static constexpr int kCompactHeight = 36;
  static constexpr int kHeight = 44;

 private:
  void restyle();
  Look look_;
  bool compact_ = true;
};

}  // namespace vantory
