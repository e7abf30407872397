#pragma once

// The two screens the gate puts in place of everything else: the lock while this installation is
// banned, and the password change the server demands after support reset the password.

#include <QPointer>
#include <QWidget>

#include "ui/features/account/view_models/account_view_model.h"

class QLabel;

namespace vantory {

class BanGuard;
class PcButton;
class PcTextField;
class TextBlock;

// A block sign, "Access blocked" and the server's reason. It has no controls.
class LockScreen : public QWidget {
  Q_OBJECT

 public:
  explicit LockScreen(BanGuard* banGuard, QWidget* parent = nullptr);
  [[nodiscard]] QString heading() const;
  [[nodiscard]] QString reason() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  QPointer<BanGuard> banGuard_;
  QLabel* icon_;
  TextBlock* heading_;
  TextBlock* reason_;
};

// Current and new password, "Change password" and a way out: "Log out".
class ChangePasswordScreen : public QWidget {
  Q_OBJECT

 public:
  explicit ChangePasswordScreen(AccountContext context, QWidget* parent = nullptr);

  [[nodiscard]] PcTextField* currentField() const { return current_; }
  [[nodiscard]] PcTextField* newField() const { return new_; }
  [[nodiscard]] PcButton* changeButton() const { return change_; }
  [[nodiscard]] PcButton* logOutButton() const { return logOut_; }
  [[nodiscard]] QString errorText() const;
  [[nodiscard]] PasswordChangeForm* form() const { return form_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  void refresh();
  QCoro::Task<> submit();
  QCoro::Task<> logOut();
  PasswordChangeForm* form_;
  TextBlock* heading_;
  TextBlock* text_;
  PcTextField* current_;
  PcTextField* new_;
  QWidget* currentBox_;
  QWidget* newBox_;
  TextBlock* error_;
  PcButton* change_;
  PcButton* logOut_;
};

}  // namespace vantory
