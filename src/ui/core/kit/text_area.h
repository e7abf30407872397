#pragma once

// A multi-line input dressed like the kit's one-line field: filled, outlined, the accent outline
// while focused. It grows with its text between a least and a most number of visible lines (then
// scrolls) and holds at most a given number of characters.

#include <QPlainTextEdit>
#include <QString>

namespace vantory {

class PcTextArea : public QPlainTextEdit {
  Q_OBJECT

 public:
  PcTextArea(const QString& hint, int minLines, int maxLines, int maxLength, QWidget* parent = nullptr);

  [[nodiscard]] int maxLength() const { return maxLength_; }
  [[nodiscard]] QString text() const { return toPlainText(); }
  void setText(const QString& text) { setPlainText(text); }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void restyle();
  void clip();
  void fit();
  [[nodiscard]] int heightFor(int lines) const;

  int minLines_;
  int maxLines_;
  int maxLength_;
};

}  // namespace vantory
