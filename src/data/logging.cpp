/*
 * Defines the categories declared in the header, each under its dotted name, so that logging rules
 * can filter them by area.
 */
#include "data/logging.h"

namespace vantory {

Q_LOGGING_CATEGORY(lcStorage, "vantory.storage")
Q_LOGGING_CATEGORY(lcSync, "vantory.sync")
Q_LOGGING_CATEGORY(lcAlerts, "vantory.alerts")
Q_LOGGING_CATEGORY(lcMarket, "vantory.market")
Q_LOGGING_CATEGORY(lcTrade, "vantory.trade")
Q_LOGGING_CATEGORY(lcUpdates, "vantory.updates")
Q_LOGGING_CATEGORY(lcUi, "vantory.ui")

}  // namespace vantory
