/*
 * Runs the tray icon, its tooltip and menu, and the window's close behaviour through injected
 * services. start shows the icon, hooks up menu picks and window closes, then refreshes on a
 * timer; later calls depend on whether the icon really showed. trayTip and trayMenu build their
 * output only from the optional summary and texts passed in. A close follows the stored
 * close_action preference, quits when no icon is shown, and otherwise emits closeQuestion.
 */
#include "ui/desktop/desktop_tray.h"

#include <QStringList>
#include <exception>

#include "data/repositories/prefs_repository.h"

namespace vantory {
namespace {

// Upper bound on the tooltip's length in QString characters, enforced at the end of trayTip.
constexpr qsizetype kTipMax = 127;
const char* const kCloseActionKey = "close_action";

}  // namespace

TrayTexts trayTexts() {
  return {.open = DesktopTray::tr("Open Vantory"),
          .quit = DesktopTray::tr("Quit"),
          .autostart = DesktopTray::tr("Start at log-in"),
          .portfolioValue = DesktopTray::tr("Portfolio value"),
          .today = DesktopTray::tr("Today"),
          .bestToday = DesktopTray::tr("Best today"),
          .worstToday = DesktopTray::tr("Worst today"),
          .market = DesktopTray::tr("Market")};
}

QString trayTip(const std::optional<TraySummary>& summary) {
  const QString app = QStringLiteral("Vantory");
  // Without a summary, the tip is the application name alone.
  if (!summary) return app;
  QStringList items{app};
  QString head = summary->name + QLatin1Char(' ') + summary->value;
  if (summary->day) head += QStringLiteral(" (") + *summary->day + QLatin1Char(')');
  items.append(head);
  if (summary->best)
    items.append(QStringLiteral("▲ ") + summary->best->first + QLatin1Char(' ') + summary->best->second);
  if (summary->worst)
    items.append(QStringLiteral("▼ ") + summary->worst->first + QLatin1Char(' ') + summary->worst->second);
  if (summary->market) items.append(summary->market->first + QLatin1Char(' ') + summary->market->second);
  const QString separator = QStringLiteral(" · ");
  QString tip = items.join(separator);
  // The portfolio's own item stays: a long name is cut rather than leaving a bare "Vantory".
  while (tip.size() > kTipMax && items.size() > 2) {
    items.removeLast();
    tip = items.join(separator);
  }
  // Still too long: cut to kTipMax - 1 characters and add one ellipsis, so the result is exactly
  // kTipMax long.
  if (tip.size() > kTipMax) tip = tip.left(kTipMax - 1) + QStringLiteral("…");
  return tip;
}

std::vector<TrayMenuRow> trayMenu(const std::optional<TraySummary>& summary, const TrayTexts& texts,
                                  bool autostart) {
  std::vector<TrayMenuRow> rows;
  const QString colon = QStringLiteral(": ");
  // Summary rows have a false third field, unlike the open, autostart and quit rows, and a
  // separator keyed "-" closes them; without a summary only those three rows appear.
  if (summary) {
    rows.push_back({QStringLiteral("value"), texts.portfolioValue + colon + summary->value, false, {}});
    if (summary->day)
      rows.push_back({QStringLiteral("today"), texts.today + colon + *summary->day, false, {}});
    if (summary->best) {
      rows.push_back(
          {QStringLiteral("best"),
           texts.bestToday + colon + summary->best->first + QLatin1Char(' ') + summary->best->second,
           false,
           {}});
    }
    if (summary->worst) {
      rows.push_back(
          {QStringLiteral("worst"),
           texts.worstToday + colon + summary->worst->first + QLatin1Char(' ') + summary->worst->second,
           false,
           {}});
    }
    if (summary->market) {
      rows.push_back(
          {QStringLiteral("market"),
           texts.market + colon + summary->market->first + QLatin1Char(' ') + summary->market->second,
           false,
           {}});
    }
    rows.push_back({QStringLiteral("-"), QString(), false, {}});
  }
  rows.push_back({QStringLiteral("open"), texts.open, true, {}});
  // Only the autostart row passes a value in the last field; every other row leaves it empty.
  rows.push_back({QStringLiteral("autostart"), texts.autostart, true, autostart});
  rows.push_back({QStringLiteral("quit"), texts.quit, true, {}});
  return rows;
}

DesktopTray::DesktopTray(std::unique_ptr<TrayIconService> tray, std::unique_ptr<WindowService> window,
                         std::unique_ptr<AutostartService> autostart, PrefsRepository& prefs,
                         SummarySource summary, TextsSource texts, QObject* parent)
    : QObject(parent),
      tray_(std::move(tray)),
      window_(std::move(window)),
      autostartService_(std::move(autostart)),
      prefs_(prefs),
      summary_(std::move(summary)),
      texts_(std::move(texts)) {
  timer_.setInterval(kRefreshMs);
  connect(&timer_, &QTimer::timeout, this, &DesktopTray::refresh);
}

DesktopTray::~DesktopTray() {
  dispose();
}

void DesktopTray::start(bool hidden) {
  // A second start, or a start after dispose, does nothing.
  if (started_ || disposed_) return;
  started_ = true;
  // Nothing here may keep the window from appearing: a tray that fails is a tray not shown.
  try {
    iconShown_ = tray_->show(kIconPath);
  } catch (const std::exception&) {
    iconShown_ = false;
  }
  try {
    tray_->listen([this] { showWindow(); }, [this](const QString& key) { picked(key); },
                  [this] { Q_EMIT messageClicked(); });
    window_->interceptClose([this] { onClose(); });
    autostart_ = autostartService_->enabled();
    refresh();
    // If any step throws, the steps after it are skipped, which can leave no timer or no close
    // hook, but the window is still shown or hidden below.
    timer_.start();
  } catch (const std::exception&) {
  }
  // Never hidden without an icon to come back through.
  if (hidden && iconShown_) {
    window_->hide();
  } else {
    window_->show();
  }
}

void DesktopTray::refresh() {
  // Also keeps a timer tick that fires after dispose from touching the tray.
  if (!iconShown_ || disposed_) return;
  const std::optional<TraySummary> summary = summary_ ? summary_() : std::nullopt;
  tray_->setTip(trayTip(summary));
  // Texts are fetched on every refresh, so the menu follows a language change.
  tray_->setMenu(trayMenu(summary, texts_ ? texts_() : trayTexts(), autostart_));
}

std::optional<CloseAction> DesktopTray::closeAction() const {
  const std::optional<std::string> stored = prefs_.get(kCloseActionKey);
  // Any other stored value, or none, counts as unanswered and leads onClose to emit closeQuestion.
  if (stored == "tray") return CloseAction::tray;
  if (stored == "quit") return CloseAction::quit;
  return std::nullopt;
}

void DesktopTray::setCloseAction(CloseAction action) {
  prefs_.set(kCloseActionKey, action == CloseAction::tray ? "tray" : "quit");
  Q_EMIT changed();
}

void DesktopTray::setAutostart(bool on) {
  autostartService_->set(on);
  // What is on disk counts, whether or not the change went through.
  autostart_ = autostartService_->enabled();
  refresh();
  Q_EMIT changed();
}

void DesktopTray::answerClose(bool toTray) {
  setCloseAction(toTray ? CloseAction::tray : CloseAction::quit);
  // Choosing the tray while no icon is shown quits instead of hiding the window.
  if (toTray && iconShown_) {
    window_->hide();
  } else {
    quit();
  }
}

void DesktopTray::quit() {
  timer_.stop();
  // Clearing iconShown_ also makes later refresh and showMessage calls do nothing.
  if (iconShown_) tray_->remove();
  iconShown_ = false;
  window_->quitApp();
}

// Stops only the timer and leaves the icon in place; later calls return at once.
void DesktopTray::dispose() {
  if (disposed_) return;
  disposed_ = true;
  timer_.stop();
}

void DesktopTray::showWindow() {
  window_->show();
}

void DesktopTray::showMessage(const QString& title, const QString& body) {
  if (iconShown_) tray_->showMessage(title, body);
}

void DesktopTray::picked(const QString& key) {
  if (key == QStringLiteral("open")) {
    showWindow();
  } else if (key == QStringLiteral("autostart")) {
    // Toggles the cached state; setAutostart then reads the real state back from the service.
    setAutostart(!autostart_);
  } else if (key == QStringLiteral("quit")) {
    quit();
  }
}

void DesktopTray::onClose() {
  // Example: "tray" with an icon hides the window; "quit", or any choice without an icon, quits;
  // nothing stored with an icon shown emits closeQuestion.
  const std::optional<CloseAction> choice = closeAction();
  if (choice == CloseAction::tray && iconShown_) {
    window_->hide();
  } else if (choice == CloseAction::quit || !iconShown_) {
    // Without an icon, a hidden window could never be brought back.
    quit();
  } else {
    Q_EMIT closeQuestion();
  }
}

}  // namespace vantory
