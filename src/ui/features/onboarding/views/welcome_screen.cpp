/*
 * Builds the first-run screen: a drawn logo, a heading, a line of text, three buttons and a footer
 * in one centred column. Two of the buttons only push an account route on the router. The third
 * runs a coroutine that creates and selects a portfolio through the portfolio view model, stores
 * the "welcomed" preference and sends the router to the home route. While that coroutine runs,
 * setWorking disables all three buttons. Texts and colours are set again whenever the language or
 * the application palette changes.
 */
#include "ui/features/onboarding/views/welcome_screen.h"

#include <QBoxLayout>
#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <exception>
#include <string>

#include "data/logging.h"
#include "data/repositories/prefs_repository.h"
#include "ui/core/fonts.h"
#include "ui/core/router.h"
#include "ui/core/theme.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {

// ---------------------------------------------------------------------------------------------
// LogoMark

LogoMark::LogoMark(QWidget* parent) : QWidget(parent) {
  // Fixed at kSide in both directions, so the layout neither stretches nor squeezes the mark.
  setFixedSize(kSide, kSide);
  setAttribute(Qt::WA_TranslucentBackground);
}

void LogoMark::paintEvent(QPaintEvent*) {
  const VantoryColors& c = vantoryColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(c.border, 1));
  painter.setBrush(c.dark ? QColor::fromRgb(0x13, 0x1A, 0x26) : c.surface);
  // The half-pixel inset places the 1-pixel border stroke inside the widget's pixels rather than
  // on its edge, where half of the stroke would be clipped.
  painter.drawRoundedRect(QRectF(0.5, 0.5, kSide - 1.0, kSide - 1.0), 14, 14);
  // The bars live on a 20-unit grid that spans 26/56 of the box, centred.
  const double unit = 26.0 / 20.0;
  // With kSide 56, unit is 1.3 and origin is (56 − 26) / 2 = 15. Each bar's top plus its height is
  // 16 grid units, so all three bars share a bottom edge at 15 + 16 × 1.3 = 35.8, while their tops
  // rise from 29.3 to 25.4 to 21.5.
  const double origin = (kSide - 20 * unit) / 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(c.accent);
  const double xs[] = {3, 8.5, 14};
  const double tops[] = {11, 8, 5};
  const double heights[] = {5, 8, 11};
  for (int i = 0; i < 3; ++i) {
    const QRectF bar(origin + xs[i] * unit, origin + tops[i] * unit, 3 * unit, heights[i] * unit);
    painter.drawRoundedRect(bar, 0.8 * unit, 0.8 * unit);
  }
}

// ---------------------------------------------------------------------------------------------
// WelcomeScreen

namespace {

// Word wrap lets long translated texts break over several lines instead of widening the column.
QLabel* wrappedLabel(const QFont& font, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  return label;
}

}  // namespace

WelcomeScreen::WelcomeScreen(PortfolioViewModel* portfolio, PrefsRepository& prefs, Router* router,
                             QWidget* parent)
    : QWidget(parent), vm_(portfolio), prefs_(prefs), router_(router) {
  setObjectName(QStringLiteral("welcomeScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 48, 24, 32);
  column->setSpacing(0);
  // Matching stretches above and below centre the column vertically; the fixed spacings between
  // the items don't grow.
  column->addStretch(1);
  column->addWidget(new LogoMark(this), 0, Qt::AlignHCenter);
  column->addSpacing(22);
  heading_ = wrappedLabel(Fonts::title(26, -0.01), this);
  heading_->setObjectName(QStringLiteral("welcomeHeading"));
  column->addWidget(heading_);
  column->addSpacing(10);
  text_ = wrappedLabel(Fonts::body(14.5), this);
  text_->setObjectName(QStringLiteral("welcomeText"));
  column->addWidget(text_);
  column->addSpacing(28);

  create_ = new QPushButton(this);
  create_->setObjectName(QStringLiteral("welcomeCreateAccount"));
  create_->setProperty("variant", QStringLiteral("filled"));
  logIn_ = new QPushButton(this);
  logIn_->setObjectName(QStringLiteral("welcomeLogIn"));
  continue_ = new QPushButton(this);
  continue_->setObjectName(QStringLiteral("welcomeContinue"));
  continue_->setProperty("variant", QStringLiteral("text"));
  // Each button is followed by 10 pixels, so with the 14 added after the loop the footer sits 24
  // pixels below the last button.
  for (QPushButton* b : {create_, logIn_, continue_}) {
    b->setCursor(Qt::PointingHandCursor);
    column->addWidget(b);
    column->addSpacing(10);
  }
  column->addSpacing(14);
  footer_ = wrappedLabel(Fonts::body(12.5), this);
  footer_->setObjectName(QStringLiteral("welcomeFooter"));
  column->addWidget(footer_);
  column->addStretch(1);

  connect(create_, &QPushButton::clicked, this,
          [this] { router_->push(QStringLiteral("/account?create=1")); });
  connect(logIn_, &QPushButton::clicked, this, [this] { router_->push(QStringLiteral("/account")); });
  // The returned task is discarded, so the click handler does not wait for it; the working flag
  // stops repeated clicks from starting a second run.
  connect(continue_, &QPushButton::clicked, this, [this] { static_cast<void>(continueWithoutAccount()); });
  // The labels and buttons were created without text; this call fills them and sets their colours.
  retranslate();
}

void WelcomeScreen::retranslate() {
  const VantoryColors& c = vantoryColors();
  heading_->setText(tr("Welcome to Vantory"));
  text_->setText(tr(
      "Keep track of your trades and what they're worth. With an account your portfolios are backed up and "
      "synced to your other devices."));
  create_->setText(tr("Create account"));
  logIn_->setText(tr("Log in"));
  continue_->setText(tr("Continue without account"));
  footer_->setText(tr(
      "Without an account everything stays on this computer only. You can create one later under Account."));
  heading_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(c.text)));
  text_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(c.muted)));
  footer_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(c.muted)));
}

// A palette change also runs retranslate, because that is where the theme colours are applied to
// the three labels.
void WelcomeScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ApplicationPaletteChange)
    retranslate();
  QWidget::changeEvent(event);
}

void WelcomeScreen::setWorking(bool working) {
  working_ = working;
  for (QPushButton* b : {create_, logIn_, continue_}) b->setEnabled(!working);
}

QCoro::Task<void> WelcomeScreen::continueWithoutAccount() {
  // Ignored while a run is in progress or when there is no view model, so a double click creates
  // one portfolio, not two.
  if (working_ || !vm_) co_return;
  // Both guards are checked after the awaits, because the screen or the view model may be deleted
  // while the portfolio is being created or selected.
  QPointer<WelcomeScreen> self(this);
  QPointer<PortfolioViewModel> vm = vm_;
  setWorking(true);
  try {
    std::string name = "Main";
    const std::string id = co_await vm->createPortfolio(std::move(name));
    if (!vm) co_return;
    co_await vm->select(id);
  } catch (const std::exception& e) {
    // Nothing was stored, or only the portfolio: the user may try again.
    qCWarning(lcUi).noquote() << QStringLiteral("Welcome: ") + QString::fromUtf8(e.what());
    // The buttons are enabled again only on failure; on success the screen is left by navigation.
    if (self) self->setWorking(false);
    co_return;
  }
  if (!self) co_return;
  // Written only after both awaits have succeeded and the screen still exists.
  prefs_.set("welcomed", "true");
  // The router replaces this view; nothing of it is touched afterwards.
  Router* router = router_;
  router->go(QStringLiteral("/home"));
}

}  // namespace vantory
