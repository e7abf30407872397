#pragma once

// The sync status line in words where no view shows it (the console program): the program's own
// texts of the line, in the language of `texts`, with times by the same rule. Signed out, it says
// so instead of showing nothing.

#include <QDateTime>
#include <QString>

#include "data/services/sync_service.h"
#include "l10n/app_localizations.h"

namespace vantory {

QString syncLineText(const SyncStatus& status, const QDateTime& now, const AppLocalizations& texts);

}  // namespace vantory
