#pragma once

// Runs a real vantory-server process on a loopback port chosen at run time, over a fresh SQLite
// folder or a fresh PostgreSQL database, for tests and the load program.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantory::testing {

enum class Backend { sqlite, postgres };

// The conninfo of the PostgreSQL server the tests may use (VANTORY_TEST_PG), or nothing.
std::optional<std::string> testPostgres();

class ServerProcess {
 public:
  // Prepares a fresh store: a temporary folder, or a new database on the test PostgreSQL server. The
  // server runs on a clock the test can move (moveClock).
  ServerProcess(std::string executable, Backend backend, std::vector<std::string> extraArgs = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts the process and waits for it to listen. The first start picks a free port; restarts keep it.
  void start();
  // SIGTERM and wait.
  void stop();
  // SIGKILL and wait: the crash a real machine may see.
  void kill();
  [[nodiscard]] bool running() const { return pid_ > 0; }

  [[nodiscard]] std::uint16_t port() const { return port_; }
  // Runs `vantory-server admin` on the same store; the exit status, with the output in `output`.
  int admin(const std::vector<std::string>& words, std::string* output = nullptr) const;
  // The store arguments: --data DIR or --postgres CONNINFO.
  [[nodiscard]] std::vector<std::string> storeArgs() const;
  [[nodiscard]] const std::string& logPath() const { return logPath_; }
  [[nodiscard]] Backend backend() const { return backend_; }
  // The store itself, for tests that look into it or prepare it: the SQLite file (it exists once the
  // server has started), or the PostgreSQL conninfo.
  [[nodiscard]] std::string sqlitePath() const { return folder_ + "/data/vantory-server.sqlite"; }
  [[nodiscard]] const std::string& conninfo() const { return conninfo_; }

  // Moves the server's clock to `offset` from the real time (not by it), at once, also while it runs.
  void moveClock(std::chrono::seconds offset) const;

 private:
  std::string executable_;
  Backend backend_;
  std::vector<std::string> extraArgs_;
  std::string folder_;
  std::string database_;  // postgres: the database created for this server
  std::string conninfo_;
  std::string logPath_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace vantory::testing
