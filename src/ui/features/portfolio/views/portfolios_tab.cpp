/*
 * Lists every portfolio from the view model as a row with a radio mark, name, holdings text and an
 * actions button, and adds buttons to create a portfolio and to move holdings. rebuild rereads the
 * model on each model, theme or language change; rows_ and ids_ are filled in step, so one index
 * gives both a row widget and a portfolio id. The actions button opens a QMenu of
 * PortfolioMenuEntry widgets whose actions start rename or delete. Those and creation run as QCoro
 * coroutines that await a dialog, then check a QPointer to the tab before using it. MoveSheet
 * collects checked holdings and one target, awaits the model's move, and emits moved so the tab
 * closes the sheet and shows the message.
 */
#include "ui/features/portfolio/views/portfolios_tab.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QWidgetAction>
#include <functional>
#include <memory>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"
#include "ui/core/icons.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/field.h"
#include "ui/core/kit/hover_row.h"
#include "ui/core/kit/icon_button.h"
#include "ui/core/kit/notice.h"
#include "ui/core/kit/panel.h"
#include "ui/core/kit/rule.h"
#include "ui/core/kit/sheet.h"
#include "ui/core/kit/text_field.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/kit/text_styles.h"
#include "ui/core/theme.h"
#include "ui/features/portfolio/view_models/portfolio_detail_view_model.h"

namespace vantory {

namespace {

// Gives one rule per role, for example "QCheckBox { color: C; F }", where F is the given font CSS.
QString checkCssFor(const QString& role, const QColor& colour, const QString& font) {
  return QStringLiteral("%1 { color: %2; %3 }").arg(role, cssColor(colour), font);
}

// A radio mark: a ring, filled in the accent colour when selected.
class PortfolioRadioMark : public QWidget {
 public:
  explicit PortfolioRadioMark(bool selected, QWidget* parent = nullptr)
      : QWidget(parent), selected_(selected) {
    // Mouse events pass through the mark to the row under it, so clicking the mark selects the
    // row.
    setFixedSize(18, 18);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const VantoryColors& c = vantoryColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(selected_ ? c.accent : c.muted, 1.6));
    painter.setBrush(Qt::NoBrush);
    // Inset by 1.5 so the 1.6 pen stays inside the 18 by 18 square; the inner disc, inset by 5, is
    // 8 across.
    painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    if (selected_) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(c.accent);
      painter.drawEllipse(QRectF(rect()).adjusted(5, 5, -5, -5));
    }
  }

 private:
  // Fixed at construction; rebuild makes a new mark rather than updating this one.
  bool selected_;
};

// An entry of the actions menu, with an optional note under it.
class PortfolioMenuEntry : public QWidget {
 public:
  // The cursor and text colour are chosen once, from the action's enabled state at construction.
  PortfolioMenuEntry(const QString& text, const QString& note, ColorRef colour, QAction* action,
                     QWidget* parent)
      : QWidget(parent), action_(action) {
    // Hover events make the widget repaint on enter and leave, which the underMouse check in
    // paintEvent needs.
    setAttribute(Qt::WA_Hover);
    setCursor(action->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 8, 14, 8);
    column->setSpacing(2);
    auto* label = new TextLine(text, Fonts::body(13, QFont::Medium),
                               action->isEnabled() ? colour : ColorRef(&VantoryColors::faint), this);
    label->setObjectName(QStringLiteral("entryText"));
    column->addWidget(label);
    if (!note.isEmpty()) {
      auto* hint = new TextLine(note, Fonts::body(11.5), &VantoryColors::muted, this);
      hint->setObjectName(QStringLiteral("entryNote"));
      column->addWidget(hint);
    }
    // The same 200 as the popup offset in openActions.
    setMinimumWidth(200);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Only an enabled entry under the mouse gets the highlight.
    if (!underMouse() || !action_ || !action_->isEnabled()) return;
    QPainter painter(this);
    painter.fillRect(rect(), vantoryColors().accentSoft);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release outside the entry, after dragging off it, triggers nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (!action_ || !action_->isEnabled()) return;
    // The menu is closed before the action runs, so any dialog the action opens appears with the
    // menu gone. The local pointer is checked again after closing, in case the action no longer
    // exists.
    QPointer<QAction> action = action_;
    if (auto* menu = qobject_cast<QMenu*>(parentWidget())) menu->close();
    if (action) action->trigger();
  }

 private:
  QPointer<QAction> action_;
};

QLabel* portfolioDialogTitle(const QString& text, QWidget* parent) {
  QLabel* title = questionTitle(text, parent);
  title->setObjectName(QStringLiteral("dialogTitle"));
  return title;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Dialogs

QCoro::Task<std::optional<QString>> askPortfolioName(QWidget* context, QString title, QString current) {
  // The answer is nullopt for any result other than Accepted, and otherwise the name that
  // validName accepted.
  PcSheet* dialog = questionFrame(context, 380);
  dialog->setObjectName(QStringLiteral("portfolioNameDialog"));
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 22, 24, 18);
  column->setSpacing(14);
  column->addWidget(portfolioDialogTitle(title, dialog));
  auto* field = new PcTextField();
  field->setObjectName(QStringLiteral("portfolioNameField"));
  field->setMaxLength(PortfolioDetailViewModel::kMaxNameLength);
  field->setText(current);
  column->addWidget(new PcField(PortfoliosTab::tr("Portfolio name"), field, dialog));
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* cancel = new PcButton(PortfoliosTab::tr("Cancel"), PcButton::Look::plain, dialog);
  cancel->setObjectName(QStringLiteral("portfolioNameCancel"));
  auto* save = new PcButton(PortfoliosTab::tr("Save"), PcButton::Look::filled, dialog);
  save->setObjectName(QStringLiteral("portfolioNameSave"));
  // Enter belongs to the field, which saves; no button takes it as the dialog's default.
  for (PcButton* b : {cancel, save}) {
    b->setAutoDefault(false);
    b->setDefault(false);
    buttons->addWidget(b);
  }
  column->addLayout(buttons);
  // Shared, because the connected copies of trySave write it and the coroutine reads it after the
  // await.
  auto chosen = std::make_shared<std::optional<QString>>();
  const auto trySave = [dialog, field, chosen] {
    const auto name = PortfolioDetailViewModel::validName(field->text());
    // An invalid name keeps the dialog open, with no message.
    if (!name) return;
    *chosen = name;
    dialog->accept();
  };
  QObject::connect(save, &QPushButton::clicked, dialog, trySave);
  QObject::connect(field, &QLineEdit::returnPressed, dialog, trySave);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  field->setFocus();
  const int answer = co_await awaitAnswer(dialog);
  if (answer != QDialog::Accepted) co_return std::nullopt;
  co_return *chosen;
}

// ---------------------------------------------------------------------------------------------
// MoveSheet

MoveSheet::MoveSheet(PortfolioDetailViewModel* model, QWidget* parent) : QWidget(parent), model_(model) {
  // Makes a checkbox for each move candidate and a radio button for each target. boxes_ and
  // tickers_, and targets_ and targetIds_, are filled in step, and runMove pairs them by index.
  setObjectName(QStringLiteral("moveSheet"));
  const VantoryColors& c = vantoryColors();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 22, 24, 22);
  column->setSpacing(8);
  auto* title = new TextLine(tr("Move holdings"), Fonts::title(19), &VantoryColors::text);
  column->addWidget(title);
  auto* text = new TextLine(tr("Their whole trade history moves with them."), PcText::body(13).font,
                            &VantoryColors::muted);
  column->addWidget(text);
  column->addSpacing(8);

  const QString checkCss = checkCssFor(QStringLiteral("QCheckBox"), c.text, Fonts::bodyCss(14, 600)) +
                           checkCssFor(QStringLiteral("QRadioButton"), c.text, Fonts::bodyCss(14, 500));
  for (const MoveCandidate& candidate : model_->moveCandidates()) {
    auto* box = new QCheckBox(candidate.symbol);
    box->setObjectName(QStringLiteral("moveHolding:") + qs(candidate.ticker));
    box->setStyleSheet(checkCss);
    column->addWidget(box);
    auto* shares = new TextLine(candidate.sharesText, Fonts::mono(12), &VantoryColors::muted);
    // Under the symbol, past the box.
    auto* indent = new QHBoxLayout();
    // The left margin of 26 puts the share text under the symbol, past the box.
    indent->setContentsMargins(26, 0, 0, 6);
    indent->addWidget(shares);
    column->addLayout(indent);
    boxes_.push_back(box);
    tickers_.push_back(candidate.ticker);
    connect(box, &QCheckBox::toggled, this, &MoveSheet::refreshButton);
  }

  column->addSpacing(10);
  column->addWidget(new TextLine(tr("Move to"), Fonts::title(15), &VantoryColors::text));
  // A QButtonGroup is exclusive by default, so at most one target is checked.
  auto* group = new QButtonGroup(this);
  for (const PortfolioRef& target : model_->moveTargets()) {
    auto* radio = new QRadioButton(qs(target.name));
    radio->setObjectName(QStringLiteral("moveTarget:") + qs(target.id));
    radio->setStyleSheet(checkCss);
    group->addButton(radio);
    column->addWidget(radio);
    targets_.push_back(radio);
    targetIds_.push_back(target.id);
    connect(radio, &QRadioButton::toggled, this, &MoveSheet::refreshButton);
  }

  error_ = new TextLine(QString(), PcText::body(12.5).font, &VantoryColors::loss);
  error_->setObjectName(QStringLiteral("moveError"));
  error_->hide();
  column->addSpacing(6);
  column->addWidget(error_);
  move_ = new PcButton(QString(), PcButton::Look::filled);
  move_->setObjectName(QStringLiteral("moveConfirm"));
  move_->setSize(PcButton::Size::regular);
  column->addSpacing(6);
  column->addWidget(move_);
  // The task is dropped; the coroutine continues on its own after each await.
  connect(move_, &QPushButton::clicked, this, [this] { static_cast<void>(runMove()); });
  // Nothing is checked yet, so the button starts disabled.
  refreshButton();
}

// For example, two holdings checked and a target chosen gives "Move 2", enabled unless the model
// is already moving; no holdings checked gives "Move holdings", disabled.
void MoveSheet::refreshButton() {
  int chosen = 0;
  for (QCheckBox* box : boxes_) chosen += box->isChecked() ? 1 : 0;
  bool target = false;
  for (QRadioButton* radio : targets_) target = target || radio->isChecked();
  move_->setText(chosen == 0 ? tr("Move holdings") : tr("Move %1").arg(chosen));
  move_->setEnabled(chosen > 0 && target && model_ && !model_->moving());
}

QString MoveSheet::errorText() const {
  return error_->isHidden() ? QString() : error_->text();
}

QCoro::Task<void> MoveSheet::runMove() {
  if (!model_) co_return;
  std::vector<std::string> chosen;
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    if (boxes_[i]->isChecked()) chosen.push_back(tickers_[i]);
  }
  std::string target;
  for (std::size_t i = 0; i < targets_.size(); ++i) {
    // The last checked radio wins; since the group is exclusive, there is only one.
    if (targets_[i]->isChecked()) target = targetIds_[i];
  }
  if (chosen.empty() || target.empty()) co_return;
  QPointer<MoveSheet> self(this);
  // Disabled for the length of the await, so a second click cannot start a second move.
  move_->setEnabled(false);
  const DetailOutcome outcome = co_await model_->move(std::move(chosen), std::move(target));
  // Stops if the sheet was destroyed while it waited.
  if (!self) co_return;
  if (outcome.ok) {
    // On success the button is not re-enabled; the tab closes the sheet in response to moved.
    Q_EMIT moved(outcome.message);
    co_return;
  }
  if (!outcome.message.isEmpty()) {
    error_->setText(outcome.message);
    error_->show();
  }
  // After a failure the button is re-enabled only if the checks still allow it and the model is no
  // longer moving.
  refreshButton();
}

// ---------------------------------------------------------------------------------------------
// PortfoliosTab

PortfoliosTab::PortfoliosTab(PortfolioDetailViewModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
  // The panel holds listBox_, whose layout list_ rebuild empties and fills; the buttons sit below
  // it.
  setObjectName(QStringLiteral("portfoliosTab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  auto* panel = new PcPanel();
  panel->setObjectName(QStringLiteral("portfolioList"));
  panel->setPadding(8);
  listBox_ = new QWidget();
  list_ = new QVBoxLayout(listBox_);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(0);
  panel->setBody(listBox_);
  column->addWidget(panel);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(10);
  new_ = new PcButton(QString(), PcButton::Look::outlined);
  new_->setObjectName(QStringLiteral("newPortfolio"));
  move_ = new PcButton(QString(), PcButton::Look::outlined);
  move_->setObjectName(QStringLiteral("moveHoldings"));
  buttons->addWidget(new_);
  buttons->addWidget(move_);
  buttons->addStretch(1);
  column->addLayout(buttons);
  // The task is dropped; the coroutine finishes on its own.
  connect(new_, &QPushButton::clicked, this, [this] { static_cast<void>(createPortfolio()); });
  connect(move_, &QPushButton::clicked, this, &PortfoliosTab::openMoveSheet);

  connect(model_, &PortfolioDetailViewModel::changed, this, &PortfoliosTab::rebuild);
  connect(&Theme::instance(), &Theme::changed, this, &PortfoliosTab::rebuild);
  rebuild();
}

void PortfoliosTab::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) rebuild();
  QWidget::changeEvent(event);
}

void PortfoliosTab::rebuild() {
  if (!model_) return;
  new_->setText(tr("New portfolio"));
  move_->setText(tr("Move holdings"));
  // Shown only when the model allows a move; openMoveSheet checks the same condition again.
  move_->setVisible(model_->canMove());

  // Deleted later, because a row's own click can lead to select, a model change and this rebuild
  // while that row is still handling its click.
  for (QWidget* row : rows_) {
    row->hide();
    row->deleteLater();
  }
  rows_.clear();
  ids_.clear();
  // Empties the layout. Rules are deleted here, rows were already scheduled above, and deleting
  // the layout item leaves its widget alone.
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* w = item->widget(); w != nullptr && qobject_cast<Rule*>(w) != nullptr) w->deleteLater();
    delete item;
  }

  bool first = true;
  for (const DetailPortfolio& p : model_->portfolioRows()) {
    if (!first) list_->addWidget(new Rule());
    first = false;
    const std::string id = p.id;
    // A click anywhere but its menu button selects it.
    auto* row = new HoverRow([this, id] {
      // The result of select is dropped; the rebuild that follows a model change shows the new
      // selection.
      if (model_) static_cast<void>(model_->select(id));
    });
    row->setObjectName(QStringLiteral("portfolioRow"));
    // rowSelected reads this property back.
    row->setProperty("selected", p.selected);
    row->setAccessibleName(p.name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 10, 6, 10);
    line->setSpacing(12);
    line->addWidget(new PortfolioRadioMark(p.selected), 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    auto* name =
        new TextLine(p.name, PcText::body(14, std::nullopt, QFont::DemiBold).font, &VantoryColors::text);
    name->setObjectName(QStringLiteral("portfolioName"));
    names->addWidget(name);
    auto* count = new TextLine(p.holdingsText, PcText::body(12).font, &VantoryColors::muted);
    count->setObjectName(QStringLiteral("portfolioHoldings"));
    names->addWidget(count);
    line->addLayout(names, 1);
    auto* actions = new PcIconButton(IconName::moreVert, 32, 18, tr("Portfolio actions"));
    actions->setObjectName(QStringLiteral("portfolioActions"));
    // The row's position in rows_ before the push, which is also its position in ids_.
    const int index = static_cast<int>(rows_.size());
    // Captures the index, not the id; openActions looks up the id, and the index stays valid until
    // the next rebuild.
    connect(actions, &QAbstractButton::clicked, this, [this, index] { openActions(index); });
    line->addWidget(actions, 0, Qt::AlignVCenter);
    list_->addWidget(row);
    rows_.push_back(row);
    ids_.push_back(p.id);
  }
}

int PortfoliosTab::rowCount() const {
  return static_cast<int>(rows_.size());
}

QWidget* PortfoliosTab::row(int index) const {
  // at() throws on an index outside the rows.
  return rows_.at(static_cast<std::size_t>(index));
}

QString PortfoliosTab::rowText(int index) const {
  // Joins the two lines as "name · holdings".
  QWidget* r = row(index);
  return r->findChild<TextLine*>(QStringLiteral("portfolioName"))->text() + QStringLiteral(" · ") +
         r->findChild<TextLine*>(QStringLiteral("portfolioHoldings"))->text();
}

bool PortfoliosTab::rowSelected(int index) const {
  return row(index)->property("selected").toBool();
}

QAbstractButton* PortfoliosTab::actionsButton(int index) const {
  return row(index)->findChild<QAbstractButton*>(QStringLiteral("portfolioActions"));
}

void PortfoliosTab::openActions(int index) {
  // Ignores indices from an older rebuild that are now out of range.
  if (!model_ || index < 0 || index >= rowCount()) return;
  const std::string id = ids_[static_cast<std::size_t>(index)];
  // Deleting the previous menu also deletes its actions and entries, so only one menu exists at a
  // time.
  delete menu_;
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("portfolioActionsMenu"));
  menu_->setStyleSheet(QStringLiteral("QMenu { background: %1; border: 1px solid %2; padding: 4px 0; }")
                           .arg(cssColor(vantoryColors().surface), cssColor(vantoryColors().border)));

  auto* rename = new QWidgetAction(menu_);
  rename->setText(tr("Rename"));
  rename->setDefaultWidget(
      new PortfolioMenuEntry(rename->text(), QString(), &VantoryColors::text, rename, menu_));
  connect(rename, &QAction::triggered, this, [this, id] { static_cast<void>(renamePortfolio(id)); });
  menu_->addAction(rename);

  // When the model refuses deletion the entry stays visible, but it is disabled and carries a
  // note.
  const bool deletable = model_->canDelete();
  auto* remove = new QWidgetAction(menu_);
  remove->setText(tr("Delete portfolio"));
  remove->setEnabled(deletable);
  remove->setDefaultWidget(
      new PortfolioMenuEntry(remove->text(), deletable ? QString() : tr("You need at least one portfolio."),
                             &VantoryColors::loss, remove, menu_));
  connect(remove, &QAction::triggered, this, [this, id] { static_cast<void>(deletePortfolio(id)); });
  menu_->addAction(remove);

  QAbstractButton* anchor = actionsButton(index);
  // Places the menu 2 below the button, starting 200 left of the button's right edge; for a button
  // 32 wide that is 168 left of its left edge.
  menu_->popup(anchor->mapToGlobal(QPoint(anchor->width() - 200, anchor->height() + 2)));
}

// After each await it checks that the tab still exists; a notice appears only for a failure that
// has a message.
QCoro::Task<void> PortfoliosTab::createPortfolio() {
  QPointer<PortfoliosTab> self(this);
  const std::optional<QString> name = co_await askPortfolioName(this, tr("New portfolio"), QString());
  if (!self || !model_ || !name) co_return;
  const DetailOutcome outcome = co_await model_->create(*name);
  if (self && !outcome.ok && !outcome.message.isEmpty()) showNotice(this, outcome.message);
}

QCoro::Task<void> PortfoliosTab::renamePortfolio(std::string id) {
  if (!model_) co_return;
  QPointer<PortfoliosTab> self(this);
  // The current name is read before the dialog opens and fills the field.
  const QString current = model_->nameOf(id);
  const std::optional<QString> name = co_await askPortfolioName(this, tr("Rename portfolio"), current);
  if (!self || !model_ || !name) co_return;
  // The rename happens at once after the dialog, with no further await.
  const DetailOutcome outcome = model_->rename(id, *name);
  if (!outcome.ok && !outcome.message.isEmpty()) showNotice(this, outcome.message);
}

QCoro::Task<void> PortfoliosTab::deletePortfolio(std::string id) {
  if (!model_) co_return;
  QPointer<PortfoliosTab> self(this);
  PcSheet* dialog = questionFrame(this, 380);
  dialog->setObjectName(QStringLiteral("portfolioDeleteDialog"));
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 22, 24, 18);
  column->setSpacing(12);
  column->addWidget(portfolioDialogTitle(tr("Delete %1?").arg(model_->nameOf(id)), dialog));
  column->addWidget(questionText(tr("Its trades are hidden with it. You can't undo this here."), dialog));
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* cancel = new PcButton(tr("Cancel"), PcButton::Look::plain, dialog);
  cancel->setObjectName(QStringLiteral("portfolioDeleteCancel"));
  auto* confirm = new PcButton(tr("Delete"), PcButton::Look::danger, dialog);
  confirm->setObjectName(QStringLiteral("portfolioDeleteConfirm"));
  // Neither button becomes the default through focus.
  cancel->setAutoDefault(false);
  confirm->setAutoDefault(false);
  buttons->addWidget(cancel);
  buttons->addWidget(confirm);
  column->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
  const int answer = co_await awaitAnswer(dialog);
  // Deletes only after an explicit Accepted and only while the tab still exists.
  if (!self || !model_ || answer != QDialog::Accepted) co_return;
  const DetailOutcome outcome = model_->remove(id);
  if (!outcome.ok && !outcome.message.isEmpty()) showNotice(this, outcome.message);
}

void PortfoliosTab::openMoveSheet() {
  if (!model_ || !model_->canMove()) return;
  auto* sheet = new MoveSheet(model_);
  // The sheet goes into a bottom sheet frame; a new MoveSheet is made each time, so its lists
  // reflect the model now.
  PcSheet* frame = showBottomSheet(this, sheet);
  frame->setObjectName(QStringLiteral("moveSheetFrame"));
  QPointer<PortfoliosTab> self(this);
  // The frame is the connection's context, so the connection ends with the frame; the notice goes
  // to the tab only if it still exists.
  connect(sheet, &MoveSheet::moved, frame, [frame, self](const QString& message) {
    frame->accept();
    if (self) showNotice(self, message);
  });
}

}  // namespace vantory
