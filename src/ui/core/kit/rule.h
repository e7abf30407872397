#pragma once

// A one-pixel horizontal rule in the border colour, between the parts of a panel or the rows of a list.

#include <QWidget>

namespace vantory {

class Rule : public QWidget {
  Q_OBJECT

 public:
  explicit Rule(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vantory
