#pragma once

// The program's life in the tray: an icon whose tooltip and menu carry today's portfolio figures,
// closing the window into the tray (after asking once), starting at log-in hidden in the tray. The
// system is reached only through the three services of platform/desktop_services.h, so the logic
// runs the same over the real tray and over stand-ins.

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/desktop_services.h"

namespace vantory {

class PrefsRepository;

// What closing the window does once the user has chosen; stored in the preference "close_action".
enum class CloseAction { tray, quit };

// Today's figures of the selected portfolio, as the tray shows them (texts already formatted).
struct TraySummary {
  QString name;
  QString value;
  std::optional<QString> day;
  std::optional<std::pair<QString, QString>> best;    // symbol, percentage
  std::optional<std::pair<QString, QString>> worst;   // symbol, percentage
  std::optional<std::pair<QString, QString>> market;  // index name, percentage
};

struct TrayTexts {
  QString open;
  QString quit;
  QString autostart;
  QString portfolioValue;
  QString today;
  QString bestToday;
  QString worstToday;
  QString market;
};

// The tray texts in the language in force.
TrayTexts trayTexts();

// The tooltip: "Vantory" and the summary's items joined with " · ", the last items (market, worst,
// best) dropped while the text is longer than 127 characters, then cut at 126 characters plus "…".
QString trayTip(const std::optional<TraySummary>& summary);
// The menu: the summary rows (disabled, only those known), a separator, then open, the autostart
// check box and quit.
std::vector<TrayMenuRow> trayMenu(const std::optional<TraySummary>& summary, const TrayTexts& texts,
                                  bool autostart);

class DesktopTray : public QObject {
  Q_OBJECT

 public:
  using SummarySource = std::function<std::optional<TraySummary>()>;
  using TextsSource = std::function<TrayTexts()>;

  static constexpr int kRefreshMs = 60'000;
  static inline const QString kIconPath = QStringLiteral(":/icons/vantory.svg");

  DesktopTray(std::unique_ptr<TrayIconService> tray, std::unique_ptr<WindowService> window,
              std::unique_ptr<AutostartService> autostart, PrefsRepository& prefs, SummarySource summary,
              TextsSource texts, QObject* parent = nullptr);
  ~DesktopTray() override;

  // Sets up the icon, its menu and the close handling, then hides the window (when `hidden` and the
  // icon is shown) or shows it.
  void start(bool hidden);
  // The tooltip and the menu from the current summary, texts and autostart state.
  void refresh();

  [[nodiscard]] std::optional<CloseAction> closeAction() const;
  void setCloseAction(CloseAction action);
  [[nodiscard]] bool autostartEnabled() const { return autostart_; }
  // Changes the entry, then reads it back and refreshes.
  void setAutostart(bool on);
  // The answer to the close question: keep running in the tray, or quit. Stored, then acted on.
  void answerClose(bool toTray);
  // Removes the icon and ends the program.
  void quit();
  void dispose();
  // Brings the window forward (the tray's "Open", a later start, a clicked notification).
  void showWindow();
  // A message from the icon; nothing when it is not shown.
  void showMessage(const QString& title, const QString& body);

  [[nodiscard]] bool iconShown() const { return iconShown_; }
  [[nodiscard]] bool started() const { return started_; }
  [[nodiscard]] WindowService& window() { return *window_; }

 Q_SIGNALS:
  // Closing the window with no stored choice: the shell is to ask the user.
  void closeQuestion();
  // The user clicked a message the icon showed.
  void messageClicked();
  // The autostart state or the close choice changed.
  void changed();

 private:
  void picked(const QString& key);
  void onClose();

  std::unique_ptr<TrayIconService> tray_;
  std::unique_ptr<WindowService> window_;
  std::unique_ptr<AutostartService> autostartService_;
  PrefsRepository& prefs_;
  SummarySource summary_;
  TextsSource texts_;
  QTimer timer_;
  bool autostart_ = false;
  bool iconShown_ = false;
  bool started_ = false;
  bool disposed_ = false;
};

}  // namespace vantory
