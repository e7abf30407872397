/*
 * Declares runAdmin and the usage text an operator sees for it.
 */
#pragma once

// The operator's commands, acting directly on the store.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "server/store.h"

namespace vantory::server {

// Usage lines for the ten commands runAdmin accepts. DEVICE_ID, USERNAME, VERSION and DISPLAY_ID
// become the single word after the command, while --reason, --body and --close reach runAdmin as
// its separate reason, body and close parameters. The text ends in a newline, so it can be printed
// as it is.
inline constexpr const char* adminUsage = R"(admin commands:
  ban-device DEVICE_ID --reason TEXT       refuse the device everywhere and end its sessions
  unban-device DEVICE_ID
  ban-account USERNAME --reason TEXT       refuse every request of the account, naming the reason
  unban-account USERNAME
  set-min-version VERSION                  apps older than VERSION must update to sync
  clear-min-version
  force-password-change USERNAME           end the account's sessions; the next log-in must set a new password
  list-tickets                             the tickets waiting for an answer, longest waiting first
  show-ticket DISPLAY_ID                   print a support ticket's thread
  answer-ticket DISPLAY_ID --body TEXT [--close]
)";

// Runs one command; the exit status. Throws std::invalid_argument for a malformed command.
int runAdmin(Store& store, const std::vector<std::string>& words, const std::optional<std::string>& reason,
             const std::optional<std::string>& body, bool close, std::ostream& out);

}  // namespace vantory::server
