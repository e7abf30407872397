#pragma once

// The light and dark themes: the colour set, the Qt palette and one generated style sheet that
// dresses every stock Qt control the program uses. The theme mode is "system", "light" or "dark";
// in system mode the system's light or dark setting is followed while the program runs.

#include <QFont>
#include <QObject>
#include <QPalette>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "ui/core/colors.h"

namespace vantory {

enum class ThemeMode { system, light, dark };

// The preference "theme": "light" and "dark" pick a theme, anything else follows the system.
ThemeMode themeModeFromText(const std::optional<std::string>& text);

// What a theme gives Qt.
struct ThemeData {
  VantoryColors colors;
  QPalette palette;
  QString styleSheet;
};

// Builds the light (dark false) or dark theme.
ThemeData vantoryTheme(bool dark);

class Theme : public QObject {
  Q_OBJECT

 public:
  // The one theme of the application; created on first use.
  static Theme& instance();

  [[nodiscard]] ThemeMode mode() const { return mode_; }
  void setMode(ThemeMode mode);
  [[nodiscard]] bool isDark() const { return dark_; }
  [[nodiscard]] const VantoryColors& colors() const { return colors_; }

  // Where the system's light or dark setting is read; nothing when it cannot be told. Tests put a
  // fixed answer here.
  void setSystemDarkSource(std::function<std::optional<bool>()> source);
  // Reads the system setting again; called when the system announces a change of theme.
  void systemThemeChanged();

  // Installs the current theme on the application (palette, style sheet, fonts).
  void apply();

 Q_SIGNALS:
  // Just before a different theme is installed, so a view can keep a picture of the old one.
  void aboutToChange();
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Theme();
  [[nodiscard]] bool wantsDark() const;
  void update();

  ThemeMode mode_ = ThemeMode::system;
  bool dark_ = true;
  bool applied_ = false;
  VantoryColors colors_;
  std::function<std::optional<bool>()> systemDark_;
  bool systemDarkAtStart_ = false;
};

}  // namespace vantory
