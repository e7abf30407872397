#pragma once

// The settings page ("Settings", a floating window over the main one): account, the four preference
// tiles with their choosers, the tray's options, the data export and import, what the program is,
// and the way to support. Tiles that open what other parts of the program own are actions the app
// passes in; a tile whose action is not given is not shown.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace vantory {

class SettingTile;
class SettingsViewModel;
class TextLine;
struct ImportOutcome;

struct SettingsActions {
  // The notifications sheet, over `context`.
  std::function<void(QWidget* context)> notifications;
  std::function<void()> account;  // the account window
  std::function<void()> tickets;  // the user's tickets
  // Whether support has replied to a ticket: the Tickets tile shows only then. Without it the tile
  // shows whenever its action is given.
  std::function<bool()> ticketsReplied;
  std::function<void()> reportBug;  // a new bug report or ticket
  // The tray's part of the settings, where the program has a tray icon.
  std::function<QWidget*()> traySettings;
  // Where an export is saved and which file is imported; the system's file dialogs when not given.
  // An empty path means the user cancelled.
  std::function<QString(QWidget* parent, const QString& suggestedName)> pickSaveFile;
  std::function<QString(QWidget* parent)> pickOpenFile;
  // Trades from a broker's export file; the tile shows only when given.
  std::function<void()> brokerImport;
};

class MoreScreen : public QWidget {
  Q_OBJECT

 public:
  MoreScreen(SettingsViewModel* model, SettingsActions actions, QWidget* parent = nullptr);

  // The tile with this object name ("currencyTile", "themeTile", ...), or null when not shown.
  [[nodiscard]] SettingTile* tile(const QString& name) const;

  // The choosers, over this page; a row applies its value and closes the sheet.
  void chooseCurrency();
  void chooseTheme();
  void chooseLanguage();
  // Export and import as the tiles run them.
  void exportData();
  QCoro::Task<void> importData();

  static constexpr int kWidth = 640;

 Q_SIGNALS:
  // After an import has shown its outcome (for tests and whoever waits on it).
  void importShown();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  void refresh();
  void showFailure(const QString& text);
  void showImportOutcome(const ImportOutcome& outcome);
  void choose(const QString& title, const QString& name, const QStringList& values, const QStringList& labels,
              const QString& current, const std::function<void(const QString&)>& apply);
  SettingTile* addTile(QVBoxLayout* column, const QString& name, std::function<void()> action);

  QPointer<SettingsViewModel> model_;
  SettingsActions actions_;
  TextLine* title_;
  TextLine* dataTitle_;
  TextLine* aboutTitle_;
  SettingTile* account_ = nullptr;
  SettingTile* currency_ = nullptr;
  SettingTile* notifications_ = nullptr;
  SettingTile* theme_ = nullptr;
  SettingTile* language_ = nullptr;
  SettingTile* export_ = nullptr;
  SettingTile* import_ = nullptr;
  SettingTile* brokerImport_ = nullptr;
  SettingTile* about_ = nullptr;
  SettingTile* tickets_ = nullptr;
  SettingTile* reportBug_ = nullptr;
  qint64 importDone_ = 0;
  qint64 importTotal_ = 0;
};

}  // namespace vantory
