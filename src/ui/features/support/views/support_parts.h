#pragma once

// Small pieces the ticket views share: the window's column and title, wrapped text in the
// views' styles, and a ticket's summary card.

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <functional>

#include "data/services/ticket_service.h"

class QVBoxLayout;

namespace vantory {

class TextLine;

namespace support {

// The column of a ticket window: margins clear of the window's close button.
QVBoxLayout* windowColumn(QWidget* view);
// The title of a ticket window.
TextLine* windowTitle(const QString& text, QWidget* parent);
// Wrapped running text; `muted` for hints and explanations.
QLabel* wrapped(const QString& text, double size, bool muted, QWidget* parent);
// The line that says why what is shown may be out of date; hidden while it has no text.
QLabel* troubleLine(QWidget* parent);
void setTrouble(QLabel* line, const QString& text);
// `text` on at most two lines: line breaks become spaces and a long text ends in "…".
QString twoLines(const QString& text, const QFont& font, int width);
// Restyles every label of `view` made by `wrapped` and `troubleLine` for the theme in force.
void restyle(QWidget* view);

// One ticket as a card that opens it: the reference in bold with its status, the latest message on
// two lines, the unread count and the time at the right. `icon` puts the unread-mail icon in front.
QPushButton* ticketCard(const TicketSummary& ticket, bool withStatus, bool withIcon, QWidget* parent);

}  // namespace support
}  // namespace vantory
