#pragma once

// The card every panel and every group of content sits on: surface fill, one-pixel border outline,
// corner radius 10. Above the body sits a header row (title or custom title element, optional badge,
// optional trailing element) whenever one of them is given; without any the body fills the card.
// With a tap action the whole card is a button announced with its label.

#include <QString>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QPainter;
class QVBoxLayout;

namespace vantory {

class PcBadge;
class TextLine;

class PcPanel : public QWidget {
  Q_OBJECT

 public:
  explicit PcPanel(const QString& title = {}, double titleSize = 18, int gap = 14, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  // A title computed again whenever the language changes.
  void setTitleSource(std::function<QString()> source);
  [[nodiscard]] QString title() const;
  void setTitleSize(double size);
  void setTitleWidget(QWidget* widget);
  void setBadge(PcBadge* badge);
  void setTrailing(QWidget* widget);
  void setGap(int gap);
  void setPadding(int padding);
  void setBody(QWidget* body);
  [[nodiscard]] QWidget* body() const { return body_; }
  void setTapAction(std::function<void()> action, const QString& semanticLabel);
  [[nodiscard]] bool tappable() const { return static_cast<bool>(tap_); }

  static constexpr int kPadding = 18;
  static constexpr qreal kRadius = 10;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // The title line shows when it has text and no custom element replaces it; an empty header
  // takes no room, gap included.
  void updateHeader();

  QVBoxLayout* outer_;
  QHBoxLayout* header_;
  TextLine* title_;
  QWidget* titleWidget_ = nullptr;
  PcBadge* badge_ = nullptr;
  QWidget* trailing_ = nullptr;
  QWidget* body_ = nullptr;
  std::function<void()> tap_;
  bool hovered_ = false;
  bool pressed_ = false;
};

// Paints the soft shadow a PcPanel casts on the page, for the page that holds it.
void paintPanelShadow(QPainter& painter, const QRect& panelRect);

}  // namespace vantory
