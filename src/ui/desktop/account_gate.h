#pragma once

// The gate over every page: while the server holds a ban on this installation, the lock screen with
// the server's reason; otherwise, while the signed-in account must change its password, the password
// change; otherwise nothing. It covers its parent and re-evaluates whenever the ban guard or the
// session notifies. The screens themselves belong to the account feature.

#include <QPointer>
#include <QWidget>

#include "ui/features/account/view_models/account_view_model.h"

namespace vantory {

class AccountGate : public QWidget {
  Q_OBJECT

 public:
  enum class Kind { open, banned, mustChangePassword };

  AccountGate(AccountContext context, QWidget* parent);

  [[nodiscard]] Kind kind() const { return kind_; }
  // The screen shown now (a LockScreen or a ChangePasswordScreen); none while open.
  [[nodiscard]] QWidget* screen() const { return screen_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void evaluate();
  AccountContext context_;
  QPointer<BanGuard> banGuard_;
  QPointer<SessionRepository> session_;
  Kind kind_ = Kind::open;
  QPointer<QWidget> screen_;
};

}  // namespace vantory
