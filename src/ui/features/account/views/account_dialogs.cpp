/*
 * Builds the account screens' modal questions on PcSheet frames from questionFrame. Each frame
 * gets a column with a title, a text, any caller fields, and a row of answer buttons at the right.
 * Each question awaits awaitAnswer and turns the QDialog result into a value. Cancel rejects, the
 * confirming button accepts, and no button is the default, so Enter stays with the fields. Values
 * picked in click handlers are held in shared_ptr objects shared with the lambdas, so the
 * coroutine can read them after the answer.
 */
#include "ui/features/account/views/account_dialogs.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "ui/core/fonts.h"
#include "ui/core/kit/button.h"
#include "ui/core/kit/field.h"
#include "ui/core/kit/sheet.h"
#include "ui/core/kit/text_block.h"
#include "ui/core/kit/text_field.h"
#include "ui/features/account/view_models/account_view_model.h"

namespace vantory {

namespace {

// The questions' texts (translation context "vantory::AccountDialogs").
class AccountDialogs {
  // This provides a static tr() under the "vantory::AccountDialogs" translation context for these
  // questions' strings.
  Q_DECLARE_TR_FUNCTIONS(vantory::AccountDialogs)
};

QVBoxLayout* accountQuestionColumn(QDialog* dialog) {
  // The layout is installed on the dialog itself, so every question built with this column has the
  // same margins and 12-pixel spacing.
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 22, 24, 18);
  column->setSpacing(12);
  return column;
}

PcButton* accountAnswer(QDialog* dialog, const QString& label, PcButton::Look look,
                        const QString& objectName) {
  // Every answer button, in every question, is made here with the question size and the caller's
  // object name.
  auto* button = new PcButton(label, look, dialog);
  button->setSize(PcButton::Size::question);
  button->setObjectName(objectName);
  // Enter belongs to the fields; no button takes it as the dialog's default.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

// Cancel and one answer at the right of the question's foot.
PcButton* accountAnswerRow(QDialog* dialog, QVBoxLayout* column, const QString& label, PcButton::Look look,
                           const QString& objectName) {
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  PcButton* cancel = accountAnswer(dialog, AccountDialogs::tr("Cancel"), PcButton::Look::plain,
                                   objectName + QStringLiteral("Cancel"));
  PcButton* confirm = accountAnswer(dialog, label, look, objectName + QStringLiteral("Confirm"));
  // Only Cancel is wired here; each caller connects the returned confirm button to its own action.
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  row->addWidget(cancel);
  row->addWidget(confirm);
  column->addSpacing(4);
  column->addLayout(row);
  return confirm;
}

}  // namespace

QCoro::Task<bool> askAccountSwitch(QWidget* context, std::optional<QString> lastUsername) {
  PcSheet* dialog = questionFrame(context, 420);
  dialog->setObjectName(QStringLiteral("accountSwitchDialog"));
  QVBoxLayout* column = accountQuestionColumn(dialog);
  column->addWidget(questionTitle(AccountDialogs::tr("Another account"), dialog));
  QLabel* body = questionText(AccountTexts::switchQuestion(lastUsername), dialog);
  body->setObjectName(QStringLiteral("accountSwitchText"));
  column->addWidget(body);
  PcButton* replace = accountAnswerRow(dialog, column, AccountDialogs::tr("Replace"), PcButton::Look::danger,
                                       QStringLiteral("accountSwitch"));
  QObject::connect(replace, &QPushButton::clicked, dialog, &QDialog::accept);
  const int result = co_await awaitAnswer(dialog);
  // Only Accepted counts as "Replace"; closing the sheet any other way answers false.
  co_return result == QDialog::Accepted;
}

QCoro::Task<std::optional<QString>> askPassword(QWidget* context, QString title, QString explanation,
                                                std::vector<CaptionedField> fields, QString objectName) {
  PcSheet* dialog = questionFrame(context, 400);
  dialog->setObjectName(objectName);
  QVBoxLayout* column = accountQuestionColumn(dialog);
  column->addWidget(questionTitle(title, dialog));
  if (!explanation.isEmpty()) column->addWidget(questionText(explanation, dialog));
  // Caller fields are added in the given order, each captioned, above the password field.
  for (auto& [caption, field] : fields) column->addWidget(new PcField(caption, field, dialog));
  auto* password = new PcTextField();
  password->setObjectName(QStringLiteral("confirmPasswordField"));
  password->setEchoMode(QLineEdit::Password);
  column->addWidget(new PcField(AccountDialogs::tr("Confirm with your password"), password, dialog));
  PcButton* save = accountAnswerRow(dialog, column, AccountDialogs::tr("Save"), PcButton::Look::filled,
                                    QStringLiteral("askPassword"));
  QObject::connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
  // Pressing Enter in the password field accepts, the same as Save.
  QObject::connect(password, &QLineEdit::returnPressed, dialog, &QDialog::accept);
  auto typed = std::make_shared<QString>();
  // The password is read when the dialog is accepted, while the field still exists. The connection
  // uses the field as its context, and the text is stored in the shared string read after the
  // await.
  QObject::connect(dialog, &QDialog::accepted, password, [password, typed] { *typed = password->text(); });
  // Focus goes to the first caller field, or to the password field when there are no caller
  // fields.
  if (!fields.empty()) {
    fields.front().second->setFocus();
  } else {
    password->setFocus();
  }
  const int result = co_await awaitAnswer(dialog);
  // A cancel gives nullopt, so it can be told apart from an accepted empty password, which gives
  // "".
  if (result != QDialog::Accepted) co_return std::nullopt;
  co_return *typed;
}

QCoro::Task<LogOutChoice> askLogOut(QWidget* context) {
  PcSheet* dialog = questionFrame(context, 440);
  dialog->setObjectName(QStringLiteral("logOutDialog"));
  QVBoxLayout* column = accountQuestionColumn(dialog);
  column->addWidget(questionTitle(AccountDialogs::tr("Log out"), dialog));
  column->addWidget(questionText(
      AccountDialogs::tr(
          "Choose what happens to the data on this computer. Everything stays on your account either way."),
      dialog));
  // The choice starts as cancel and is changed only by an option button's handler.
  auto choice = std::make_shared<LogOutChoice>(LogOutChoice::cancel);
  // The lambda captures column and dialog by reference, and it runs only while building, before
  // the await.
  const auto option = [&](const QString& label, const QString& hint, bool danger, LogOutChoice value,
                          const QString& objectName) {
    auto* button =
        new PcButton(label, danger ? PcButton::Look::dangerOutlined : PcButton::Look::outlined, dialog);
    button->setObjectName(objectName);
    button->setSize(PcButton::Size::regular);
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Each option button records its own value and then accepts the dialog.
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, choice, value] {
      *choice = value;
      dialog->accept();
    });
    column->addWidget(button);
    auto* note = new TextBlock(hint, Fonts::body(12.5), &VantoryColors::muted, dialog);
    column->addWidget(note);
  };
  option(AccountDialogs::tr("Log out, keep data on this computer"),
         AccountDialogs::tr("The app keeps working with your data, without syncing."), false,
         LogOutChoice::keepData, QStringLiteral("logOutKeep"));
  option(AccountDialogs::tr("Log out and remove data from this computer"),
         AccountDialogs::tr("Back to the start screen, to log in again or with another account."), true,
         LogOutChoice::removeData, QStringLiteral("logOutRemove"));
  // The bottom row holds only Cancel, because the two options accept the dialog themselves.
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  PcButton* cancel = accountAnswer(dialog, AccountDialogs::tr("Cancel"), PcButton::Look::plain,
                                   QStringLiteral("logOutCancel"));
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  row->addWidget(cancel);
  column->addLayout(row);
  const int result = co_await awaitAnswer(dialog);
  // A rejected or closed sheet answers cancel whatever the stored choice is.
  co_return result == QDialog::Accepted ? *choice : LogOutChoice::cancel;
}

QCoro::Task<bool> askRemoveUnsent(QWidget* context, std::int64_t unsent) {
  PcSheet* dialog = questionFrame(context, 400);
  dialog->setObjectName(QStringLiteral("unsentDialog"));
  QVBoxLayout* column = accountQuestionColumn(dialog);
  column->addWidget(questionTitle(AccountDialogs::tr("Changes not on the server"), dialog));
  // The count decides the singular or plural wording of the warning.
  QLabel* body = questionText(AccountTexts::unsentLoss(unsent), dialog);
  body->setObjectName(QStringLiteral("unsentText"));
  column->addWidget(body);
  PcButton* remove = accountAnswerRow(dialog, column, AccountDialogs::tr("Remove anyway"),
                                      PcButton::Look::danger, QStringLiteral("unsent"));
  QObject::connect(remove, &QPushButton::clicked, dialog, &QDialog::accept);
  const int result = co_await awaitAnswer(dialog);
  co_return result == QDialog::Accepted;
}

}  // namespace vantory
