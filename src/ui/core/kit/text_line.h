#pragma once

// One line of text in a given style, ellipsised when too long. Its colour is a role of the colour
// set (so it follows a change of theme) or a fixed colour.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/core/colors.h"

namespace vantory {

class TextLine : public QWidget {
  Q_OBJECT

 public:
  explicit TextLine(const QString& text = {}, const QFont& font = QFont(), ColorRef color = {},
                    QWidget* parent = nullptr);

  void setText(const QString& text);
  [[nodiscard]] const QString& text() const { return text_; }
  void setTextFont(const QFont& font);
  void setColor(ColorRef color);
  [[nodiscard]] QColor color() const { return color_.resolve(); }
  void setAlignment(Qt::Alignment alignment);
  // Line height as a multiple of the font's pixel size; 0 uses the font's own line spacing.
  void setLineHeight(double factor);
  // Text computed again whenever the language changes (for texts made by tr() or the formatters).
  void setTextSource(std::function<QString()> source);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  // What is painted after ellipsis at the current width.
  [[nodiscard]] QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  [[nodiscard]] int lineHeightPx() const;
  QString text_;
  QFont font_;
  ColorRef color_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
  double lineHeight_ = 0;
  std::function<QString()> source_;
};

}  // namespace vantory
