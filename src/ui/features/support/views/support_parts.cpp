/*
 * Builds the pieces the support windows share: the column and title, wrapped and trouble labels,
 * and clickable ticket cards. Each label's style is rebuilt from two dynamic properties, its kind
 * and its size, so restyle can find the labels made here and repaint them in the current theme's
 * colors. restyle finds cards by their object name and resets their sheet. Ticket cards cut their
 * text to at most two lines with twoLines and fix their height to match.
 */
#include "ui/features/support/views/support_parts.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QVariant>
#include <algorithm>

#include "l10n/language.h"
#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/icons.h"
#include "ui/core/kit/count_badge.h"
#include "ui/core/kit/text_line.h"
#include "ui/features/support/view_models/tickets_view_model.h"

namespace vantory::support {
namespace {

const char* kSupportStyleProperty = "supportStyle";
// The width a card's text has in a ticket window, for its cut to two lines.
constexpr int kTicketTextWidth = 440;

// Colors are written into the sheet as literals, so the sheet must be rebuilt when the theme
// changes. A trouble label ignores supportSize and always uses 12.5; any kind other than trouble
// or muted gets the text color.
void styleSupportLabel(QLabel* label) {
  const VantoryColors& c = vantoryColors();
  const QString kind = label->property(kSupportStyleProperty).toString();
  const double size = label->property("supportSize").toDouble();
  if (kind == QStringLiteral("trouble")) {
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; "
                                        "padding: 8px 12px; %3 }")
                             .arg(cssColor(c.loss), cssColor(c.lossSoft), Fonts::bodyCss(12.5, 500)));
  } else {
    label->setStyleSheet(
        QStringLiteral("QLabel { color: %1; %2 }")
            .arg(cssColor(kind == QStringLiteral("muted") ? c.muted : c.text), Fonts::bodyCss(size, 400)));
  }
}

// Used both when a card is built and in restyle, so the card looks the same either way.
QString ticketCardCss() {
  const VantoryColors& c = vantoryColors();
  return QStringLiteral(
             "QPushButton#ticketCard { background: %1; border: 1px solid %2; border-radius: 10px; "
             "text-align: left; }"
             "QPushButton#ticketCard:hover, QPushButton#ticketCard:focus { background: %3; }")
      .arg(cssColor(c.surface), cssColor(c.border), cssColor(c.accentSoft));
}

}  // namespace

QVBoxLayout* windowColumn(QWidget* view) {
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(28, 22, 28, 22);
  column->setSpacing(14);
  return column;
}

TextLine* windowTitle(const QString& text, QWidget* parent) {
  auto* title = new TextLine(text, Fonts::title(20), &VantoryColors::text, parent);
  title->setLineHeight(1.25);
  // Clear of the close button at the top right.
  title->setContentsMargins(0, 0, 28, 0);
  return title;
}

QLabel* wrapped(const QString& text, double size, bool muted, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  // Kind and size are stored on the label so that restyle can rebuild its sheet later.
  label->setProperty(kSupportStyleProperty, muted ? QStringLiteral("muted") : QStringLiteral("text"));
  label->setProperty("supportSize", size);
  styleSupportLabel(label);
  return label;
}

QLabel* troubleLine(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("ticketTrouble"));
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setProperty(kSupportStyleProperty, QStringLiteral("trouble"));
  styleSupportLabel(label);
  // Hidden until setTrouble gives it text.
  label->hide();
  return label;
}

void setTrouble(QLabel* line, const QString& text) {
  line->setText(text);
  // Empty text hides the line, so troubleText's empty result for none clears it.
  line->setVisible(!text.isEmpty());
}

void restyle(QWidget* view) {
  // Only labels carrying the style property are touched; labels styled elsewhere keep their
  // sheets.
  for (QLabel* label : view->findChildren<QLabel*>()) {
    if (label->property(kSupportStyleProperty).isValid()) styleSupportLabel(label);
  }
  for (QPushButton* card : view->findChildren<QPushButton*>(QStringLiteral("ticketCard"))) {
    card->setStyleSheet(ticketCardCss());
  }
}

QString twoLines(const QString& text, const QFont& font, int width) {
  // simplified() turns newlines and runs of spaces into single spaces, so a line break in the text
  // never takes a line of its own.
  QString flat = text.simplified();
  const QFontMetrics metrics(font);
  // What fits on two lines of this width, with room for the words that do not break evenly.
  const int room = std::max(40, width) * 2 - metrics.averageCharWidth() * 6;
  // At width 440 with an average character width of 7, room is 880 - 42 = 838 pixels. Text wider
  // than that is cut with an ellipsis, and shorter text is returned whole. Widths under 40 count
  // as 40.
  if (metrics.horizontalAdvance(flat) <= room) return flat;
  return metrics.elidedText(flat, Qt::ElideRight, room);
}

QPushButton* ticketCard(const TicketSummary& ticket, bool withStatus, bool withIcon, QWidget* parent) {
  const VantoryColors& c = vantoryColors();
  auto* card = new QPushButton(parent);
  card->setObjectName(QStringLiteral("ticketCard"));
  // The ticket's id is stored on the button as a property, for whatever handles its click.
  card->setProperty("ticketId", QVariant::fromValue<qlonglong>(ticket.id));
  card->setCursor(Qt::PointingHandCursor);
  card->setAccessibleName(ticket.displayId);
  card->setStyleSheet(ticketCardCss());
  // As tall as the reference line and the text's one or two lines need; the list keeps its spacing.
  const QFontMetrics bodyMetrics(Fonts::body(13));
  const QString shown = twoLines(ticket.body, Fonts::body(13), kTicketTextWidth);
  // Measured on the cut text: if it is wider than one line's width, it wraps to two lines.
  const int bodyLines = bodyMetrics.horizontalAdvance(shown) > kTicketTextWidth ? 2 : 1;
  card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The height is the margins, the 22 pixels of the head row, the spacing and the body's lines.
  // With a line spacing of 17 and two lines, 12 + 22 + 4 + 34 + 4 + 12 = 88.
  card->setFixedHeight(12 + 22 + 4 + bodyLines * bodyMetrics.lineSpacing() + 4 + 12);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  if (withIcon) {
    auto* icon = new QLabel(card);
    icon->setPixmap(iconPixmap(IconName::mail, c.accent, 20, card->devicePixelRatioF()));
    icon->setFixedSize(22, 22);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon, 0, Qt::AlignTop);
  }
  auto* text = new QVBoxLayout();
  text->setSpacing(4);
  auto* head = new QHBoxLayout();
  head->setSpacing(8);
  auto* reference =
      new TextLine(ticket.displayId, Fonts::mono(13.5, QFont::Bold), &VantoryColors::text, card);
  reference->setObjectName(QStringLiteral("ticketReference"));
  head->addWidget(reference);
  if (withStatus) {
    // Answered is drawn in the accent color and every other status in muted.
    auto* status = new TextLine(ticketStatusLabel(ticket.status), Fonts::body(12, QFont::Medium),
                                ticket.status == QStringLiteral("answered") ? ColorRef(&VantoryColors::accent)
                                                                            : ColorRef(&VantoryColors::muted),
                                card);
    status->setObjectName(QStringLiteral("ticketStatus"));
    head->addWidget(status);
  }
  head->addStretch(1);
  text->addLayout(head);
  auto* body = new QLabel(shown, card);
  body->setObjectName(QStringLiteral("ticketBody"));
  body->setWordWrap(true);
  body->setTextFormat(Qt::PlainText);
  body->setFixedHeight(bodyLines * bodyMetrics.lineSpacing() + 4);
  body->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; %2 }")
                          .arg(cssColor(c.muted), Fonts::bodyCss(13, 400)));
  text->addWidget(body);
  row->addLayout(text, 1);
  if (withStatus) {
    auto* side = new QVBoxLayout();
    side->setSpacing(6);
    // The badge appears only for a positive unread count.
    if (ticket.unread > 0) {
      auto* badge = new CountBadge(ticket.unread, card);
      badge->setObjectName(QStringLiteral("ticketUnread"));
      side->addWidget(badge, 0, Qt::AlignRight);
    }
    // Formatted with the program's current language, not the system's.
    auto* time = new TextLine(ticketTime(ticket.updatedAt, Language::currentName()), Fonts::mono(11.5),
                              &VantoryColors::muted, card);
    time->setObjectName(QStringLiteral("ticketTime"));
    time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    side->addWidget(time, 0, Qt::AlignRight);
    side->addStretch(1);
    row->addLayout(side);
  }
  // Every child lets mouse events through, so hover, focus styling and clicks all land on the
  // button itself.
  for (QWidget* child : card->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  return card;
}

}  // namespace vantory::support
