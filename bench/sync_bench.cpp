// Sync of a large ledger against a local vantory-server: the first pass of a 100,000-record ledger
// to an empty account, and a fresh device pulling it all back. Wall time and records per second.
//   build/release/bench/bench_sync   (VANTORY_SYNC_BENCH_RECORDS=N for another size)

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "data/repositories/prefs_repository.h"
#include "data/repositories/record_repository.h"
#include "data/repositories/session_repository.h"
#include "data/services/api_client.h"
#include "data/services/sync_service.h"
#include "data/storage/clock.h"
#include "data/storage/database.h"
#include "ledger_generator.h"
#include "platform/secure_store.h"
#include "vantory_version.h"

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

template <typename T>
T wait(QCoro::Task<T> task) {
  struct Out {
    std::optional<T> value;
    std::exception_ptr error;
  };
  auto capture = [](QCoro::Task<T> t) -> QCoro::Task<Out> {
    try {
      T value = co_await std::move(t);
      co_return Out{std::move(value), nullptr};
    } catch (...) {
      co_return Out{std::nullopt, std::current_exception()};
    }
  };
  Out out = QCoro::waitFor(capture(std::move(task)));
  if (out.error) std::rethrow_exception(out.error);
  return std::move(*out.value);
}

void waitVoid(QCoro::Task<> task) {
  auto wrapped = [](QCoro::Task<> t) -> QCoro::Task<bool> {
    co_await std::move(t);
    co_return true;
  };
  (void)wait(wrapped(std::move(task)));
}

// A vantory-server on a free loopback port over a fresh data folder.
class Server {
 public:
  Server() {
    process_.setProgram(QStringLiteral(VANTORY_SERVER_PATH));
    process_.setArguments({QStringLiteral("serve"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--data"), folder_.filePath(QStringLiteral("data"))});
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setStandardErrorFile(QProcess::nullDevice());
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

 private:
  QTemporaryDir folder_;
  QProcess process_;
  quint16 port_ = 0;
};

// One installation: a database file with the session, the API client and sync over it.
struct Device {
  Device(const QString& path, const QString& server)
      : database(AppDatabase::open(path.toStdString())),
        records(*database, clock),
        prefs(*database),
        session(*database, prefs, store, server),
        api(
            http, [server] { return server; },
            [this]() -> QString {
              return QStringLiteral("install-") + QString::fromStdString(records.deviceId());
            },
            QString::fromLatin1(kAppVersion)),
        sync(api, records, session, clock) {
    // VANTORY_SYNC_BENCH_INDEX=1 measures with a partial index over the unsent rows, which the
    // outbox and the pending count of every round trip would use instead of scanning the table.
    if (qEnvironmentVariable("VANTORY_SYNC_BENCH_INDEX") == QStringLiteral("1")) {
      database->db().exec(
          "CREATE INDEX IF NOT EXISTS records_unsent ON records(pos) WHERE seq IS NULL AND rejected_reason "
          "IS NULL");
    }
    records.load();
    prefs.load();
    waitVoid(session.load());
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
    const Json answer = wait(api.post(path, body));
    waitVoid(session.signIn(answer.at("account_id").get<std::int64_t>(),
                            QString::fromStdString(answer.at("token").get<std::string>()), username));
  }

  SystemClock clock;
  std::unique_ptr<AppDatabase> database;
  RecordRepository records;
  PrefsRepository prefs;
  MemoryStore store;
  SessionRepository session;
  QNetworkAccessManager http;
  ApiClient api;
  SyncService sync;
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
  for (auto _ : state) {
    state.PauseTiming();
    const QString name = QStringLiteral("bench%1").arg(++s.accounts);
    Device device(s.folder->filePath(name + QStringLiteral(".sqlite")), s.server->base());
    (void)device.records.importJson(exportText());
    device.signIn(QStringLiteral("/v1/accounts"), name);
    state.ResumeTiming();
    const bool ok = wait(device.sync.syncNow());
    state.PauseTiming();
    if (!ok || device.records.pendingCount() != 0)
      state.SkipWithError("the first sync did not finish in one pass");
    rounds = device.sync.lastRoundTrips();
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(recordCount());
  state.counters["round_trips"] = static_cast<double>(rounds);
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
  for (auto _ : state) {
    state.PauseTiming();
    Device device(s.folder->filePath(QStringLiteral("pull%1.sqlite").arg(++pulls)), s.server->base());
    device.signIn(QStringLiteral("/v1/sessions"), QStringLiteral("bench1"));
    state.ResumeTiming();
    const bool ok = wait(device.sync.syncNow());
    state.PauseTiming();
    if (!ok || device.session.lastSeq() != static_cast<std::int64_t>(recordCount())) {
      state.SkipWithError("the pull did not bring the whole ledger in one pass");
    }
    rounds = device.sync.lastRoundTrips();
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(recordCount());
  state.counters["round_trips"] = static_cast<double>(rounds);
  state.counters["records_per_s"] =
      benchmark::Counter(static_cast<double>(recordCount()) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FreshDevicePullsTheLedger)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
