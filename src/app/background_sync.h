#pragma once

namespace vantory {

// "vantory --background-sync": one sync pass without a window, for the system's scheduler. Opens the
// database (VANTORY_DB picks another file), the session, the API client and the sync service, runs
// one pass and returns 0 when it succeeded, 1 otherwise (unreachable, locked, no keyring, ...), saying
// why on standard error. Signed out, it does nothing and returns 0.
int runBackgroundSync(int argc, char* argv[]);

}  // namespace vantory
