#include "app/vantory_app.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "l10n/language.h"
#include "ui/core/theme.h"
#include "ui/desktop/desktop_shell.h"
#include "ui/desktop/router_view.h"

namespace vantory {

bool isFirstRun(const PrefsRepository& prefs, const RecordRepository& records) {
  if (prefs.get("welcomed") == "true") return false;
  for (const auto& entry : records.state().portfolios()) {
    if (!entry.value.deleted) return false;
  }
  return true;
}

RootView::RootView(Router* router, QWidget* parent)
    : QWidget(parent), routerView_(new RouterView(router, this)) {
  setObjectName(QStringLiteral("rootView"));
  connect(&Theme::instance(), &Theme::aboutToChange, this, &RootView::fadeFromSnapshot);
}

void RootView::resizeEvent(QResizeEvent* event) {
  routerView_->setGeometry(rect());
  QWidget::resizeEvent(event);
}

void RootView::fadeFromSnapshot() {
  // The old theme's picture lies over the new one and fades out, linearly.
  if (!isVisible()) return;
  auto* snapshot = new QLabel(this);
  snapshot->setPixmap(grab());
  snapshot->setGeometry(rect());
  snapshot->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* effect = new QGraphicsOpacityEffect(snapshot);
  snapshot->setGraphicsEffect(effect);
  snapshot->show();
  snapshot->raise();
  auto* fade = new QPropertyAnimation(effect, "opacity", snapshot);
  fade->setDuration(kThemeFadeMs);
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  fade->setEasingCurve(QEasingCurve::Linear);
  connect(fade, &QPropertyAnimation::finished, snapshot, &QObject::deleteLater);
  fade->start();
}

VantoryApp::VantoryApp(AppServices services, QObject* parent) : QObject(parent), services_(services) {
  applySettings();
  Router::Redirect firstRun = [this](const RouteState& state) {
    return firstRunRule(isFirstRun(services_.prefs, services_.records), state.path);
  };
  router_ = desktopRouter(std::move(firstRun), views(), this);
}

VantoryApp::~VantoryApp() {
  delete root_;
}

DesktopViews VantoryApp::views() {
  DesktopViews views;
  views.shell = [this](const RouteState&) {
    return new DesktopShell(router_, [this](const QString& key) { return makePanel(key); });
  };
  // (welcome view goes here)
  return views;
}

QWidget* VantoryApp::makePanel(const QString& key) {
  // (portfolio and positions panels go here)
  // (trade panel goes here)
  return DesktopShell::emptyPanel(key);
}

RootView* VantoryApp::rootView() {
  if (root_ == nullptr) root_ = new RootView(router_);
  if (!started_) {
    started_ = true;
    startUp();
  }
  return root_;
}

void VantoryApp::startUp() {
  // 1. Notification taps.
  // (notification taps go here)

  // 3. The sync scheduler, in view while the window is shown.
  // (sync scheduler goes here)

  // 4. The launch payload, after the first frame.
  // (launch payload goes here)

  // 6.–9. Reminder scheduler, alert checker and the 60-second tick.
  // (reminders, alert checker and tick go here)
}

void VantoryApp::applySettings() {
  Language::instance().setPreference(
      QString::fromStdString(services_.prefs.get("locale").value_or(std::string())));
  Theme::instance().setMode(themeModeFromText(services_.prefs.get("theme")));
  Theme::instance().apply();
}

}  // namespace vantory
