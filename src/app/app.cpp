#include "app/app.h"

#include <QApplication>

#include "app/main_window.h"
#include "app/version.h"

namespace vantory {

StartOptions parseStartOptions(const QStringList& arguments) {
  StartOptions options;
  options.hidden = arguments.contains(QStringLiteral("--hidden"));
  return options;
}

int appMain(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vantory"));
  QApplication::setOrganizationName(QStringLiteral("Tessaly"));
  QApplication::setApplicationVersion(QString::fromLatin1(kAppVersion));

  const StartOptions options = parseStartOptions(QApplication::arguments());
  MainWindow window;
  if (!options.hidden) window.show();
  return QApplication::exec();
}

}  // namespace vantory
