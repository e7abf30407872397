#pragma once

// A choice chip: a small outlined button that stays selected, for picking one of a few options
// (tabs of a window, the holding whose settings are edited). Selected, it takes the accent's soft
// fill and outline.

#include <QPushButton>

namespace vantory {

class ChoiceChip : public QPushButton {
  Q_OBJECT

 public:
  explicit ChoiceChip(const QString& text = {}, QWidget* parent = nullptr);

  static constexpr int kHeight = 32;

 private:
  void restyle();
};

// The style sheet of a chip in the current theme, for buttons that must stay plain QPushButtons.
QString choiceChipCss();

}  // namespace vantory
