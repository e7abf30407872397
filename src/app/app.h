#pragma once

#include <QStringList>

class QMessageBox;
class QWidget;

namespace vantory {

class DesktopTray;
class LocalNotifier;
class SingleInstance;

// What the command line asks of the program.
struct StartOptions {
  bool hidden = false;  // "--hidden": start in the tray without showing the window
};

StartOptions parseStartOptions(const QStringList& arguments);

// The message shown when the program cannot start: the database file and the reason. The caller
// owns it.
QMessageBox* startupFailureBox(const QString& databasePath, const QString& reason);

// Wires the tray to the rest of the program: its message stands in for notifications where no
// notification service answers; a later start and a clicked notification bring the window forward;
// the close question is put over `window`.
void connectTray(DesktopTray& tray, LocalNotifier& notifier, SingleInstance& instance, QWidget& window);

// The application module's entry point: opens the database, loads the stores, creates the
// services in their fixed order, shows the root view and runs the event loop. Returns the process
// exit code. With VANTORY_STARTUP_TIMING=1 it prints the time to the first painted frame and the
// resident memory to stderr.
int appMain(int argc, char* argv[]);

}  // namespace vantory
