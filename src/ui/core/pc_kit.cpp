/*
 * Builds the desktop panel widgets and their styling, reading every colour from vantoryColors()
 * when it paints or styles, so a theme switch shows on the next repaint. The PcText factories
 * return TextStyle values that pair a font from Fonts with a colour and a third number.
 * InputDecoration turns its fields into a QLineEdit style sheet. PcTextField reapplies that sheet
 * whenever the application palette changes, because the sheet holds colours as literal text.
 * PcPanel owns a vertical layout of a header row and a body slot, and its setters replace header
 * parts and the body, deleting whatever they replace.
 */
#include "ui/core/pc_kit.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/core/fonts.h"
#include "ui/core/panel.h"

namespace vantory {

namespace PcText {

TextStyle body(double size, std::optional<QColor> color, int weight) {
  // Without a colour, the body style takes the theme's text colour at call time. Its third value
  // is 0, while the other styles pass 1.25 to 1.35.
  return {Fonts::body(size, weight), color.value_or(vantoryColors().text), 0};
}

TextStyle title(const QColor& color, double size) {
  return {Fonts::title(size, -0.01), color, 1.25};
}

TextStyle mono(const QColor& color, double size, int weight) {
  return {Fonts::mono(size, weight), color, 1.25};
}

TextStyle keyLabel(const QColor& color, double size, double spacing) {
  QFont font = Fonts::body(size);
  // Spacing is given as a fraction of the size and turned into an absolute amount by multiplying:
  // with the defaults, 10.5 × 0.03 adds about 0.315 between letters.
  font.setLetterSpacing(QFont::AbsoluteSpacing, spacing * size);
  return {font, color, 1.3};
}

TextStyle hint(const QColor& color) {
  return {Fonts::body(11), color, 1.35};
}

}  // namespace PcText

namespace {
// Writes a colour as a style-sheet rgba() with all four channels as 0–255 integers, so a
// translucent colour keeps its alpha.
QString css(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
}  // namespace

QString InputDecoration::styleSheet() const {
  const VantoryColors& c = vantoryColors();
  // An error replaces both the idle and the focus border colour with the loss colour, so the error
  // look stays while the field is focused.
  const QString idle = error ? css(c.loss) : css(c.border);
  const QString focus = error ? css(c.loss) : css(c.accent);
  const QString pad = QStringLiteral("%1px %2px %3px %4px")
                          .arg(padding.top())
                          .arg(padding.right())
                          .arg(padding.bottom())
                          .arg(padding.left());
  // On focus the border grows from 1 to 2 pixels, so each padding side shrinks by one and the
  // height bounds drop from 34 to 32, keeping the outer box from shifting. Padding 10,0,10,0 gives
  // focus padding 9,0,9,0, with the zero sides clamped instead of going to -1.
  const QString padFocus = QStringLiteral("%1px %2px %3px %4px")
                               .arg(std::max(0, padding.top() - 1))
                               .arg(std::max(0, padding.right() - 1))
                               .arg(std::max(0, padding.bottom() - 1))
                               .arg(std::max(0, padding.left() - 1));
  // The arguments fill %1 to %8 in order, and the fill falls back to the theme's inputFill when
  // unset.
  return QStringLiteral(
             "QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: %4px; padding: %5; "
             "min-height: 34px; max-height: 34px; selection-background-color: %6; }"
             "QLineEdit:focus { border: 2px solid %7; padding: %8; min-height: 32px; max-height: 32px; }")
      .arg(css(fill.value_or(c.inputFill)), css(c.text), idle, QString::number(radius), pad,
           css(c.accentSoft), focus, padFocus);
}

// fill and error keep their defaults (unset and false); callers change them on the returned value
// or through PcTextField.
InputDecoration pcInputDecoration(const QString& hintText, const QMargins& padding, int radius) {
  InputDecoration decoration;
  decoration.hint = hintText;
  decoration.padding = padding;
  decoration.radius = radius;
  return decoration;
}

// ---------------------------------------------------------------------------------------------
// PcPanel

PcPanel::PcPanel(const QString& title, double titleSize, int gap, QWidget* parent)
    : QWidget(parent),
      outer_(new QVBoxLayout(this)),
      header_(new QHBoxLayout()),
      title_(new TextLine(title, Fonts::title(titleSize, -0.01), &VantoryColors::text, this)),
      titleSize_(titleSize) {
  // The layout order is fixed: the header row first, then a stretch that stands in for the body.
  // setBody relies on that stretch being the last item.
  outer_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  outer_->setSpacing(gap);
  header_->setContentsMargins(0, 0, 0, 0);
  header_->setSpacing(8);
  title_->setLineHeight(1.25);
  // A fixed vertical policy keeps the title at its text height, so spare room goes to the body.
  title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  header_->addWidget(title_, 0, Qt::AlignVCenter);
  // This stretch pushes anything added later with addWidget, such as the trailing element, to the
  // right end of the header.
  header_->addStretch(1);
  outer_->addLayout(header_);
  outer_->addStretch(1);
  setAccessibleName(title);
}

void PcPanel::setTitle(const QString& title) {
  title_->setText(title);
  setAccessibleName(title);
}

QString PcPanel::title() const {
  return title_->text();
}

void PcPanel::setTitleSize(double size) {
  titleSize_ = size;
  title_->setTextFont(Fonts::title(size, -0.01));
}

void PcPanel::setTitleWidget(QWidget* widget) {
  // The previous title element is destroyed, not handed back. Passing nullptr removes it and shows
  // the plain title line again.
  delete titleWidget_;
  titleWidget_ = widget;
  title_->setVisible(widget == nullptr);
  // It goes in at index 0, ahead of the hidden title line, which moves the title line's index up
  // by one.
  if (widget != nullptr) header_->insertWidget(0, widget, 0, Qt::AlignVCenter);
}

void PcPanel::setBadge(PcBadge* badge) {
  // Same replace-and-delete rule as the title element. The badge goes directly after the title
  // line wherever that now is, so it also follows a custom title element.
  delete badge_;
  badge_ = badge;
  if (badge != nullptr) {
    // The badge sits 8 pixels after the title.
    const int at = header_->indexOf(title_) + 1;
    header_->insertWidget(at, badge, 0, Qt::AlignVCenter);
  }
}

void PcPanel::setTrailing(QWidget* widget) {
  delete trailing_;
  trailing_ = widget;
  // Appended after the stretch, so it sits at the right end of the header.
  if (widget != nullptr) header_->addWidget(widget, 0, Qt::AlignVCenter);
}

void PcPanel::setGap(int gap) {
  outer_->setSpacing(gap);
}

void PcPanel::setBody(QWidget* body) {
  // The last item of outer_ is always either the body or the placeholder stretch. Whichever is
  // there is removed before the new one goes in, and a null body brings the stretch back.
  if (body_ != nullptr) {
    outer_->removeWidget(body_);
    delete body_;
  } else {
    // The placeholder stretch gives way to the body.
    delete outer_->takeAt(outer_->count() - 1);
  }
  body_ = body;
  if (body != nullptr) {
    body->setParent(this);
    // Stretch factor 1 lets the body take all the height left below the header.
    outer_->addWidget(body, 1);
  } else {
    outer_->addStretch(1);
  }
}

// The panel does not paint its own shadow; the holding page calls this, and it uses the same
// corner radius the panel paints with.
void paintPanelShadow(QPainter& painter, const QRect& panelRect) {
  const VantoryColors& c = vantoryColors();
  // Dark pages need a deeper, tighter shade to read at all; light pages a wide, faint one.
  if (c.dark)
    paintSoftShadow(painter, panelRect, PcPanel::kRadius, QColor(0, 0, 0, 150), 8, 3);
  else
    paintSoftShadow(painter, panelRect, PcPanel::kRadius, QColor(80, 60, 20, 20), 10, 2);
}

void PcPanel::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(c.border, 1));
  painter.setBrush(c.surface);
  // Insetting by half a pixel puts the 1-pixel border on pixel centres, so it stays crisp and
  // inside the widget rect.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

// ---------------------------------------------------------------------------------------------
// Small parts

PcBadge::PcBadge(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text);
}

void PcBadge::setText(const QString& text) {
  text_ = text;
  setAccessibleName(text);
  // updateGeometry makes the layout ask sizeHint again, since the width depends on the text.
  updateGeometry();
  update();
}

QSize PcBadge::sizeHint() const {
  // The width is the text's advance in mono 11 plus 10 pixels each side, so a text 40 wide gives a
  // 60 × 26 hint.
  return {QFontMetrics(Fonts::mono(11)).horizontalAdvance(text_) + 20, 26};
}

void PcBadge::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(c.border, 1));
  painter.setBrush(c.inputFill);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // The radius is capped at half the height, so at the hinted 26 it is 13 and the ends are full
  // semicircles.
  const qreal radius = std::min<qreal>(20, box.height() / 2);
  painter.drawRoundedRect(box, radius, radius);
  painter.setPen(c.muted);
  painter.setFont(Fonts::mono(11));
  painter.drawText(rect(), Qt::AlignCenter, text_);
}

PcMiniButton::PcMiniButton(IconName icon, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setFixedSize(26, 26);
  setCursor(Qt::PointingHandCursor);
  // WA_Hover makes the button repaint when the mouse enters and leaves, which underMouse() in
  // paintEvent needs to show the hover fill.
  setAttribute(Qt::WA_Hover);
}

void PcMiniButton::setActive(bool active) {
  active_ = active;
  update();
}

void PcMiniButton::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Focus shares the accent outline with the active state, while the accent fill comes from hover
  // or active.
  painter.setPen(QPen(active_ || hasFocus() ? c.accent : c.border, 1));
  painter.setBrush(underMouse() || active_ ? c.accentSoft : QColor(Qt::transparent));
  painter.drawRoundedRect(box, 7, 7);
  const QPixmap pixmap = iconPixmap(icon_, active_ ? c.accent : c.text, 14, devicePixelRatioF());
  // The 14-pixel icon is centred, landing at 6, 6 in the 26 × 26 button. The pixmap is made at the
  // device pixel ratio.
  painter.drawPixmap(QPointF((width() - 14) / 2.0, (height() - 14) / 2.0), pixmap);
}

PcField::PcField(const QString& caption, QWidget* input, QWidget* parent)
    : QWidget(parent), caption_(new TextLine(caption, Fonts::body(11.5), &VantoryColors::muted, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(5);
  layout->addWidget(caption_);
  // The input is reparented so the field owns it. The fixed vertical policy holds the field at the
  // caption height plus the input height.
  input->setParent(this);
  layout->addWidget(input);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

PcDot::PcDot(ColorRef color, double diameter, QWidget* parent)
    : QWidget(parent), color_(color), diameter_(diameter) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TranslucentBackground);
}

QSize PcDot::sizeHint() const {
  // Rounded up so a fractional diameter is not clipped: 7.5 gives an 8 × 8 hint.
  const int side = static_cast<int>(std::ceil(diameter_));
  return {side, side};
}

void PcDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // The colour is resolved each time the dot paints.
  painter.setBrush(color_.resolve());
  painter.drawEllipse(QPointF(width() / 2.0, height() / 2.0), diameter_ / 2.0, diameter_ / 2.0);
}

PcTextField::PcTextField(const QString& hint, bool numeric, bool decimal, QWidget* parent)
    : QLineEdit(parent), decoration_(pcInputDecoration(hint, QMargins(10, 0, 10, 0))) {
  setFixedHeight(kHeight);
  setFont(numeric ? Fonts::mono(13) : Fonts::body(13));
  // On touch keyboards a decimal field asks for digits and separators.
  if (decimal) setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  restyle();
}

void PcTextField::setHint(const QString& hint) {
  decoration_.hint = hint;
  // Only the placeholder changes; the style sheet does not use the hint, so no restyle is needed.
  setPlaceholderText(hint);
}

void PcTextField::setFill(std::optional<QColor> fill) {
  decoration_.fill = fill;
  restyle();
}

void PcTextField::setError(bool error) {
  decoration_.error = error;
  restyle();
}

void PcTextField::restyle() {
  setPlaceholderText(decoration_.hint);
  // The sheet is rebuilt from the current theme colours on each call, because it embeds them as
  // literal values.
  setStyleSheet(decoration_.styleSheet());
}

void PcTextField::changeEvent(QEvent* event) {
  // A new theme arrives as a new application palette.
  if (event->type() == QEvent::ApplicationPaletteChange) restyle();
  QLineEdit::changeEvent(event);
}

PcValueBox::PcValueBox(QWidget* content, QWidget* parent) : QWidget(parent) {
  setFixedHeight(kHeight);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 0, 10, 0);
  content->setParent(this);
  layout->addWidget(content, 1, Qt::AlignLeft | Qt::AlignVCenter);
}

// An empty function turns tapping off and brings back the arrow cursor.
void PcValueBox::setTapAction(std::function<void()> action) {
  tap_ = std::move(action);
  setCursor(tap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PcValueBox::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(c.border, 1));
  painter.setBrush(c.inputFill);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.drawRoundedRect(box, 7, 7);
  // The hover tint is drawn over the fill only for a tappable box, so a plain value box gives no
  // hover feedback.
  if (tap_ && hovered_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.accentSoft);
    painter.drawRoundedRect(box, 7, 7);
  }
}

void PcValueBox::mouseReleaseEvent(QMouseEvent* event) {
  // The action fires only when the left button is released inside the box, so releasing after
  // dragging out does nothing. A handled release is not passed on to QWidget.
  if (tap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    tap_();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void PcValueBox::enterEvent(QEnterEvent* event) {
  // hovered_ is kept by enter and leave and read by paintEvent; update() repaints the tint.
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void PcValueBox::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

}  // namespace vantory
