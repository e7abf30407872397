#pragma once

// One alert check without a window, for a system scheduler (cron, a systemd timer):
// `vantory --background-check`. Opens the database and the quote service, checks once and exits:
// 0 when the check ran or stood down for the foreground program, 1 when it failed or could not run
// because no notification service answers (it then checks nothing, so nothing fires unseen).

namespace vantory {

int runBackgroundCheck(int argc, char* argv[]);

}  // namespace vantory
