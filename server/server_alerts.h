#pragma once

// The place for alerts the server fires itself. Devices check price alerts only while they run; a
// server-side evaluator would watch prices for every account and append "alert.fired" records to the
// account's log with the device id "server-alerts", so that every device learns of the firing on its
// next sync. None is built yet: the server runs with NoServerAlerts.

#include <cstdint>
#include <string_view>
#include <vector>

#include "server/store.h"

namespace vantory::server {

inline constexpr std::string_view serverAlertsDeviceId = "server-alerts";

class ServerAlerts {
 public:
  virtual ~ServerAlerts() = default;

  // Called after records were committed to an account's log (outside the append's transaction, on a
  // worker thread). An evaluator learns of new and cleared "alert.set" records here; it writes its
  // own records with Store::append, whose bodies carry serverAlertsDeviceId as "device_id". Pushed
  // records may not claim that id, so a device can never forge a server alert.
  virtual void recordsAppended(std::int64_t accountId, const std::vector<LogRecord>& records) = 0;
};

class NoServerAlerts final : public ServerAlerts {
 public:
  void recordsAppended(std::int64_t, const std::vector<LogRecord>&) override {}
};

}  // namespace vantory::server
