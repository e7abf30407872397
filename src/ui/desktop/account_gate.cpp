/*
 * Decides which blocking screen, if any, covers the parent widget. A lock from the ban guard wins
 * over a required password change, and with neither the gate hides itself. evaluate runs once at
 * construction and again on every changed signal from the guard or the session. It replaces the
 * child screen only when the kind changes or the screen has gone. An event filter on the parent
 * keeps the gate sized to it, and raises the gate above siblings added later.
 */
#include "ui/desktop/account_gate.h"

#include <QEvent>
#include <QPainter>

#include "data/repositories/session_repository.h"
#include "data/services/ban_guard.h"
#include "ui/core/colors.h"
#include "ui/features/account/views/gate_screens.h"

namespace vantory {

AccountGate::AccountGate(AccountContext context, QWidget* parent)
    : QWidget(parent), context_(context), banGuard_(context.banGuard), session_(context.session) {
  setObjectName(QStringLiteral("accountGate"));
  setFocusPolicy(Qt::StrongFocus);
  if (banGuard_ != nullptr) connect(banGuard_, &BanGuard::changed, this, &AccountGate::evaluate);
  if (session_ != nullptr) connect(session_, &SessionRepository::changed, this, &AccountGate::evaluate);
  if (parent != nullptr) parent->installEventFilter(this);
  evaluate();
}

void AccountGate::evaluate() {
  Kind kind = Kind::open;
  if (banGuard_ != nullptr && banGuard_->locked()) {
    kind = Kind::banned;
  } else if (session_ != nullptr && session_->signedIn() && session_->mustChangePassword()) {
    kind = Kind::mustChangePassword;
  }
  // The second test rebuilds a screen that was destroyed elsewhere while the kind stayed the same;
  // screen_ is a QPointer, so it reads null then and the old screen is not deleted twice.
  if (kind != kind_ || (kind != Kind::open && screen_ == nullptr)) {
    kind_ = kind;
    delete screen_;
    if (kind_ == Kind::banned) screen_ = new LockScreen(banGuard_, this);
    if (kind_ == Kind::mustChangePassword) screen_ = new ChangePasswordScreen(context_, this);
    if (screen_ != nullptr) {
      screen_->setGeometry(rect());
      screen_->show();
    }
  }
  if (parentWidget() != nullptr) setGeometry(parentWidget()->rect());
  setVisible(kind_ != Kind::open);
  if (kind_ != Kind::open) {
    raise();
    setFocus();
  }
}

void AccountGate::resizeEvent(QResizeEvent* event) {
  if (screen_ != nullptr) screen_->setGeometry(rect());
  QWidget::resizeEvent(event);
}

bool AccountGate::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
    setGeometry(parentWidget()->rect());
    // Raising on ChildAdded keeps a widget added to the parent later from covering the gate.
    if (isVisible()) raise();
  }
  return QWidget::eventFilter(watched, event);
}

void AccountGate::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), vantoryColors().background);
}

}  // namespace vantory
