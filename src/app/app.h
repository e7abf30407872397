#pragma once

#include <QStringList>

namespace vantory {

// What the command line asks of the program.
struct StartOptions {
  bool hidden = false;  // "--hidden": start in the tray without showing the window
};

StartOptions parseStartOptions(const QStringList& arguments);

// The application module's entry point: builds the program and runs its event loop. Returns the
// process exit code.
int appMain(int argc, char* argv[]);

}  // namespace vantory
