#include "ui/desktop/account_gate.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "data/repositories/session_repository.h"
#include "data/services/ban_guard.h"
#include "ui/core/colors.h"
#include "ui/core/fonts.h"

namespace vantory {

AccountGate::AccountGate(BanGuard* banGuard, SessionRepository* session, QWidget* parent)
    : QWidget(parent),
      banGuard_(banGuard),
      session_(session),
      title_(new QLabel(this)),
      body_(new QLabel(this)) {
  setObjectName(QStringLiteral("accountGate"));
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setAlignment(Qt::AlignCenter);
  layout->setSpacing(12);
  title_->setObjectName(QStringLiteral("accountGateTitle"));
  body_->setObjectName(QStringLiteral("accountGateBody"));
  title_->setFont(Fonts::title(21));
  body_->setFont(Fonts::body(15));
  body_->setWordWrap(true);
  body_->setMaximumWidth(520);
  body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  title_->setAlignment(Qt::AlignCenter);
  body_->setAlignment(Qt::AlignCenter);
  layout->addWidget(title_, 0, Qt::AlignHCenter);
  layout->addWidget(body_, 0, Qt::AlignHCenter);
  if (banGuard_ != nullptr) connect(banGuard_, &BanGuard::changed, this, &AccountGate::evaluate);
  if (session_ != nullptr) connect(session_, &SessionRepository::changed, this, &AccountGate::evaluate);
  if (parent != nullptr) parent->installEventFilter(this);
  evaluate();
}

QString AccountGate::title() const {
  switch (kind_) {
    case Kind::banned:
      return tr("This installation is locked");
    case Kind::mustChangePassword:
      return tr("Your password must be changed");
    case Kind::open:
      break;
  }
  return {};
}

QString AccountGate::body() const {
  switch (kind_) {
    case Kind::banned: {
      const QString reason = banGuard_ != nullptr ? banGuard_->banReason().value_or(QString()) : QString();
      const QString intro = tr("The server has locked Vantory on this computer.");
      return reason.isEmpty() ? intro : intro + QStringLiteral("\n\n") + tr("Reason: %1").arg(reason);
    }
    case Kind::mustChangePassword:
      return tr("The server asks for a new password before Vantory can be used with this account.");
    case Kind::open:
      break;
  }
  return {};
}

void AccountGate::evaluate() {
  if (banGuard_ != nullptr && banGuard_->locked()) {
    kind_ = Kind::banned;
  } else if (session_ != nullptr && session_->signedIn() && session_->mustChangePassword()) {
    kind_ = Kind::mustChangePassword;
  } else {
    kind_ = Kind::open;
  }
  retranslate();
  if (parentWidget() != nullptr) setGeometry(parentWidget()->rect());
  setVisible(kind_ != Kind::open);
  if (kind_ != Kind::open) {
    raise();
    setFocus();
  }
}

void AccountGate::retranslate() {
  title_->setText(title());
  body_->setText(body());
  const VantoryColors& c = vantoryColors();
  title_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(c.text)));
  body_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(c.muted)));
}

bool AccountGate::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
    setGeometry(parentWidget()->rect());
    if (isVisible()) raise();
  }
  return QWidget::eventFilter(watched, event);
}

void AccountGate::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), vantoryColors().background);
}

void AccountGate::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ApplicationPaletteChange)
    retranslate();
  QWidget::changeEvent(event);
}

}  // namespace vantory
