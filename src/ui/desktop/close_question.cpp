/*
 * Builds the modal close question and turns its three possible results into at most one callback.
 * Keep running accepts, Quit finishes with kQuit, and every other close rejects. askClose opens
 * the dialog with open(), so it does not block. The dialog deletes itself on close, and its
 * finished handler calls answer only for Accepted or kQuit.
 */
#include "ui/desktop/close_question.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace vantory {

CloseQuestion::CloseQuestion(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("closeQuestion"));
  setWindowTitle(tr("Keep Vantory running in the tray?"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(tr("Keep Vantory running in the tray?"), this);
  title->setObjectName(QStringLiteral("closeQuestionTitle"));
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  layout->addWidget(title);
  auto* text =
      new QLabel(tr("Vantory keeps your alerts and reminders going, and shows today's figures when you "
                    "hover its icon by the clock. You can change this in Settings."),
                 this);
  text->setObjectName(QStringLiteral("closeQuestionText"));
  text->setWordWrap(true);
  layout->addWidget(text);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* quit = new QPushButton(tr("Quit"), this);
  quit->setObjectName(QStringLiteral("closeQuestionQuit"));
  // Quit never becomes the default button when it takes focus, so Enter presses Keep running.
  quit->setAutoDefault(false);
  auto* keep = new QPushButton(tr("Keep running"), this);
  keep->setObjectName(QStringLiteral("closeQuestionKeep"));
  keep->setDefault(true);
  buttons->addWidget(quit);
  buttons->addWidget(keep);
  layout->addLayout(buttons);
  // Accepted keeps running, a plain reject is a dismissal; "Quit" is a third answer.
  connect(keep, &QPushButton::clicked, this, &QDialog::accept);
  connect(quit, &QPushButton::clicked, this, [this] { done(kQuit); });
}

CloseQuestion* askClose(QWidget* parent, std::function<void(bool toTray)> answer) {
  auto* dialog = new CloseQuestion(parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The answer is moved into a handler owned by the dialog, so it lives exactly as long as the
  // dialog; a rejection matches neither test and calls nothing.
  QObject::connect(dialog, &QDialog::finished, dialog, [answer = std::move(answer)](int result) {
    if (result == QDialog::Accepted) answer(true);
    if (result == CloseQuestion::kQuit) answer(false);
  });
  dialog->open();
  return dialog;
}

}  // namespace vantory
