/*
 * Shows the instruments step. InstrumentPickList reads the view model's look-up progress and its
 * list of picks, and keeps one InstrumentPickCard per pick while no look-up is running. Each card
 * sends the user's action for its key back to the model: choose with a candidate, leaveOut, or
 * search with the field's text. The list shows the outcome on its next refresh. Cards are named by
 * the pick's query key and kept in the order of model_->picks(), and refresh hands picks to cards
 * by that index.
 */
#include "ui/features/broker_import/views/instrument_pick_list.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QPainter>
#include <QSignalBlocker>
#include <algorithm>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/panel.h"
#include "ui/core/kit/progress_line.h"
#include "ui/core/kit/text_block.h"
#include "ui/core/kit/text_field.h"
#include "ui/core/kit/text_line.h"
#include "ui/features/broker_import/view_models/broker_import_view_model.h"

namespace vantory {
namespace {

using broker::Resolution;

// The symbol, or the ticker when the symbol is empty, then the name and the place, each joined by
// “ · ” and each only when not empty. The place is exchDisp when set, else exchange. Symbol “ABC”,
// an empty name and exchange “X” give “ABC · X”.
QString candidateText(const Instrument& instrument) {
  QString text = QString::fromStdString(instrument.symbol.empty() ? instrument.ticker : instrument.symbol);
  if (!instrument.name.empty()) text += QStringLiteral(" · ") + QString::fromStdString(instrument.name);
  const std::string place = instrument.exchDisp.value_or(instrument.exchange);
  if (!place.empty()) text += QStringLiteral(" · ") + QString::fromStdString(place);
  return text;
}

}  // namespace

// Three rows: the label with the state on its right, the candidate chooser with the leave-out
// button, and the search field with its button. update sets their texts.
InstrumentPickCard::InstrumentPickCard(BrokerImportViewModel* model, const QString& key, QWidget* parent)
    : QWidget(parent), model_(model), key_(key) {
  setObjectName(QStringLiteral("pickCard"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 14);
  column->setSpacing(8);
  auto* head = new QHBoxLayout();
  label_ = new TextLine({}, Fonts::mono(13.5, QFont::Medium), &VantoryColors::text, this);
  label_->setObjectName(QStringLiteral("pickLabel"));
  head->addWidget(label_, 1);
  state_ = new TextLine({}, Fonts::body(12.5), &VantoryColors::muted, this);
  state_->setObjectName(QStringLiteral("pickState"));
  state_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  head->addWidget(state_, 0);
  column->addLayout(head);

  auto* choose = new QHBoxLayout();
  choose->setSpacing(8);
  candidates_ = new QComboBox(this);
  candidates_->setObjectName(QStringLiteral("pickCandidates"));
  candidates_->setMinimumWidth(300);
  connect(candidates_, &QComboBox::activated, this, [this](int index) {
    // Entry 0 is the prompt or the empty-list message, so choosing it does nothing. Entry n stands
    // for shownTickers_[n-1]. That ticker is looked up again among the model's candidates for this
    // key, so an entry whose ticker is not among them chooses nothing; a chosen instrument that
    // update put first is one such entry.
    if (model_ == nullptr || index <= 0) return;
    const std::string ticker = shownTickers_.at(static_cast<std::size_t>(index - 1));
    for (const InstrumentPick& pick : model_->picks()) {
      if (pick.query.key() != key_) continue;
      for (const Instrument& candidate : pick.candidates) {
        if (candidate.ticker == ticker) {
          model_->choose(key_, candidate);
          return;
        }
      }
    }
  });
  choose->addWidget(candidates_, 1);
  leaveOut_ = new PcButton({}, PcButton::Look::outlined, this);
  leaveOut_->setObjectName(QStringLiteral("pickLeaveOut"));
  connect(leaveOut_, &QPushButton::clicked, this, [this] {
    if (model_ != nullptr) model_->leaveOut(key_);
  });
  choose->addWidget(leaveOut_);
  column->addLayout(choose);

  auto* find = new QHBoxLayout();
  find->setSpacing(8);
  search_ = new PcTextField({}, false, false, this);
  search_->setObjectName(QStringLiteral("pickSearch"));
  find->addWidget(search_, 1);
  searchButton_ = new PcButton({}, PcButton::Look::outlined, this);
  searchButton_->setObjectName(QStringLiteral("pickSearchButton"));
  // The button and Return in the field run the same search. Its return value is discarded; the
  // model's next state shows the result.
  const auto runSearch = [this] {
    if (model_ != nullptr) (void)model_->search(key_, search_->text());
  };
  connect(searchButton_, &QPushButton::clicked, this, runSearch);
  connect(search_, &QLineEdit::returnPressed, this, runSearch);
  find->addWidget(searchButton_);
  column->addLayout(find);
}

// Writes one pick's state into the card. The state word follows a precedence: chosen, then left
// out, then the look-up's result. A resolved pick gets no word.
void InstrumentPickCard::update(const InstrumentPick& pick) {
  label_->setText(pick.label);
  QString state;
  if (pick.chosen) {
    state = tr("Chosen");
  } else if (pick.leftOut) {
    state = tr("Left out");
  } else {
    switch (pick.state) {
      case Resolution::ambiguous:
        state = tr("Several fit");
        break;
      case Resolution::unknown:
        state = tr("Not found");
        break;
      case Resolution::unreachable:
        state = tr("Not looked up");
        break;
      case Resolution::resolved:
        break;
    }
  }
  // An ambiguous pick over 3 rows reads “Several fit · 3 trade(s)”, in the plural form tr picks
  // for %n. The colour is gain when chosen, faint when left out, and loss otherwise.
  state_->setText(tr("%1 · %n trade(s)", nullptr, pick.rows).arg(state));
  state_->setColor(pick.chosen ? &VantoryColors::gain
                               : (pick.leftOut ? &VantoryColors::faint : &VantoryColors::loss));

  // The chooser lists the candidates (and the chosen one, when a search has replaced them).
  std::vector<Instrument> listed = pick.candidates;
  // When a search has replaced the candidates, the chosen instrument is put first, so the chooser
  // can still show it as current.
  if (pick.chosen && std::none_of(listed.begin(), listed.end(),
                                  [&](const Instrument& i) { return i.ticker == pick.chosen->ticker; })) {
    listed.insert(listed.begin(), *pick.chosen);
  }
  // Keeps the clearing, adding and index setting below from emitting the box's signals.
  const QSignalBlocker quiet(candidates_);
  std::vector<std::string> tickers;
  for (const Instrument& i : listed) tickers.push_back(i.ticker);
  // The list is rebuilt only when the tickers differ from those shown, or when the box is still
  // empty, as at the first update where both ticker lists are empty. Otherwise the entries are
  // kept. For an empty list only entry 0's message is renewed, since searchUnreachable can change
  // while the list stays empty.
  if (tickers != shownTickers_ || candidates_->count() == 0) {
    candidates_->clear();
    candidates_->addItem(listed.empty() ? (pick.searchUnreachable ? tr("The search could not be reached")
                                                                  : tr("Nothing found: search below"))
                                        : tr("Choose the instrument…"));
    for (const Instrument& i : listed) candidates_->addItem(candidateText(i));
    shownTickers_ = tickers;
  } else if (listed.empty()) {
    candidates_->setItemText(0, pick.searchUnreachable ? tr("The search could not be reached")
                                                       : tr("Nothing found: search below"));
  }
  // The current index is the chosen ticker's position plus one, for the prompt entry; it is 0 when
  // nothing is chosen. Shown tickers {A, B, C} with B chosen give 2. With duplicate tickers the
  // last match wins.
  int current = 0;
  if (pick.chosen) {
    for (std::size_t i = 0; i < shownTickers_.size(); ++i) {
      if (shownTickers_[i] == pick.chosen->ticker) current = static_cast<int>(i) + 1;
    }
  }
  candidates_->setCurrentIndex(current);
  // An empty list leaves only the message, so the chooser is disabled.
  candidates_->setEnabled(!listed.empty());
  candidates_->setAccessibleName(tr("Instrument for %1").arg(pick.label));
  leaveOut_->setText(tr("Leave out"));
  leaveOut_->setEnabled(!pick.leftOut);
  search_->setHint(tr("Search by name or symbol"));
  search_->setAccessibleName(tr("Search for %1").arg(pick.label));
  // Searching needs the market data service; without it the field and its button are disabled.
  search_->setEnabled(model_ != nullptr && model_->hasMarket());
  searchButton_->setText(tr("Search"));
  searchButton_->setEnabled(model_ != nullptr && model_->hasMarket());
  // Fills in the query's name only while the field is empty, so this line does not replace text
  // the user typed.
  if (search_->text().isEmpty() && !pick.query.name.isEmpty()) search_->setText(pick.query.name);
}

// The half-pixel inset keeps the 1-pixel antialiased border inside the widget, with the same
// corner radius as a panel.
void InstrumentPickCard::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(c.border, 1));
  painter.setBrush(c.surface);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), PcPanel::kRadius, PcPanel::kRadius);
}

// A status line and a progress line first, then the unreachable row with its retry button, then
// the cards' layout, with a final stretch keeping everything at the top.
InstrumentPickList::InstrumentPickList(BrokerImportViewModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("instrumentPickList"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  status_ = new TextBlock({}, Fonts::body(13.5), &VantoryColors::text, this);
  status_->setObjectName(QStringLiteral("instrumentsStatus"));
  column->addWidget(status_);
  progress_ = new ProgressLine(this);
  progress_->setObjectName(QStringLiteral("instrumentsProgress"));
  column->addWidget(progress_);

  unreachable_ = new QWidget(this);
  unreachable_->setObjectName(QStringLiteral("instrumentsUnreachable"));
  auto* line = new QHBoxLayout(unreachable_);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  unreachableText_ = new TextBlock({}, Fonts::body(13, QFont::Medium), &VantoryColors::loss, unreachable_);
  line->addWidget(unreachableText_, 1);
  retry_ = new PcButton({}, PcButton::Look::outlined, unreachable_);
  retry_->setObjectName(QStringLiteral("instrumentsRetry"));
  connect(retry_, &QPushButton::clicked, this, [this] {
    if (model_ != nullptr) (void)model_->retryResolve();
  });
  line->addWidget(retry_, 0, Qt::AlignVCenter);
  column->addWidget(unreachable_);

  list_ = new QVBoxLayout();
  list_->setSpacing(10);
  column->addLayout(list_);
  column->addStretch(1);
}

// A linear search by key; nullptr when no card has it.
InstrumentPickCard* InstrumentPickList::card(const QString& key) const {
  for (InstrumentPickCard* c : cards_) {
    if (c->key() == key) return c;
  }
  return nullptr;
}

// The progress line always gets done of total. The status text changes only while resolving, so
// after the look-up it keeps the summary refresh wrote.
void InstrumentPickList::showProgress() {
  if (model_ == nullptr) return;
  progress_->setProgress(model_->resolveDone(), model_->resolveTotal());
  if (model_->resolving()) {
    status_->setText(
        tr("Looking up the instruments… %1 of %2").arg(model_->resolveDone()).arg(model_->resolveTotal()));
  }
}

void InstrumentPickList::refresh() {
  if (model_ == nullptr) return;
  const bool resolving = model_->resolving();
  progress_->setVisible(resolving);
  showProgress();
  if (!resolving) {
    const int found = model_->resolvedCount();
    // Total counts the found instruments plus every pick not yet chosen: 8 found and 2 unchosen
    // picks read “8 of 10”.
    const int total =
        found + static_cast<int>(std::count_if(model_->picks().begin(), model_->picks().end(),
                                               [](const InstrumentPick& p) { return !p.chosen; }));
    // An empty pick list means nothing waits for the user.
    if (model_->picks().empty()) {
      status_->setText(tr("Every instrument was found: %1 of %2.").arg(found).arg(total));
    } else {
      status_->setText(tr("%1 of %2 instruments found. Choose the others, or leave them out: nothing is "
                          "imported for an instrument you have not confirmed.")
                           .arg(found)
                           .arg(total));
    }
  }
  // The unreachable row is shown only after the look-up has ended. “Try again” is hidden when
  // there is no market data service.
  unreachable_->setVisible(!resolving && model_->serviceUnreachable());
  unreachableText_->setText(model_->hasMarket()
                                ? tr("The market data service could not be reached, so some instruments "
                                     "were not looked up.")
                                : tr("Instruments cannot be looked up without the market data service."));
  retry_->setText(tr("Try again"));
  retry_->setVisible(model_->hasMarket());

  // Cards are kept while their instrument stays, so that the keyboard focus does too.
  std::vector<QString> keys;
  // keys stays empty during a look-up, so every card is removed then and made again afterwards.
  if (!resolving) {
    for (const InstrumentPick& pick : model_->picks()) keys.push_back(pick.query.key());
  }
  std::vector<QString> shown;
  for (InstrumentPickCard* c : cards_) shown.push_back(c->key());
  // Keys are compared in order, so the same keys in a new order also rebuild every card.
  if (keys != shown) {
    // Later: a card may be the sender of the change that rebuilds the list.
    for (InstrumentPickCard* c : cards_) {
      c->hide();
      list_->removeWidget(c);
      c->deleteLater();
    }
    cards_.clear();
    for (const QString& key : keys) {
      auto* c = new InstrumentPickCard(model_, key, this);
      list_->addWidget(c);
      cards_.push_back(c);
    }
  }
  if (resolving) return;
  // Card i gets pick i. The key comparison above makes cards_ match picks() in count and order.
  for (std::size_t i = 0; i < cards_.size(); ++i) cards_[i]->update(model_->picks()[i]);
}

}  // namespace vantory
