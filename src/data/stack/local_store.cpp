/*
 * Opens the database, then loads the record log, the preferences and the instruments on that one
 * connection, in that order, calling the optional progress callback as each step ends.
 */
#include "data/stack/local_store.h"

#include <QString>

namespace vantory {
namespace {

// AppDatabase::open throws on a refused or failed file, so "database open" is reported only for a
// database ready to use.
std::unique_ptr<AppDatabase> opened(const std::string& path, const LocalStore::Progress& progress) {
  std::unique_ptr<AppDatabase> database = AppDatabase::open(path);
  if (progress) progress("database open");
  return database;
}

}  // namespace

// The members are made in declaration order, so database_ exists before the repositories that take
// *database_.
LocalStore::LocalStore(const std::string& path, const Clock& clock, const Progress& progress,
                       RecordRepository::SnapshotWrite snapshotWrite)
    : clock_(clock),
      database_(opened(path, progress)),
      records_(*database_, clock),
      prefs_(*database_),
      instruments_(*database_, clock) {
  records_.load(snapshotWrite);
  if (progress) progress("record log loaded");
  prefs_.load();
  instruments_.load();
  if (progress) progress("stores loaded");
}

std::string LocalStore::pathFromEnvironment() {
  // A set but empty VANTORY_DB counts as unset.
  const QString chosen = qEnvironmentVariable("VANTORY_DB");
  return (chosen.isEmpty() ? AppDatabase::defaultPath() : chosen).toStdString();
}

}  // namespace vantory
