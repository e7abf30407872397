/*
 * Puts a SyncStatus into words as one status line. The message is chosen by the state, filled with
 * the status's counts and times, and the times are formatted relative to `now` in the language of
 * `texts`.
 */
#include "l10n/sync_line.h"

#include <QtGlobal>

#include "ui/core/format.h"

namespace vantory {
namespace {

// The status line's texts belong to the view that shows them; these are the same texts.
constexpr const char* kLine = "vantory::SyncStatusLine";

}  // namespace

QString syncLineText(const SyncStatus& status, const QDateTime& now, const AppLocalizations& texts) {
  const QString& locale = texts.localeName();
  const auto when = [&](const std::optional<QDateTime>& t) { return formatWhen(t, now, locale); };
  const int pending = static_cast<int>(status.pending);
  QString lastReached;
  // The "last reached" suffix is built only when a contact time exists, and only the two
  // unreachable messages append it.
  if (status.lastContact)
    lastReached =
        QStringLiteral(" · ") + texts.lookup(kLine, "last reached %1").arg(when(status.lastContact));
  switch (status.state) {
    case SyncState::signedOut:
      // This text belongs to its own context, not to the view's.
      return texts.lookup("vantory::SyncLine", QT_TRANSLATE_NOOP("vantory::SyncLine", "Not signed in"));
    case SyncState::synced:
      return texts.lookup(kLine, "✓ Synced");
    case SyncState::pending:
      return texts.lookup(kLine, "%n change(s) waiting to sync", pending);
    case SyncState::unreachable:
      // Here lookup replaces "%n" first, then arg fills "%1": with 3 changes waiting, this gives
      // "Offline since <time>: 3 change(s) waiting".
      if (pending > 0) {
        return texts.lookup(kLine, "Offline since %1: %n change(s) waiting", pending)
                   .arg(when(status.unreachableSince)) +
               lastReached;
      }
      return texts.lookup(kLine, "Server unreachable since %1, retrying").arg(when(status.unreachableSince)) +
             lastReached;
    case SyncState::loginNeeded:
      return texts.lookup(kLine, "Log in again to resume syncing");
    case SyncState::refused:
      return texts.lookup(kLine, "%n change(s) refused by the server", static_cast<int>(status.refused));
  }
  // Reached only for a state value outside the cases above, which gives an empty line.
  return {};
}

}  // namespace vantory
