#include "data/storage/state_snapshot_store.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "data/logging.h"
#include "domain/state_snapshot.h"

namespace vantory {
namespace {

// The parts of a key, written as "name=value" joined by ";". Values never hold ";" or "=": ids,
// numbers and hex digests.
using KeyParts = std::map<std::string, std::string, std::less<>>;

std::string joinKey(const KeyParts& parts) {
  std::string out;
  for (const auto& [name, value] : parts) {
    if (!out.empty()) out += ';';
    out += name;
    out += '=';
    out += value;
  }
  return out;
}

KeyParts splitKey(std::string_view key) {
  KeyParts parts;
  while (!key.empty()) {
    const std::size_t end = std::min(key.find(';'), key.size());
    const std::string_view part = key.substr(0, end);
    const std::size_t eq = part.find('=');
    if (eq != std::string_view::npos) parts.emplace(part.substr(0, eq), part.substr(eq + 1));
    key.remove_prefix(std::min(end + 1, key.size()));
  }
  return parts;
}

std::optional<std::int64_t> numberOf(const KeyParts& parts, std::string_view name) {
  const auto it = parts.find(name);
  if (it == parts.end()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(it->second.data(), it->second.data() + it->second.size(), value);
  if (error != std::errc{} || end != it->second.data() + it->second.size()) return std::nullopt;
  return value;
}

std::string hex(std::uint64_t v) {
  char buf[17];
  for (int i = 15; i >= 0; --i) {
    buf[i] = "0123456789abcdef"[v & 0xf];
    v >>= 4;
  }
  return {buf, 16};
}

// Running digest of the rows' (position, sequence number) pairs; they fix which rows there are and
// the order they are folded in.
struct OrderDigest {
  std::uint64_t h = 0x6A09E667F3BCC908ull;
  void add(std::int64_t pos, std::optional<std::int64_t> seq) {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    h = std::rotl((h ^ static_cast<std::uint64_t>(pos)) * kMul, 31);
    h = std::rotl((h ^ (seq ? static_cast<std::uint64_t>(*seq) * 2 + 1 : 0)) * kMul, 29);
  }
};

std::string deviceValue(SQLite::Database& db, const char* key) {
  SQLite::Statement select(db, "SELECT value FROM device WHERE key = ?");
  select.bind(1, key);
  return select.executeStep() ? select.getColumn(0).getString() : std::string("-");
}

std::string recordIdAt(SQLite::Database& db, std::int64_t pos) {
  SQLite::Statement select(db, "SELECT record_id FROM records WHERE pos = ?");
  select.bind(1, pos);
  return select.executeStep() ? select.getColumn(0).getString() : std::string();
}

// The bytes of a file, read whole into one buffer that the reader works on in place. A large log's
// snapshot is megabytes: on Linux the buffer is an anonymous mapping that asks for 2 MiB pages, so
// reading it takes a handful of page faults instead of one per 4 KiB page (on a virtual machine
// each of those costs more than copying the page), and it is never zero-filled first. The file is
// read, not mapped: a mapped file cut short by another process would end this one with SIGBUS
// instead of being refused by its header.
class FileBytes {
 public:
  explicit FileBytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return;
    const qint64 size = file.size();
    if (size <= 0 || !allocate(static_cast<std::size_t>(size))) return;
    std::size_t got = 0;
    while (got < capacity_) {
      const qint64 n = file.read(data_ + got, static_cast<qint64>(capacity_ - got));
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    size_ = got;  // a file cut short while read is refused by its header
  }
  ~FileBytes() { release(); }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  [[nodiscard]] std::string_view view() const { return {data_, size_}; }

 private:
#if defined(__linux__)
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
  // Below this a file is small enough that its pages do not matter.
  static constexpr std::size_t kMapFrom = kHugePage;

  bool allocate(std::size_t size) {
    if (size < kMapFrom) return allocateOnHeap(size);
    // One huge page more than needed, so the buffer can start on a huge-page boundary.
    mappedSize_ = (size + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
    void* mapped = mmap(nullptr, mappedSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
      mappedSize_ = 0;
      return false;
    }
    mapped_ = static_cast<char*>(mapped);
    const auto start = reinterpret_cast<std::uintptr_t>(mapped_);
    data_ = mapped_ + ((kHugePage - start % kHugePage) % kHugePage);
    capacity_ = size;
    // Advice only: without transparent huge pages the buffer is made of small pages as usual.
    (void)madvise(data_, (size + kHugePage - 1) / kHugePage * kHugePage, MADV_HUGEPAGE);
    return true;
  }
  void release() {
    if (mapped_ != nullptr) munmap(mapped_, mappedSize_);
  }
  char* mapped_ = nullptr;
  std::size_t mappedSize_ = 0;
#else
  bool allocate(std::size_t size) {
    return allocateOnHeap(size);
  }
  void release() {}
#endif
  bool allocateOnHeap(std::size_t size) {
    heap_ = std::make_unique_for_overwrite<char[]>(size);
    data_ = heap_.get();
    capacity_ = size;
    return true;
  }
  std::unique_ptr<char[]> heap_;
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

}  // namespace

StateSnapshotStore::StateSnapshotStore(const std::string& databasePath) {
  if (!databasePath.empty() && databasePath != ":memory:" && databasePath.rfind("file:", 0) != 0)
    file_ = databasePath + ".state";
}

StateSnapshotStore::~StateSnapshotStore() {
  wait();
}

void StateSnapshotStore::wait() {
  if (writing_.valid()) writing_.get();
}

StateSnapshotStore::Check StateSnapshotStore::check(SQLite::Database& db, const std::string& deviceId) {
  if (file_.empty()) return {};
  // The stored key first: it says up to which row the snapshot reaches.
  wait();
  const FileBytes bytes(file_);
  std::optional<StateSnapshot::Opened> opened = StateSnapshot::open(bytes.view());
  storedKey_ = opened ? opened->key : std::string();
  return examine(db, deviceId, opened);
}

bool StateSnapshotStore::fileExists() {
  if (file_.empty()) return false;
  wait();
  return QFile::exists(QString::fromStdString(file_));
}

StateSnapshotStore::Check StateSnapshotStore::shape(SQLite::Database& db, const std::string& deviceId) {
  if (file_.empty()) return {};
  return examine(db, deviceId, std::nullopt);
}

StateSnapshotStore::Check StateSnapshotStore::examine(SQLite::Database& db, const std::string& deviceId,
                                                      const std::optional<StateSnapshot::Opened>& opened) {
  Check out;
  const KeyParts stored = opened ? splitKey(opened->key) : KeyParts{};
  const std::int64_t upTo = numberOf(stored, "pos").value_or(-1);

  OrderDigest all;
  OrderDigest head;  // rows up to the snapshot's last row
  std::int64_t rowsUpTo = 0;
  std::int64_t lastPos = 0;
  bool laterUnsent = true;
  Check::Order order;
  std::int64_t lastNumberedPos = 0;
  std::int64_t firstUnsentPos = std::numeric_limits<std::int64_t>::max();
  {
    // In (sequence number, position) order, which the index on seq holds: fixed by the rows, and the
    // rows up to the snapshot's last one keep the order among themselves that they had when it was written.
    SQLite::Statement scan(db, "SELECT pos, seq FROM records ORDER BY seq, pos");
    while (scan.executeStep()) {
      const std::int64_t pos = scan.getColumn(0).getInt64();
      const SQLite::Column seqColumn = scan.getColumn(1);
      const std::optional<std::int64_t> seq =
          seqColumn.isNull() ? std::nullopt : std::optional(seqColumn.getInt64());
      all.add(pos, seq);
      if (seq) {
        order.numberedInInsertionOrder = order.numberedInInsertionOrder && pos > lastNumberedPos;
        lastNumberedPos = pos;
      } else {
        firstUnsentPos = std::min(firstUnsentPos, pos);
      }
      if (pos <= upTo) {
        head.add(pos, seq);
        ++rowsUpTo;
      } else if (seq) {
        laterUnsent = false;
      }
      lastPos = std::max(lastPos, pos);
      ++out.rows;
    }
  }
  // Unsent rows come first in this scan (null sorts first), so the last numbered row is also the
  // numbered row of the highest position when they are in insertion order.
  order.allInInsertionOrder = order.numberedInInsertionOrder && lastNumberedPos < firstUnsentPos;
  out.order = order;
  const std::string lastSeq = deviceValue(db, "last_seq");
  const std::string lastHash = deviceValue(db, "last_hash");
  if (out.rows < minRows_) return out;
  out.currentKey = joinKey({{"device", deviceId},
                            {"pos", std::to_string(lastPos)},
                            {"rows", std::to_string(out.rows)},
                            {"order", hex(all.h)},
                            {"last", recordIdAt(db, lastPos)},
                            {"chain_seq", lastSeq},
                            {"chain_hash", lastHash}});

  if (!opened || upTo < 0 || !laterUnsent) return out;
  const KeyParts expected{
      {"device", deviceId},    {"pos", std::to_string(upTo)},  {"rows", std::to_string(rowsUpTo)},
      {"order", hex(head.h)},  {"last", recordIdAt(db, upTo)}, {"chain_seq", lastSeq},
      {"chain_hash", lastHash}};
  if (stored != expected) return out;
  out.state = StateSnapshot::read(opened->payload);
  if (out.state) out.resumeAfter = upTo;
  return out;
}

void StateSnapshotStore::save(const AccountState& state, const Check& check) {
  if (!wouldWrite(check)) return;
  wait();
  storedKey_ = check.currentKey;
  std::string bytes = StateSnapshot::encode(state, check.currentKey);
  writing_ = std::async(std::launch::async, [path = file_, bytes = std::move(bytes)] {
    QSaveFile file(QString::fromStdString(path));
    const bool written =
        file.open(QIODevice::WriteOnly) &&
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()) &&
        file.commit();
    if (!written) {
      qCWarning(lcStorage).noquote() << "State snapshot not written:" << file.errorString();
    }
  });
}

}  // namespace vantory
