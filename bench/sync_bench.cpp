// Sync of a large ledger against a local vantory-server: the first pass of a 100,000-record ledger
// to an empty account, a fresh device pulling it all back, and the pass after one new record on a
// device that holds it all. Wall time and records per second.
//   build/release/bench/bench_sync   (VANTORY_SYNC_BENCH_RECORDS=N for another size)
// The benchmark's CPU column is this process's (the client's); the server's is in the counter
// server_cpu_ms, read from /proc when the pass is over.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "data/stack/account_stack.h"
#include "data/stack/local_store.h"
#include "data/storage/clock.h"
#include "ledger_generator.h"
#include "platform/secure_store.h"
#include "tests/support/run_task.h"

namespace vantory {
namespace {

// The benchmark's devices keep their token in memory only (no keyring on a build machine).
class MemoryStore final : public SecureStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override {
    const auto it = values_.find(key);
    co_return it == values_.end() ? std::nullopt : std::optional<QString>(it->second);
  }
  QCoro::Task<> write(QString key, QString value) override {
    values_[key] = value;
    co_return;
  }
  QCoro::Task<> remove(QString key) override {
    values_.erase(key);
    co_return;
  }

 private:
  std::map<QString, QString> values_;
};

std::size_t recordCount() {
  bool ok = false;
  const int n = qEnvironmentVariableIntValue("VANTORY_SYNC_BENCH_RECORDS", &ok);
  return ok && n > 0 ? static_cast<std::size_t>(n) : 100000;
}

using testing::get;

// A vantory-server on a free loopback port over a fresh data folder.
class Server {
 public:
  Server() {
    process_.setProgram(QStringLiteral(VANTORY_SERVER_PATH));
    process_.setArguments({QStringLiteral("serve"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--data"), folder_.filePath(QStringLiteral("data"))});
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // VANTORY_SYNC_BENCH_SERVER_LOG=FILE keeps the server's request log (one line per request with
    // the time it took), to tell the server's share of a round trip from the client's and the wire's.
    const QString log = qEnvironmentVariable("VANTORY_SYNC_BENCH_SERVER_LOG");
    process_.setStandardErrorFile(log.isEmpty() ? QProcess::nullDevice() : log);
    process_.start();
    if (!process_.waitForStarted(5000)) throw std::runtime_error("vantory-server did not start");
    QByteArray line;
    while (!line.contains('\n')) {
      if (!process_.waitForReadyRead(10000)) throw std::runtime_error("vantory-server printed no address");
      line += process_.readAllStandardOutput();
    }
    const QByteArray first = line.left(line.indexOf('\n')).trimmed();
    port_ = first.mid(first.lastIndexOf(':') + 1).toUShort();
  }
  ~Server() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
  }
  [[nodiscard]] QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  // User and system CPU time the server has used so far, from /proc (0 where there is none).
  [[nodiscard]] double cpuMs() const {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process_.processId()));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

 private:
  QTemporaryDir folder_;
  QProcess process_;
  quint16 port_ = 0;
};

// One installation: a database file with the account and sync stack over it.
struct Device {
  Device(const QString& path, const QString& server,
         RecordRepository::SnapshotWrite write = RecordRepository::SnapshotWrite::atLoad)
      : store(path.toStdString(), clock, {}, write),
        account(store, secrets,
                {.identity = DeviceIdentity(DevicePlatform::other, {}, {}), .defaultServerUrl = server}) {
    // VANTORY_SYNC_BENCH_INDEX=1 measures with a partial index over the unsent rows, which the
    // outbox and the pending count of every round trip would use instead of scanning the table.
    if (qEnvironmentVariable("VANTORY_SYNC_BENCH_INDEX") == QStringLiteral("1")) {
      store.database().db().exec(
          "CREATE INDEX IF NOT EXISTS records_unsent ON records(pos) WHERE seq IS NULL AND rejected_reason "
          "IS NULL");
    }
    session.setServerUrl(server);
  }
  void signIn(const QString& path, const QString& username) {
    Json body = Json::object();
    body["password"] = "benchmark password";
    body["device_name"] = "bench";
    if (path == QStringLiteral("/v1/accounts")) {
      body["username"] = username.toStdString();
    } else {
      body["login"] = username.toStdString();
    }
    const Json answer = get(account.api().post(path, body));
    get(session.signIn(answer.at("account_id").get<std::int64_t>(),
                       QString::fromStdString(answer.at("token").get<std::string>()), username));
  }

  SystemClock clock;
  LocalStore store;
  MemoryStore secrets;
  AccountStack account;
  RecordRepository& records = store.records();
  SessionRepository& session = account.session();
  SyncService& sync = account.sync();
};

// What the pull benchmark starts from: the server holding an account with the whole ledger.
struct Shared {
  std::unique_ptr<Server> server;
  std::unique_ptr<QTemporaryDir> folder;
  int accounts = 0;
};
Shared& shared() {
  static Shared s;
  return s;
}

const std::string& exportText() {
  static const std::string text = [] {
    LedgerOptions options;
    options.records = recordCount();
    options.seed = 11;
    std::ostringstream out;
    writeExportFile(out, generateLedger(options));
    return out.str();
  }();
  return text;
}

void BM_FirstSyncToAnEmptyAccount(benchmark::State& state) {
  Shared& s = shared();
  if (!s.server) {
    s.server = std::make_unique<Server>();
    s.folder = std::make_unique<QTemporaryDir>();
  }
  std::int64_t rounds = 0;
  double serverMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString name = QStringLiteral("bench%1").arg(++s.accounts);
    Device device(s.folder->filePath(name + QStringLiteral(".sqlite")), s.server->base());
    (void)device.records.importJson(exportText());
    device.signIn(QStringLiteral("/v1/accounts"), name);
    const double serverBefore = s.server->cpuMs();
    state.ResumeTiming();
    const bool ok = get(device.sync.syncNow());
    state.PauseTiming();
    serverMs += s.server->cpuMs() - serverBefore;
    if (!ok || device.records.pendingCount() != 0)
      state.SkipWithError("the first sync did not finish in one pass");
    rounds = device.sync.lastRoundTrips();
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(recordCount());
  state.counters["round_trips"] = static_cast<double>(rounds);
  state.counters["server_cpu_ms"] = serverMs / static_cast<double>(state.iterations());
  state.counters["records_per_s"] =
      benchmark::Counter(static_cast<double>(recordCount()) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FirstSyncToAnEmptyAccount)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FreshDevicePullsTheLedger(benchmark::State& state) {
  Shared& s = shared();
  if (s.accounts == 0) {
    state.SkipWithError("runs after BM_FirstSyncToAnEmptyAccount");
    return;
  }
  int pulls = 0;
  std::int64_t rounds = 0;
  double serverMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Device device(s.folder->filePath(QStringLiteral("pull%1.sqlite").arg(++pulls)), s.server->base());
    device.signIn(QStringLiteral("/v1/sessions"), QStringLiteral("bench1"));
    const double serverBefore = s.server->cpuMs();
    state.ResumeTiming();
    const bool ok = get(device.sync.syncNow());
    state.PauseTiming();
    serverMs += s.server->cpuMs() - serverBefore;
    if (!ok || device.session.lastSeq() != static_cast<std::int64_t>(recordCount())) {
      state.SkipWithError("the pull did not bring the whole ledger in one pass");
    }
    rounds = device.sync.lastRoundTrips();
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(recordCount());
  state.counters["round_trips"] = static_cast<double>(rounds);
  state.counters["server_cpu_ms"] = serverMs / static_cast<double>(state.iterations());
  state.counters["records_per_s"] =
      benchmark::Counter(static_cast<double>(recordCount()) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FreshDevicePullsTheLedger)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pass that follows one new record on a device that holds the whole ledger, as the desktop
// program runs it (its snapshot written when asked): the record goes out, comes back numbered, and
// the state must be the log's fold again. Wall time of the whole pass, the round trip included.
void BM_PassAfterOneNewRecord(benchmark::State& state) {
  Shared& s = shared();
  if (s.accounts == 0) {
    state.SkipWithError("runs after BM_FirstSyncToAnEmptyAccount");
    return;
  }
  Device device(s.folder->filePath(QStringLiteral("bench1.sqlite")), s.server->base(),
                RecordRepository::SnapshotWrite::whenAsked);
  device.signIn(QStringLiteral("/v1/sessions"), QStringLiteral("bench1"));
  if (!get(device.sync.syncNow())) state.SkipWithError("the device did not catch up");
  for (auto _ : state) {
    state.PauseTiming();
    device.records.append(portfolioCreate(newId(device.clock.instant()), "Bench"));
    state.ResumeTiming();
    const bool ok = get(device.sync.syncNow());
    state.PauseTiming();
    if (!ok || device.records.pendingCount() != 0) state.SkipWithError("the record did not go out");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PassAfterOneNewRecord)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vantory

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vantory::shared().server.reset();
  return 0;
}
