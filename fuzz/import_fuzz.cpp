// Importing a file into a device's ledger: an export file from anywhere is read, its records checked
// one by one, and the good ones appended. Each input gets a fresh database so a finding replays alone.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/stack/local_store.h"
#include "data/storage/clock.h"
#include "data/storage/fast_json.h"
#include "fuzz_support.h"

using namespace vantory;

namespace {

// A database file on a memory-backed folder where there is one: the fuzzer opens thousands.
std::string databasePath() {
  const QString base =
      QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
  return QStringLiteral("%1/vantory-import-fuzz-%2.sqlite")
      .arg(base)
      .arg(QCoreApplication::applicationPid())
      .toStdString();
}

void removeDatabase(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    QFile::remove(QString::fromStdString(path + suffix));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = databasePath();
  static const FixedClock clock(QDateTime::fromString(QStringLiteral("2026-06-01T12:00:00Z"), Qt::ISODate));
  removeDatabase(path);
  {
    LocalStore store(path, clock);
    try {
      const ImportResult result = store.records().importJson(fuzz::text(data, size));
      // What was added must survive a reload: the log on disk folds to the state in memory.
      if (result.added > 0) store.records().load();
    } catch (const NotAnExport&) {
      // Not an export: refused whole, nothing changed.
    } catch (const FastJsonError&) {
      // Nested deeper than the limit: refused whole with the reason, nothing changed.
    }
  }
  removeDatabase(path);
  return 0;
}
