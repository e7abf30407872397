/*
 * Holds the program's light-or-dark choice and turns it into a colour set, a QPalette and an
 * application style sheet. Theme is a singleton created on first use, and vantoryColors() reads
 * its current colour set. update() recomputes that set from the mode and the system source
 * whenever either changes. Nothing reaches Qt until apply() first runs. After that, each
 * brightness change sends aboutToChange, swaps the colours, reapplies the palette and sheet, then
 * sends changed; an event filter on the application turns the platform's ThemeChange into a
 * re-check in system mode.
 */
#include "ui/core/theme.h"

#include <QApplication>
#include <QEvent>
#include <QSettings>
#include <QStyleFactory>

#include "ui/core/fonts.h"

namespace vantory {
namespace {

// The style sheet of every stock control; the program's own widgets paint themselves from the
// colour set. Sizes follow the theme: buttons at least 48 high with radius 12, inputs radius 7.
QString buildStyleSheet(const VantoryColors& c) {
  // primary, onPrimary and outline differ between light and dark; the other placeholders map
  // straight to fields of the colour set.
  const QColor primary = pcCreateColour(c);
  const QColor onPrimary = c.dark ? c.onAccent : QColor(Qt::white);
  const QColor outline = c.dark ? c.border : c.strongBorder;
  QString s = QStringLiteral(R"(
* { outline: none; }
QWidget { color: %text; }
QMainWindow, QDialog, QMessageBox { background: %background; }
QToolTip { background: %raised; color: %text; border: 1px solid %border; border-radius: 6px;
           padding: 5px 8px; font-family: "Inter"; font-size: 9pt; }
QLabel { background: transparent; }
QPushButton { font-family: "Inter"; font-size: 11.25pt; font-weight: 600; min-height: 22px;
              min-width: 22px; padding: 12px 18px; border-radius: 12px; border: 1px solid %outline;
              background: transparent; color: %text; }
QPushButton:hover { background: %accentSoft; }
QPushButton:focus { border-color: %accent; }
QPushButton:disabled { color: %faint; border-color: %border; }
QPushButton[variant="filled"] { background: %primary; color: %onPrimary; border: 1px solid %primary; }
QPushButton[variant="filled"]:hover { background: %primaryHover; border-color: %primaryHover; }
QPushButton[variant="filled"]:disabled { background: %raised; color: %faint; border-color: %raised; }
QPushButton[variant="text"] { border: none; color: %primary; padding: 12px 12px; }
QPushButton[variant="text"]:hover { background: %accentSoft; }
QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit {
  background: %inputFill; color: %text; border: 1px solid %border; border-radius: 7px;
  padding: 0px 10px; min-height: 34px; selection-background-color: %accentSoft; selection-color: %text;
  font-family: "Inter"; font-size: 9.75pt; }
QPlainTextEdit, QTextEdit { padding: 8px 10px; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QSpinBox:focus,
QDoubleSpinBox:focus, QDateEdit:focus { border: 2px solid %accent; padding: 0px 9px; }
QLineEdit[error="true"] { border: 1px solid %loss; }
QLineEdit[error="true"]:focus { border: 2px solid %loss; }
QLineEdit:disabled, QComboBox:disabled { color: %faint; }
QComboBox::drop-down { border: none; width: 24px; }
QComboBox QAbstractItemView { background: %surface; border: 1px solid %border; selection-background-color: %accentSoft;
                              selection-color: %text; outline: none; padding: 4px; }
QMenu { background: %surface; border: 1px solid %border; border-radius: 8px; padding: 6px; }
QMenu::item { padding: 7px 16px; border-radius: 6px; color: %text; }
QMenu::item:selected { background: %accentSoft; }
QMenu::item:disabled { color: %faint; }
QMenu::separator { height: 1px; background: %border; margin: 5px 8px; }
QCheckBox, QRadioButton { spacing: 8px; color: %text; }
QCheckBox::indicator, QRadioButton::indicator { width: 16px; height: 16px; border: 1px solid %outline;
                                                background: %inputFill; }
QCheckBox::indicator { border-radius: 4px; }
QRadioButton::indicator { border-radius: 8px; }
QCheckBox::indicator:checked, QRadioButton::indicator:checked { background: %primary; border-color: %primary; }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle { background: %raised; border-radius: 3px; min-height: 32px; min-width: 32px; }
QScrollBar::handle:hover { background: %faint; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QTabBar::tab { background: transparent; color: %muted; padding: 8px 14px; border: none; }
QTabBar::tab:selected { color: %text; border-bottom: 2px solid %accent; }
QListView, QTreeView, QTableView { background: %surface; border: 1px solid %border; border-radius: 8px;
                                   selection-background-color: %accentSoft; selection-color: %text; }
QHeaderView::section { background: %surface; color: %muted; border: none; border-bottom: 1px solid %border;
                       padding: 6px; }
)");
  // lighter(110) brightens by 10 percent and lighter(115) by 15.
  const QColor primaryHover = primary.lighter(c.dark ? 110 : 115);
  // Order matters because replace() works on plain text, so a name must come before any name that
  // is its prefix. %primaryHover comes before %primary and %accentSoft before %accent; the other
  // way round, "%primaryHover" would become the primary colour followed by "Hover".
  const std::pair<const char*, QColor> roles[] = {
      {"%primaryHover", primaryHover},
      {"%onPrimary", onPrimary},
      {"%primary", primary},
      {"%outline", outline},
      {"%background", c.background},
      {"%surface", c.surface},
      {"%inputFill", c.inputFill},
      {"%raised", c.raised},
      {"%border", c.border},
      {"%text", c.text},
      {"%muted", c.muted},
      {"%faint", c.faint},
      {"%accentSoft", c.accentSoft},
      {"%accent", c.accent},
      {"%loss", c.loss},
  };
  for (const auto& [name, colour] : roles) s.replace(QLatin1String(name), cssColor(colour));
  return s;
}

QPalette buildPalette(const VantoryColors& c) {
  QPalette p;
  const QColor primary = pcCreateColour(c);
  // All three groups get the same colours, except the text roles, which turn faint when disabled.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool disabled = g == QPalette::Disabled;
    p.setColor(g, QPalette::Window, c.background);
    p.setColor(g, QPalette::WindowText, disabled ? c.faint : c.text);
    p.setColor(g, QPalette::Base, c.inputFill);
    p.setColor(g, QPalette::AlternateBase, c.surface);
    p.setColor(g, QPalette::Text, disabled ? c.faint : c.text);
    p.setColor(g, QPalette::Button, c.surface);
    p.setColor(g, QPalette::ButtonText, disabled ? c.faint : c.text);
    p.setColor(g, QPalette::BrightText, c.loss);
    p.setColor(g, QPalette::Highlight, primary);
    p.setColor(g, QPalette::HighlightedText, c.dark ? c.onAccent : QColor(Qt::white));
    p.setColor(g, QPalette::ToolTipBase, c.raised);
    p.setColor(g, QPalette::ToolTipText, c.text);
    p.setColor(g, QPalette::PlaceholderText, c.muted);
    p.setColor(g, QPalette::Light, c.raised);
    p.setColor(g, QPalette::Midlight, c.raised);
    p.setColor(g, QPalette::Mid, c.border);
    p.setColor(g, QPalette::Dark, c.border);
    // The shadow alpha is 120 of 255 on dark and 40 on light.
    p.setColor(g, QPalette::Shadow, QColor(0, 0, 0, c.dark ? 120 : 40));
    p.setColor(g, QPalette::Link, c.accent);
    p.setColor(g, QPalette::LinkVisited, c.accent);
  }
  return p;
}

// The system's setting where Qt 6.4 does not report it: Windows keeps it in the registry; elsewhere
// the platform palette the program started with tells light from dark.
std::optional<bool> readSystemDark(bool darkAtStart) {
#if defined(Q_OS_WIN)
  QSettings personalize(
      QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
      QSettings::NativeFormat);
  const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
  // An AppsUseLightTheme of 0 means dark; when the value is absent, the start-up guess is used.
  if (light.isValid()) return light.toInt() == 0;
#endif
  return darkAtStart;
}

}  // namespace

// Any other text, or no text, gives system mode.
ThemeMode themeModeFromText(const std::optional<std::string>& text) {
  if (text == "light") return ThemeMode::light;
  if (text == "dark") return ThemeMode::dark;
  return ThemeMode::system;
}

ThemeData vantoryTheme(bool dark) {
  ThemeData data;
  // The palette and the sheet are built from the same colour set, so stock controls match the
  // program's own widgets.
  data.colors = VantoryColors::forBrightness(dark);
  data.palette = buildPalette(data.colors);
  data.styleSheet = buildStyleSheet(data.colors);
  return data;
}

const VantoryColors& vantoryColors() {
  return Theme::instance().colors();
}

Theme& Theme::instance() {
  // Created on first use and never deleted here, so the returned reference stays valid until the
  // process ends.
  static Theme* theme = new Theme();
  return *theme;
}

Theme::Theme() {
  if (QCoreApplication::instance() != nullptr) {
    // The system brightness is sampled before apply() installs the program's own palette, since
    // afterwards the application palette no longer shows the system's. A lightness below 128 of
    // 255 counts as dark.
    systemDarkAtStart_ = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    QCoreApplication::instance()->installEventFilter(this);
  }
  // This is the default source, and setSystemDarkSource can replace it.
  systemDark_ = [this] { return readSystemDark(systemDarkAtStart_); };
  // The colours exist from construction, before any apply().
  dark_ = wantsDark();
  colors_ = VantoryColors::forBrightness(dark_);
}

bool Theme::wantsDark() const {
  switch (mode_) {
    case ThemeMode::light:
      return false;
    case ThemeMode::dark:
      return true;
    case ThemeMode::system:
      break;
  }
  // Dark is the program's home look; it is kept when the system cannot say.
  return systemDark_ ? systemDark_().value_or(true) : true;
}

void Theme::setMode(ThemeMode mode) {
  mode_ = mode;
  update();
}

void Theme::setSystemDarkSource(std::function<std::optional<bool>()> source) {
  // The new source takes effect at once through update(); with an empty source, system mode comes
  // out dark.
  systemDark_ = std::move(source);
  update();
}

void Theme::systemThemeChanged() {
  // In light or dark mode the system's change is ignored.
  if (mode_ == ThemeMode::system) update();
}

void Theme::update() {
  const bool dark = wantsDark();
  // Nothing happens when the brightness is unchanged and already applied. Before the first apply,
  // the colours are recomputed and changed() is sent even without a change.
  if (dark == dark_ && applied_) return;
  // aboutToChange() is sent only once the theme is live, while colors_ still holds the old set.
  if (applied_) Q_EMIT aboutToChange();
  dark_ = dark;
  // colors_ is updated before apply(), so widgets that restyle on the palette change, such as
  // PcTextField, read the new set.
  colors_ = VantoryColors::forBrightness(dark_);
  if (applied_) apply();
  Q_EMIT changed();
}

void Theme::apply() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // Only a widget application can take the style and the sheet; otherwise apply does nothing and
  // applied_ stays false.
  if (app == nullptr) return;
  Fonts::load();
  // The Fusion style and the base font are set only on the first call; later calls just swap the
  // palette and the sheet.
  if (!applied_) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(Fonts::body(13));
  }
  // applied_ is set here, so every later update() that changes brightness reapplies.
  applied_ = true;
  const ThemeData data = vantoryTheme(dark_);
  QApplication::setPalette(data.palette);
  app->setStyleSheet(data.styleSheet);
}

bool Theme::eventFilter(QObject* watched, QEvent* event) {
  // The platform announces a change of the system's colours with ThemeChange to the application.
  if (watched == QCoreApplication::instance() && event->type() == QEvent::ThemeChange) systemThemeChanged();
  // The event is always passed on, never consumed.
  return QObject::eventFilter(watched, event);
}

}  // namespace vantory
