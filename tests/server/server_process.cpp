/*
 * Starts and controls a real server process for tests. The constructor gives it a private temp
 * folder and, for PostgreSQL, a newly created database. The destructor stops the process and
 * removes both. start() forks the server with stdout on a pipe and reads the port from its first
 * output line. stop() and kill() signal the process and reap it. admin() runs the same executable
 * against the same store. moveClock() writes the offset file that start() passes to the server
 * through an environment variable.
 */
#include "server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pqxx/pqxx>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

namespace vantory::testing {

namespace {

// Returns 12 lowercase hex digits. Because only these characters appear, the result can go
// straight into a folder name and into unquoted SQL identifiers.
std::string randomSuffix() {
  std::random_device rd;
  std::mt19937_64 gen(rd());
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 12; ++i) s += hex[gen() % 16];
  return s;
}

// Runs a child with the given arguments and this process's environment with `env` added; stdout to
// `outFd` (or /dev/null), stderr appended to `errPath`.
pid_t spawn(const std::vector<std::string>& args, int outFd, const std::string& errPath,
            const std::vector<std::string>& env = {}) {
  // argv points into the caller's strings, which stay alive through execve because `args` is held
  // by reference.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Built before fork: the child of a threaded process may only call async-signal-safe functions.
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A test that dies must not leave servers behind.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // If the log cannot be opened, the child keeps the inherited stderr.
    if (err >= 0) dup2(err, 2);
    if (outFd >= 0) {
      dup2(outFd, 1);
    } else {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
    }
    execve(argv[0], argv.data(), envp.data());
    // Reached only if execve failed. _exit leaves without running the parent's atexit handlers or
    // flushing its copied stdio buffers.
    _exit(127);
  }
  return pid;
}

}  // namespace

std::optional<std::string> testPostgres() {
  const char* value = std::getenv("VANTORY_TEST_PG");
  // An empty value counts as unset.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

ServerProcess::ServerProcess(std::string executable, Backend backend, std::vector<std::string> extraArgs)
    : executable_(std::move(executable)), backend_(backend), extraArgs_(std::move(extraArgs)) {
  folder_ = (std::filesystem::temp_directory_path() / ("vantory-server-test-" + randomSuffix())).string();
  std::filesystem::create_directories(folder_);
  logPath_ = folder_ + "/server.log";
  if (backend_ == Backend::postgres) {
    auto base = testPostgres();
    if (!base) throw std::runtime_error("VANTORY_TEST_PG is not set");
    database_ = "vantory_test_" + randomSuffix();
    pqxx::connection c(*base);
    pqxx::nontransaction n(c);
    // PostgreSQL refuses CREATE DATABASE inside a transaction block, hence the nontransaction.
    n.exec("CREATE DATABASE " + database_ + " ENCODING 'UTF8' TEMPLATE template0");
    conninfo_ = *base + " dbname=" + database_;
  }
}

ServerProcess::~ServerProcess() {
  // The server is stopped first so its own connections are gone before the drop.
  if (running()) stop();
  if (backend_ == Backend::postgres && !database_.empty()) {
    try {
      pqxx::connection c(*testPostgres());
      pqxx::nontransaction n(c);
      n.exec("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
    } catch (...) {
      // The throwaway cluster goes away with the test run anyway.
    }
  }
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(folder_, ec);
}

std::vector<std::string> ServerProcess::storeArgs() const {
  if (backend_ == Backend::sqlite) return {"--data", folder_ + "/data"};
  return {"--postgres", conninfo_};
}

void ServerProcess::start() {
  if (running()) throw std::logic_error("already running");
  // On the first start port_ is 0, so the server listens on an OS-chosen port. Restarts pass the
  // port learned earlier.
  std::vector<std::string> args{executable_, "serve", "--listen", "127.0.0.1:" + std::to_string(port_),
                                "--threads", "4"};
  for (const auto& a : storeArgs()) args.push_back(a);
  for (const auto& a : extraArgs_) args.push_back(a);
  // A restart on the port just freed may meet it in use for a moment; try again briefly.
  for (int attempt = 0; attempt < 50; ++attempt) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    // The clock file named here is the one moveClock writes.
    pid_ = spawn(args, fds[1], logPath_, {"VANTORY_SERVER_TEST_CLOCK=" + folder_ + "/clock"});
    // The parent closes its write end so that read() returns EOF if the child exits without
    // printing.
    close(fds[1]);
    std::string line;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);
    const auto colon = line.rfind(':');
    if (line.rfind("vantory-server: listening on ", 0) == 0 && colon != std::string::npos) {
      port_ = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
      return;
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // A failed first start is not retried. Only restarts, whose port was just freed, retry: up to
    // 50 times, 100 ms apart, about 5 s in all.
    if (port_ == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  throw std::runtime_error("vantory-server did not start; see " + logPath_);
}

void ServerProcess::stop() {
  if (!running()) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // waitpid blocks until the server has exited, so the port and the store are released when stop()
  // returns.
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

void ServerProcess::kill() {
  if (!running()) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

void ServerProcess::moveClock(std::chrono::seconds offset) const {
  // Written aside and renamed, so that the server never reads half a number.
  const std::string path = folder_ + "/clock";
  {
    std::ofstream out(path + ".new", std::ios::trunc);
    // The file holds the offset in whole seconds. For days(30) it holds "2592000".
    out << offset.count() << "\n";
    if (!out) throw std::runtime_error("cannot write the test clock");
  }
  // On POSIX, rename within one filesystem replaces the target in one step.
  std::filesystem::rename(path + ".new", path);
}

int ServerProcess::admin(const std::vector<std::string>& words, std::string* output) const {
  std::vector<std::string> args{executable_, "admin"};
  for (const auto& a : storeArgs()) args.push_back(a);
  for (const auto& w : words) args.push_back(w);
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = spawn(args, fds[1], logPath_);
  close(fds[1]);
  std::string out;
  std::array<char, 4096> buffer{};
  ssize_t n = 0;
  // All output is drained before waitpid, so a child with a lot of output cannot block on a full
  // pipe.
  while ((n = read(fds[0], buffer.data(), buffer.size())) > 0)
    out.append(buffer.data(), static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (output) *output = out;
  // A child ended by a signal reports -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vantory::testing
