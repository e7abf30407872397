/*
 * Draws one trade as an expandable card: a header with a side pill, date, broker and chevron, a
 * three-column grid of figures always shown, and a hidden panel with more figures and Edit and
 * Delete buttons. Its texts come from tradeCardTexts on the stored row, currency and price, which
 * refresh recomputes on construction, setRow and language change. A click or Space, Return or
 * Enter calls setExpanded, which animates the panel's maximum height and tells accessibility tools
 * about the new state. Edit and Delete emit the id of the current row.
 */
#include "ui/features/trade_log/views/trade_box.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/chevron.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/kit/tone_pill.h"

namespace vantory {
namespace {

// Cell i goes to row i / 3 and column i % 3, so six figures fill two rows and three extra figures
// fill one.
constexpr int kColumns = 3;

// No change keeps the plain text colour; a change of exactly zero is muted rather than gain or
// loss.
ColorRef changeRole(std::optional<double> change) {
  if (!change) return &VantoryColors::text;
  if (*change > 0) return &VantoryColors::gain;
  if (*change < 0) return &VantoryColors::loss;
  return &VantoryColors::muted;
}

// Screen readers hear the card as a button that is expanded or collapsed.
class TradeBoxAccessible : public QAccessibleWidget {
 public:
  // Reports the card as a button and adds its expandable, expanded and collapsed flags from
  // TradeBox::expanded().
  explicit TradeBoxAccessible(TradeBox* box) : QAccessibleWidget(box, QAccessible::Button) {}
  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const auto* box = static_cast<const TradeBox*>(widget());
    s.expandable = true;
    s.expanded = box->expanded();
    s.collapsed = !box->expanded();
    return s;
  }
};

// Returns null for every other class so Qt's default interface is used for them.
QAccessibleInterface* tradeBoxAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String("vantory::TradeBox")) {
    if (auto* box = qobject_cast<TradeBox*>(object)) return new TradeBoxAccessible(box);
  }
  return nullptr;
}

}  // namespace

TradeBox::TradeBox(const TradeRow& row, const QString& currency, std::optional<double> price, QWidget* parent)
    : QWidget(parent), row_(row), currency_(currency), price_(price) {
  // The function-local static installs the factory once per process, when the first card is built.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(tradeBoxAccessible);
    return true;
  }();
  static_cast<void>(factoryInstalled);
  setObjectName(QStringLiteral("tradeBox"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(12);

  auto* header = new QHBoxLayout();
  header->setSpacing(8);
  // The pill starts empty with the gain tone; refresh sets the real text and tone.
  side_ = new TonePill(QString(), &VantoryColors::gain, this);
  date_ = new TextLine(QString(), Fonts::body(12.5, QFont::Medium), &VantoryColors::text, this);
  date_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  broker_ = new TextLine(QString(), Fonts::body(12), &VantoryColors::muted, this);
  broker_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  broker_->setObjectName(QStringLiteral("tradeBroker"));
  chevron_ = new Chevron(16, this);
  header->addWidget(side_, 0, Qt::AlignVCenter);
  header->addWidget(date_, 0, Qt::AlignVCenter);
  header->addWidget(broker_, 1, Qt::AlignVCenter);
  header->addWidget(chevron_, 0, Qt::AlignVCenter);
  column->addLayout(header);

  grid_ = new QGridLayout();
  grid_->setHorizontalSpacing(12);
  grid_->setVerticalSpacing(10);
  for (int i = 0; i < kColumns; ++i) grid_->setColumnStretch(i, 1);
  column->addLayout(grid_);

  more_ = new QWidget(this);
  more_->setObjectName(QStringLiteral("tradeMore"));
  auto* moreColumn = new QVBoxLayout(more_);
  moreColumn->setContentsMargins(0, 2, 0, 0);
  moreColumn->setSpacing(12);
  moreGrid_ = new QGridLayout();
  moreGrid_->setHorizontalSpacing(12);
  moreGrid_->setVerticalSpacing(10);
  for (int i = 0; i < kColumns; ++i) moreGrid_->setColumnStretch(i, 1);
  moreColumn->addLayout(moreGrid_);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  edit_ = new PcButton(QString(), PcButton::Look::outlined, more_);
  edit_->setObjectName(QStringLiteral("tradeEdit"));
  delete_ = new PcButton(QString(), PcButton::Look::dangerOutlined, more_);
  delete_->setObjectName(QStringLiteral("tradeDelete"));
  for (PcButton* b : {edit_, delete_}) b->setSize(PcButton::Size::small);
  buttons->addWidget(edit_);
  buttons->addWidget(delete_);
  buttons->addStretch(1);
  moreColumn->addLayout(buttons);
  column->addWidget(more_);
  // Starting at height 0 and hidden lets the first animated expand grow from nothing.
  more_->setMaximumHeight(0);
  more_->hide();

  grow_ = new QPropertyAnimation(more_, "maximumHeight", this);
  grow_->setDuration(kOpenMs);
  grow_->setEasingCurve(QEasingCurve::InOutCubic);
  // After a collapse the panel is hidden so its buttons cannot take focus; after an expand the cap
  // is lifted so the content can grow later.
  connect(grow_, &QPropertyAnimation::finished, this, [this] {
    if (!expanded_) {
      more_->hide();
    } else {
      more_->setMaximumHeight(QWIDGETSIZE_MAX);
    }
  });

  // row_ is read when the button is clicked, so after setRow the signal carries the new row's id.
  connect(edit_, &QPushButton::clicked, this, [this] { Q_EMIT editRequested(row_.id); });
  connect(delete_, &QPushButton::clicked, this, [this] { Q_EMIT deleteRequested(row_.id); });
  refresh();
}

void TradeBox::setRow(const TradeRow& row, const QString& currency, std::optional<double> price) {
  row_ = row;
  currency_ = currency;
  price_ = price;
  refresh();
}

// Stops any running animation first; when not animated, or while the card is not visible, the
// panel jumps straight to its end state.
void TradeBox::setExpanded(bool expanded, bool animated) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  chevron_->setOpen(expanded, animated);
  grow_->stop();
  if (!animated || !isVisible()) {
    more_->setVisible(expanded);
    more_->setMaximumHeight(expanded ? QWIDGETSIZE_MAX : 0);
  } else {
    // The full height is taken from the size hint before showing, as the animation's target.
    const int full = more_->sizeHint().height();
    more_->show();
    // A collapse starts from the current height, so interrupting an expand does not jump; an
    // expand always starts from 0.
    grow_->setStartValue(expanded ? 0 : more_->height());
    grow_->setEndValue(expanded ? full : 0);
    grow_->start();
  }
  announce();
  Q_EMIT expandedChanged(expanded);
}

// Looks a value up by its shown, translated key, first in the main grid and then in the extra one;
// an empty string when no key matches.
QString TradeBox::value(const QString& key) const {
  for (const auto* cells : {&cells_, &moreCells_}) {
    for (const auto& [k, v] : *cells) {
      if (k->text() == key) return v->text();
    }
  }
  return {};
}

// An invalid QColor when no key matches.
QColor TradeBox::valueColor(const QString& key) const {
  for (const auto* cells : {&cells_, &moreCells_}) {
    for (const auto& [k, v] : *cells) {
      if (k->text() == key) return v->color();
    }
  }
  return {};
}

void TradeBox::fill(QGridLayout* grid, std::vector<std::pair<TextLine*, TextLine*>>& cells,
                    const std::vector<TradeCell>& from, double size, QWidget* owner) {
  // The cells stay; only their texts change (a buy and a sell have the same number of figures).
  while (cells.size() < from.size()) {
    // The new cell's index decides its grid position before it is appended.
    const int i = static_cast<int>(cells.size());
    auto* cell = new QWidget(owner);
    auto* stack = new QVBoxLayout(cell);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    auto* key = new TextLine(QString(), Fonts::body(11.5), &VantoryColors::muted, cell);
    auto* value = new TextLine(QString(), Fonts::mono(size), &VantoryColors::text, cell);
    value->setLineHeight(1.25);
    stack->addWidget(key);
    stack->addWidget(value);
    grid->addWidget(cell, i / kColumns, i % kColumns);
    cells.emplace_back(key, value);
  }
  for (std::size_t i = 0; i < from.size(); ++i) {
    cells[i].first->setText(from[i].key);
    cells[i].second->setText(from[i].value);
    cells[i].second->setColor(changeRole(from[i].change));
  }
}

void TradeBox::refresh() {
  // Recomputes every text from the stored row, so currency, price and language changes all pass
  // through here.
  texts_ = tradeCardTexts(row_, currency_, price_);
  side_->setText(texts_.side);
  side_->setTone(texts_.buy ? ColorRef(&VantoryColors::gain) : ColorRef(&VantoryColors::loss));
  date_->setText(texts_.date);
  broker_->setText(texts_.broker);
  fill(grid_, cells_, texts_.figures, 13.5, this);
  fill(moreGrid_, moreCells_, texts_.more, 12.5, more_);
  // Button texts are set here rather than once so a language change retranslates them.
  edit_->setText(tr("Edit"));
  delete_->setText(tr("Delete"));
  announce();
}

// The accessible name is the side and date, e.g. "Buy" followed by the date; the event marks both
// expanded and collapsed as changed so readers ask TradeBoxAccessible::state again.
void TradeBox::announce() {
  setAccessibleName(texts_.side + QStringLiteral(" ") + texts_.date);
  QAccessible::State changed;
  changed.expanded = true;
  changed.collapsed = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
}

void TradeBox::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A focused card gets an accent border and a hovered one a soft accent fill.
  painter.setPen(QPen(hasFocus() ? c.accent : c.border, 1));
  painter.setBrush(underMouse() ? c.accentSoft : c.surface);
  // The half-pixel inset keeps the 1-pixel pen inside the widget so the border is not clipped.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

void TradeBox::mouseReleaseEvent(QMouseEvent* event) {
  // Toggles only when the left button is released inside the card, so dragging off it cancels the
  // click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    setExpanded(!expanded_);
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void TradeBox::keyPressEvent(QKeyEvent* event) {
  // Space, Return and Enter toggle the card like a click; other keys go to QWidget.
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    setExpanded(!expanded_);
    return;
  }
  QWidget::keyPressEvent(event);
}

void TradeBox::changeEvent(QEvent* event) {
  // refresh retranslates every text on the card, including the buttons.
  if (event->type() == QEvent::LanguageChange) refresh();
  QWidget::changeEvent(event);
}

}  // namespace vantory
