#pragma once

// The desktop panel kit: the frame of every desktop panel, its text styles, the dense input
// decoration, badges, mini buttons, captioned fields, dots, text fields and value boxes.

#include <QAbstractButton>
#include <QLineEdit>
#include <QMargins>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/core/icons.h"
#include "ui/core/text_line.h"
#include "ui/core/theme.h"

class QHBoxLayout;
class QVBoxLayout;

namespace vantory {

// Text styles of the desktop panels.
namespace PcText {
TextStyle body(double size, std::optional<QColor> color = std::nullopt, int weight = QFont::Normal);
TextStyle title(const QColor& color, double size);
TextStyle mono(const QColor& color, double size, int weight = QFont::Normal);
TextStyle keyLabel(const QColor& color, double size = 10.5, double spacing = 0.03);
TextStyle hint(const QColor& color);
}  // namespace PcText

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

class PcBadge;

// The frame of every desktop panel: a card with a header row (title or custom title element,
// optional badge, optional trailing element), a gap, and the body filling the rest.
class PcPanel : public QWidget {
  Q_OBJECT

 public:
  explicit PcPanel(const QString& title = {}, double titleSize = 18, int gap = 14, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  [[nodiscard]] QString title() const;
  void setTitleSize(double size);
  void setTitleWidget(QWidget* widget);
  void setBadge(PcBadge* badge);
  void setTrailing(QWidget* widget);
  void setGap(int gap);
  void setBody(QWidget* body);
  [[nodiscard]] QWidget* body() const { return body_; }
  [[nodiscard]] TextLine* titleLine() const { return title_; }

  static constexpr int kPadding = 18;
  static constexpr qreal kRadius = 10;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* outer_;
  QHBoxLayout* header_;
  TextLine* title_;
  QWidget* titleWidget_ = nullptr;
  PcBadge* badge_ = nullptr;
  QWidget* trailing_ = nullptr;
  QWidget* body_ = nullptr;
  double titleSize_;
};

// Paints the soft shadow a PcPanel casts on the page, for the page that holds it.
void paintPanelShadow(QPainter& painter, const QRect& panelRect);

// A pill 26 high with a short text in mono 11, muted.
class PcBadge : public QWidget {
  Q_OBJECT
 public:
  explicit PcBadge(const QString& text, QWidget* parent = nullptr);
  void setText(const QString& text);
  [[nodiscard]] const QString& text() const { return text_; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

// A 26 × 26 icon button with a tooltip; when active, outline and icon take the accent colour.
class PcMiniButton : public QAbstractButton {
  Q_OBJECT
 public:
  PcMiniButton(IconName icon, const QString& tooltip, QWidget* parent = nullptr);
  void setActive(bool active);
  [[nodiscard]] bool active() const { return active_; }
  [[nodiscard]] QSize sizeHint() const override { return {26, 26}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  IconName icon_;
  bool active_ = false;
};

// A caption (body 11.5, muted, ellipsised) 5 pixels above an input.
class PcField : public QWidget {
  Q_OBJECT
 public:
  PcField(const QString& caption, QWidget* input, QWidget* parent = nullptr);
  [[nodiscard]] TextLine* caption() const { return caption_; }

 private:
  TextLine* caption_;
};

// A filled circle.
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
  static constexpr int kHeight = 36;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void restyle();
  InputDecoration decoration_;
};

// A read-only box 36 high showing its content left-aligned; with a tap callback it is clickable.
class PcValueBox : public QWidget {
  Q_OBJECT
 public:
  explicit PcValueBox(QWidget* content, QWidget* parent = nullptr);
  void setTapAction(std::function<void()> action);
  static constexpr int kHeight = 36;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::function<void()> tap_;
  bool hovered_ = false;
};

}  // namespace vantory
