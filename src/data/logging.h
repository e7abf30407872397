#pragma once

// One logging category per area, so that diagnostics can be filtered
// (QT_LOGGING_RULES="vantory.sync.debug=false"). Lines keep their fixed prefixes.

#include <QLoggingCategory>

namespace vantory {

Q_DECLARE_LOGGING_CATEGORY(lcStorage)  // "vantory.storage": the database and the record log
Q_DECLARE_LOGGING_CATEGORY(lcSync)     // "vantory.sync": session, sync and push registration
Q_DECLARE_LOGGING_CATEGORY(lcAlerts)   // "vantory.alerts": alert checks, reminders, notifications
Q_DECLARE_LOGGING_CATEGORY(lcMarket)   // "vantory.market": quotes, lists, reports, week change
Q_DECLARE_LOGGING_CATEGORY(lcTrade)    // "vantory.trade": trade entry
Q_DECLARE_LOGGING_CATEGORY(lcUpdates)  // "vantory.updates": the update check and the updater
Q_DECLARE_LOGGING_CATEGORY(lcUi)       // "vantory.ui": fonts, formatting, views

}  // namespace vantory
