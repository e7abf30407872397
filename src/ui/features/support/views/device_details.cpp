/*
 * Gathers the details a bug report may carry into a JSON object and adds each key only when its
 * value could be read. collectDeviceDetails fills in the program-wide keys, then has
 * addOperatingSystem add the system's own, which differ by platform at compile time. The result
 * goes to the consent question and, if the user accepts, with the report.
 */
#include "ui/features/support/views/device_details.h"

#include <QApplication>
#include <QDebug>
#include <QLocale>
#include <QSysInfo>
#include <QTimeZone>
#include <QWidget>
#include <cmath>

#include "data/logging.h"
#include "vantory_version.h"

#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace vantory {
namespace {

// A given widget leads to its own top-level window. Without one, the first visible top-level
// widget is taken, and with none visible the screen size is left out.
const QWidget* programWindowOf(const QWidget* view) {
  if (view != nullptr) return view->window();
  for (const QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible()) return w;
  }
  return nullptr;
}

// The operating system: Windows by its display version and build number, any other system by its
// name and kernel.
void addOperatingSystem(Json& details) {
#ifdef Q_OS_WIN
  const QSettings current(
      QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
      QSettings::NativeFormat);
  const QString display = current.value(QStringLiteral("DisplayVersion")).toString();
  const QString build = current.value(QStringLiteral("CurrentBuildNumber")).toString();
  bool numeric = false;
  const qlonglong number = build.toLongLong(&numeric);
  // The Windows keys are added only as a pair: an empty display version or a build that is not a
  // number leaves both out.
  if (display.isEmpty() || !numeric) {
    qCDebug(lcUi).noquote() << "Device details: the Windows version could not be read";
    return;
  }
  details["windows"] = display.toStdString();
  details["build"] = number;
#else
  const QString name = QSysInfo::prettyProductName();
  if (!name.isEmpty() && name != QStringLiteral("unknown")) details["os"] = name.toStdString();
  const QString kernel = QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
  // The kernel line is added only when a version was read; it is trimmed in case the type is
  // empty.
  if (!QSysInfo::kernelVersion().isEmpty()) details["kernel"] = kernel.trimmed().toStdString();
  if (!details.contains("os") && !details.contains("kernel")) {
    qCDebug(lcUi).noquote() << "Device details: the operating system could not be read";
  }
#endif
}

}  // namespace

Json collectDeviceDetails(bool notifications, const QWidget* view) {
  Json details = Json::object();
  details["app_version"] = kAppVersion;
  if (const QWidget* window = programWindowOf(view)) {
    const qreal ratio = window->devicePixelRatioF();
    // Physical pixels are the window's size times its pixel ratio, rounded: 1280 by 800 at 1.5
    // gives 1920x1200.
    const long width = std::lround(window->width() * ratio);
    const long height = std::lround(window->height() * ratio);
    if (width > 0 && height > 0) details["screen"] = std::to_string(width) + "x" + std::to_string(height);
  }
  const QString locale = QLocale::system().name();
  // The C locale is skipped. Otherwise underscores become hyphens, so de_DE is sent as de-DE.
  if (!locale.isEmpty() && locale != QStringLiteral("C")) {
    details["locale"] = QString(locale).replace(QLatin1Char('_'), QLatin1Char('-')).toStdString();
  }
  const QByteArray zone = QTimeZone::systemTimeZoneId();
  if (!zone.isEmpty()) details["time_zone"] = zone.toStdString();
  details["notifications"] = notifications;
  addOperatingSystem(details);
  return details;
}

}  // namespace vantory
