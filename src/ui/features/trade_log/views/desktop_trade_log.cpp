/*
 * Builds the trade-log index window: a title with an optional import button, an empty-state label,
 * and a scrolling column of one button per ticker. refresh builds the entries from the portfolio
 * view model through tradeLogIndex and runs on construction, on portfolio changes, on theme
 * changes and on language changes. It recreates the buttons only when the entries have changed and
 * otherwise just restyles the existing ones. A button click passes this widget and its ticker to
 * the openTradeLog callback.
 */
#include "ui/features/trade_log/views/desktop_trade_log.h"

#include <QBoxLayout>
#include <QEvent>
#include <QScrollArea>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/chevron.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/theme.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {
namespace {

// One row of the index: the symbol and a chevron pointing on.
QPushButton* entryButton(const QString& symbol, QWidget* parent) {
  // The symbol and chevron are laid out inside the button itself, so the whole row is one click
  // target.
  auto* button = new QPushButton(parent);
  button->setObjectName(QStringLiteral("tradeLogEntry"));
  button->setCursor(Qt::PointingHandCursor);
  button->setAccessibleName(symbol);
  button->setMinimumHeight(48);
  auto* row = new QHBoxLayout(button);
  row->setContentsMargins(14, 0, 12, 0);
  auto* label = new TextLine(symbol, Fonts::mono(14, QFont::Medium), &VantoryColors::text, button);
  label->setObjectName(QStringLiteral("tradeLogEntrySymbol"));
  // The label ignores the mouse so clicks on the text still reach the button.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(label, 1, Qt::AlignVCenter);
  row->addWidget(new Chevron(16, button), 0, Qt::AlignVCenter);
  return button;
}

// Reads the palette on each call, so a refresh after a theme change picks up the new colours.
QString entryCss() {
  const VantoryColors& c = vantoryColors();
  return QStringLiteral(
             "QPushButton#tradeLogEntry { background: %1; border: 1px solid %2; border-radius: 10px; }"
             "QPushButton#tradeLogEntry:hover, QPushButton#tradeLogEntry:focus { background: %3; }")
      .arg(cssColor(c.surface), cssColor(c.border), cssColor(c.accentSoft));
}

}  // namespace

DesktopTradeLog::DesktopTradeLog(PortfolioViewModel* portfolio, OpenTradeLog openTradeLog,
                                 std::function<void()> importFromBroker, QWidget* parent)
    : QWidget(parent), portfolio_(portfolio), open_(std::move(openTradeLog)) {
  setObjectName(QStringLiteral("desktopTradeLog"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, 22, 28, 22);
  column->setSpacing(16);
  title_ = new TextLine(tr("Trade log"), Fonts::title(20), &VantoryColors::text, this);
  title_->setObjectName(QStringLiteral("tradeLogIndexTitle"));
  title_->setLineHeight(1.25);
  // Without a callback no button is made and import_ stays null, which changeEvent checks before
  // retranslating.
  if (importFromBroker) {
    // Beside the title, clear of the window's close button in the corner.
    auto* head = new QHBoxLayout();
    head->setContentsMargins(0, 0, 28, 0);
    head->addWidget(title_, 1);
    import_ = new PcButton(tr("Import from broker"), PcButton::Look::outlined, this);
    import_->setObjectName(QStringLiteral("tradeLogBrokerImport"));
    connect(import_, &QPushButton::clicked, this, std::move(importFromBroker));
    head->addWidget(import_, 0, Qt::AlignVCenter);
    column->addLayout(head);
  } else {
    column->addWidget(title_);
  }

  empty_ = new QLabel(this);
  empty_->setObjectName(QStringLiteral("tradeLogIndexEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  column->addWidget(empty_, 1);

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* box = new QWidget();
  list_ = new QVBoxLayout(box);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(8);
  // The trailing stretch keeps the buttons at the top; refresh inserts each button at count() - 1,
  // just before it.
  list_->addStretch(1);
  scroll_->setWidget(box);
  scroll_->viewport()->setAutoFillBackground(false);
  box->setAutoFillBackground(false);
  column->addWidget(scroll_, 1);

  // With no portfolio at construction nothing is connected and the index stays empty.
  if (portfolio_) connect(portfolio_, &PortfolioViewModel::changed, this, &DesktopTradeLog::refresh);
  connect(&Theme::instance(), &Theme::changed, this, &DesktopTradeLog::refresh);
  refresh();
}

void DesktopTradeLog::refresh() {
  std::vector<TradeLogEntry> entries = portfolio_ ? tradeLogIndex(*portfolio_) : std::vector<TradeLogEntry>{};
  // The text is set on every refresh so a language change rewords it.
  empty_->setText(tr("Nothing here yet. Your pies, gains and positions appear after your first trade."));
  empty_->setVisible(entries.empty());
  scroll_->setVisible(!entries.empty());
  empty_->setStyleSheet(QStringLiteral("QLabel { color: %1; padding: 0 24px; %2 }")
                            .arg(cssColor(vantoryColors().muted), Fonts::bodyCss(13.5, 400)));
  const QString css = entryCss();
  // Unchanged entries with existing buttons only need the new style; this keeps the buttons and
  // their connections as they are.
  if (entries == entries_ && !buttons_.empty()) {
    for (QPushButton* b : buttons_) b->setStyleSheet(css);
    return;
  }
  entries_ = std::move(entries);
  // Deleting a widget removes it from the layout, leaving only the stretch before new buttons go
  // in.
  for (QPushButton* b : buttons_) delete b;
  buttons_.clear();
  QWidget* box = scroll_->widget();
  for (const TradeLogEntry& entry : entries_) {
    QPushButton* button = entryButton(entry.symbol, box);
    button->setStyleSheet(css);
    // The ticker is copied into the lambda because entries_ is replaced on the next refresh that
    // changes it.
    const std::string ticker = entry.ticker;
    connect(button, &QPushButton::clicked, this, [this, ticker] {
      // The callback may be empty, so it is called only when set.
      if (open_) open_(this, ticker);
    });
    list_->insertWidget(list_->count() - 1, button);
    buttons_.push_back(button);
  }
}

// Retranslates the title and import button, then refreshes so the empty text is reworded too.
void DesktopTradeLog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    title_->setText(tr("Trade log"));
    if (import_ != nullptr) import_->setText(tr("Import from broker"));
    refresh();
  }
  QWidget::changeEvent(event);
}

}  // namespace vantory
