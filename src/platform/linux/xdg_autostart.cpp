/*
 * Turns start at log-in on and off by writing or deleting a desktop entry in the autostart folder,
 * and reads that file back to tell whether it is on. entryPath picks the folder from the
 * constructor's configHome, then XDG_CONFIG_HOME, then ~/.config. command builds the Exec value;
 * set writes it and enabled compares against it, so an entry counts as on only when it names this
 * very executable.
 */
#include "platform/linux/xdg_autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <utility>

namespace vantory {
namespace {

// Quoted as the desktop entry format wants an argument: inside double quotes, `"`, `` ` ``, `$` and
// `\` take a backslash; the string value then escapes every backslash once more.
QString quotedArgument(const QString& argument) {
  // Traced for a"b: the loop gives a\"b, the replace doubles the backslash to a\\"b, and the
  // result is "a\\"b" including the outer quotes.
  QString quoted;
  for (const QChar c : argument) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    quoted += c;
  }
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

XdgAutostart::XdgAutostart(QString executable, QString configHome)
    : executable_(std::move(executable)), configHome_(std::move(configHome)) {}

QString XdgAutostart::entryPath() const {
  QString home = configHome_;
  if (home.isEmpty()) home = qEnvironmentVariable("XDG_CONFIG_HOME");
  // The standard says a relative XDG_CONFIG_HOME is invalid and is to be ignored.
  if (home.isEmpty() || QDir::isRelativePath(home)) home = QDir::homePath() + QStringLiteral("/.config");
  return home + QStringLiteral("/autostart/vantory.desktop");
}

QString XdgAutostart::command() const {
  return quotedArgument(executable_) + QStringLiteral(" --hidden");
}

bool XdgAutostart::enabled() const {
  QFile file(entryPath());
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  bool inEntry = false;
  bool startsThis = false;
  bool switchedOff = false;
  const QString ours = command();
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      // Only keys inside the [Desktop Entry] group count; keys of any other group are skipped.
      inEntry = line == QStringLiteral("[Desktop Entry]");
      continue;
    }
    if (!inEntry) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    const QString key = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed();
    // The Exec value must equal command() exactly, so an entry naming another path counts as off.
    // A later Exec line overrides an earlier one.
    if (key == QStringLiteral("Exec")) startsThis = value == ours;
    // A desktop's own settings switch an entry off without deleting it.
    if ((key == QStringLiteral("Hidden") && value == QStringLiteral("true")) ||
        (key == QStringLiteral("X-GNOME-Autostart-enabled") && value == QStringLiteral("false")))
      switchedOff = true;
  }
  // Both conditions are judged over the whole group, so a switch-off key before or after Exec has
  // the same effect.
  return startsThis && !switchedOff;
}

bool XdgAutostart::set(bool on) {
  const QString path = entryPath();
  // A missing file already means off. Otherwise the result is whether removing it worked.
  if (!on) return !QFile::exists(path) || QFile::remove(path);
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed write
  // leaves any previous entry intact.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
  const QStringList lines{
      QStringLiteral("[Desktop Entry]"),   QStringLiteral("Type=Application"),
      QStringLiteral("Name=Vantory"),      QStringLiteral("Comment=Opens in the tray when you log in"),
      QStringLiteral("Exec=") + command(), QStringLiteral("Icon=com.tessaly.Vantory"),
      QStringLiteral("Terminal=false"),    QStringLiteral("X-GNOME-Autostart-enabled=true"),
  };
  file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
  return file.commit();
}

std::unique_ptr<AutostartService> makeAutostart(const QString& executable) {
  return std::make_unique<XdgAutostart>(executable);
}

}  // namespace vantory
