#pragma once

// The kit's push buttons: filled in the create colour for the main action, outlined for the others,
// plain text for dialog answers, and danger looks in the loss colour, filled for a question's
// destructive answer and outlined for a destructive action beside others. They restyle themselves
// when the theme changes.

#include <QPushButton>

namespace vantory {

class PcButton : public QPushButton {
  Q_OBJECT

 public:
  enum class Look { filled, outlined, plain, danger, dangerOutlined };
  enum class Size {
    small,     // inside a card
    compact,   // beside a field, and the answers of the portfolio window's questions
    question,  // the answers of the trade question
    regular,   // a full-width main action
    large,     // the main actions at the foot of the trade sheet
  };

  explicit PcButton(const QString& text = {}, Look look = Look::outlined, QWidget* parent = nullptr);
  void setLook(Look look);
  [[nodiscard]] Look look() const { return look_; }
  void setSize(Size size);
  [[nodiscard]] Size buttonSize() const { return size_; }

  // Outer heights of the sizes; an outlined button's border is inside them.
  static constexpr int kSmallHeight = 32;
  static constexpr int kCompactHeight = 36;
  static constexpr int kHeight = 44;
  static constexpr int kLargeHeight = 48;

 private:
  void restyle();
  Look look_;
  Size size_ = Size::compact;
};

}  // namespace vantory
