#pragma once

// The dense, filled one-line input and the decoration that dresses it.

#include <QColor>
#include <QLineEdit>
#include <QMargins>
#include <QString>
#include <optional>

namespace vantory {

// The decoration of a dense, filled input.
struct InputDecoration {
  QString hint;
  QMargins padding;
  int radius = 7;
  std::optional<QColor> fill;  // in place of inputFill
  bool error = false;

  // The style sheet that dresses a QLineEdit this way in the current theme.
  [[nodiscard]] QString styleSheet() const;
};
InputDecoration pcInputDecoration(const QString& hintText, const QMargins& padding, int radius = 7);

// A one-line input 36 high: mono 13 when numeric, else body 13; decorated by pcInputDecoration
// with inner padding 10.
class PcTextField : public QLineEdit {
  Q_OBJECT

 public:
  explicit PcTextField(const QString& hint = {}, bool numeric = false, bool decimal = false,
                       QWidget* parent = nullptr);
  void setHint(const QString& hint);
  void setFill(std::optional<QColor> fill);
  void setError(bool error);
  [[nodiscard]] bool error() const { return decoration_.error; }
  // A unit shown muted at the right end of the input ("%", "SEK"); the text stops before it.
  void setSuffix(const QString& suffix);
  [[nodiscard]] const QString& suffix() const { return suffix_; }
  static constexpr int kHeight = 36;

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void restyle();
  InputDecoration decoration_;
  QString suffix_;
};

}  // namespace vantory
