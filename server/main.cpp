// vantory-server: the account and sync server.
//
//   vantory-server serve --listen ADDR:PORT (--data DIR | --postgres CONNINFO) [options]
//   vantory-server admin (--data DIR | --postgres CONNINFO) COMMAND ...

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pthread.h>

#include "net/http_server.h"
#include "server/admin.h"
#include "server/api.h"
#include "server/auth.h"
#include "server/server_alerts.h"
#include "server/store.h"

namespace {

using namespace vantory;

// Printed with server::adminUsage appended: on stderr with exit 2 when no command is given or the
// command is unknown, and on stdout with exit 0 for "help" or "--help".
constexpr const char* usage = R"(usage:
  vantory-server serve --listen ADDR:PORT (--data DIR | --postgres CONNINFO) [options]
      --threads N                 worker threads (default 8)
      --max-body-bytes N          largest request body accepted (default 4194304)
      --read-timeout SECONDS      time to receive a request, and idle keep-alive time (default 30)
      --request-deadline SECONDS  time to answer a received request; waits for the database give up
                                  there with 503 (default 15)
      --max-connections N         open connections at once; more are answered 503 and closed (default 512)
      --trust-forwarded-for       take client addresses from the last X-Forwarded-For entry (only behind
                                  a proxy that sets it; without it all clients share the proxy's limits)
      --session-idle-days N       a session unused this long ends (default 30)
      --session-max-days N        a session ends this long after its log-in however used (default 365)
      --failed-logins-per-hour N  wrong passwords per account and per client address (default 100)
      --signups-per-hour N        sign-ups per client address (default 10)
      --max-records N             records kept per account; more are refused with 403 (default 200000)
      --max-tickets N             support tickets per account (default 100)
      --pg-connections N          PostgreSQL connections per process (default: the thread count)
      --pg-wait-seconds N         longest wait for a free PostgreSQL connection before 503 (default 5)
  vantory-server admin (--data DIR | --postgres CONNINFO) COMMAND
)";

// Turns the day counts of the session options into milliseconds: 30 days gives 2,592,000,000 and
// 365 days 31,536,000,000. The unsigned count is widened to 64 bits before the multiplication, so
// neither overflows.
constexpr std::int64_t dayMillis = 24LL * 3600 * 1000;

// The words after the command, in the order given, sorted into three kinds: bare words, name-value
// options and value-less flags.
struct Args {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> flags;

  // Gives the first value given for the name, so a repeated option keeps its first value and
  // ignores the later ones.
  [[nodiscard]] std::optional<std::string> option(const std::string& name) const {
    for (const auto& [k, v] : options) {
      if (k == name) return v;
    }
    return std::nullopt;
  }
  [[nodiscard]] bool flag(const std::string& name) const {
    for (const auto& f : flags) {
      if (f == name) return true;
    }
    return false;
  }
};

// Only these names stand alone. Any other word starting with "--" takes the next word as its
// value, even when that word looks like an option: "--threads --close" gives --threads the value
// "--close".
const std::vector<std::string> flagNames{"--trust-forwarded-for", "--close", "--help"};

// `from` skips the program name and the command, so main passes 2.
Args parse(int argc, char** argv, int from) {
  Args args;
  for (int i = from; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--", 0) == 0) {
      bool isFlag = false;
      for (const auto& f : flagNames) isFlag = isFlag || f == a;
      if (isFlag) {
        args.flags.push_back(a);
      } else if (i + 1 < argc) {
        args.options.emplace_back(a, argv[++i]);
      } else {
        // A value-taking option given as the last word has nothing to take.
        throw std::invalid_argument(a + " needs a value");
      }
    } else {
      args.positional.push_back(a);
    }
  }
  return args;
}

// An absent option gives `fallback`. A value with trailing text fails, since "8x" uses only 1 of 2
// characters, and so does zero. Non-digits make std::stoul throw std::invalid_argument (exit 2),
// while too large a number throws std::out_of_range, which main answers with exit 1.
unsigned number(const Args& args, const std::string& name, unsigned fallback) {
  auto v = args.option(name);
  if (!v) return fallback;
  std::size_t used = 0;
  const unsigned long n = std::stoul(*v, &used);
  if (used != v->size() || n == 0) throw std::invalid_argument(name + " must be a positive number");
  return static_cast<unsigned>(n);
}

// Giving both back-ends or neither is refused before anything is opened. The per-account caps go
// to either store, and `connections` and the wait limit are used only for PostgreSQL.
std::unique_ptr<server::Store> openStore(const Args& args, unsigned connections) {
  const auto data = args.option("--data");
  const auto pg = args.option("--postgres");
  if (data.has_value() == pg.has_value())
    throw std::invalid_argument("give exactly one of --data and --postgres");
  server::AccountCaps caps;
  caps.records = number(args, "--max-records", 200000);
  caps.tickets = number(args, "--max-tickets", 100);
  if (data) return server::openSqliteStore(*data, caps);
  return server::openPostgresStore(*pg, connections,
                                   std::chrono::seconds(number(args, "--pg-wait-seconds", 5)), caps);
}

int serve(const Args& args) {
  // Without --listen the server binds the loopback address on port 8080.
  const auto listen = args.option("--listen").value_or("127.0.0.1:8080");
  net::ServerOptions options;
  // The last colon splits off the port, so IPv6 works: "[::1]:8080" gives "[::1]", the brackets
  // are stripped to "::1", and the port is 8080.
  const auto colon = listen.rfind(':');
  if (colon == std::string::npos) throw std::invalid_argument("--listen must be ADDR:PORT");
  options.address = listen.substr(0, colon);
  if (options.address.size() >= 2 && options.address.front() == '[' && options.address.back() == ']') {
    options.address = options.address.substr(1, options.address.size() - 2);
  }
  const unsigned long port = std::stoul(listen.substr(colon + 1));
  // The range is checked before the narrowing cast, so 70000 is refused rather than wrapped.
  if (port > 65535) throw std::invalid_argument("--listen port out of range");
  options.port = static_cast<std::uint16_t>(port);
  options.threads = number(args, "--threads", 8);
  // 4 MiB, the 4194304 shown in the usage text.
  options.maxBodyBytes = number(args, "--max-body-bytes", 4U * 1024U * 1024U);
  options.readTimeout = std::chrono::seconds(number(args, "--read-timeout", 30));
  // Below the program's own 20-second time-out, so that it hears the 503 rather than nothing.
  options.handlerDeadline = std::chrono::seconds(number(args, "--request-deadline", 15));
  options.maxConnections = number(args, "--max-connections", 512);
  options.logPrefix = "vantory-server";

  server::ApiOptions apiOptions;
  apiOptions.trustForwardedFor = args.flag("--trust-forwarded-for");
  apiOptions.sessions.idleMillis = number(args, "--session-idle-days", 30) * dayMillis;
  apiOptions.sessions.maxMillis = number(args, "--session-max-days", 365) * dayMillis;
  apiOptions.failedLoginsPerHour = number(args, "--failed-logins-per-hour", 100);
  apiOptions.signUpsPerHour = number(args, "--signups-per-hour", 10);
  // Tests move the server's clock to see sessions expire and limits reset; nothing else does.
  if (const char* clockFile = std::getenv("VANTORY_SERVER_TEST_CLOCK"); clockFile && *clockFile) {
    apiOptions.clock = server::movableClock(clockFile);
    std::cerr << "vantory-server: test clock in use: now is moved by the seconds in " << clockFile
              << std::endl;
  }

  // auth.h requires this before any hashing or token work, so it comes before the store and the
  // Api exist.
  server::initCrypto();
  // By default there is one database connection per worker thread, unless --pg-connections says
  // otherwise.
  auto store = openStore(args, number(args, "--pg-connections", options.threads));
  server::NoServerAlerts alerts;
  server::Api api(*store, alerts, apiOptions);
  net::Router router;
  api.addRoutes(router);

  // SIGINT and SIGTERM are taken by this thread alone (sigwait), so every other thread blocks them.
  sigset_t signals;
  // The mask is set before the HttpServer is built, so every thread it starts inherits the blocked
  // signals and only sigwait below receives them.
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // A write to a connection the peer has closed then fails with an error instead of killing the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  // Declared after the store and the Api, so it is destroyed before them; its handlers hold
  // references to both.
  net::HttpServer http(std::move(router), options);
  const auto bound = http.start();
  std::cout << "vantory-server: listening on " << options.address << ":" << bound << std::endl;
  int received = 0;
  // Blocks until SIGINT or SIGTERM arrives. `received` is not looked at, since either signal stops
  // the server.
  sigwait(&signals, &received);
  std::cerr << "vantory-server: stopping" << std::endl;
  // stop comes first and wait second; serve returns only after wait.
  http.stop();
  http.wait();
  return 0;
}

}  // namespace

// Exit codes: 2 for a missing or unknown command and for argument errors (std::invalid_argument),
// 1 for any other failure, and otherwise whatever serve or runAdmin returns.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << usage << server::adminUsage;
    return 2;
  }
  const std::string command = argv[1];
  try {
    // argv[1] is the command itself, so "--help" in that place is matched as a command below
    // rather than parsed as a flag.
    const auto args = parse(argc, argv, 2);
    if (command == "serve") {
      if (!args.positional.empty())
        throw std::invalid_argument("unexpected argument " + args.positional.front());
      return serve(args);
    }
    if (command == "admin") {
      server::initCrypto();
      // The admin tool opens the store with one connection.
      auto store = openStore(args, 1);
      // Bare words after "admin" name the admin command and its arguments. --reason, --body and
      // --close are handed over as given, even when absent.
      return server::runAdmin(*store, args.positional, args.option("--reason"), args.option("--body"),
                              args.flag("--close"), std::cout);
    }
    if (command == "--help" || command == "help") {
      std::cout << usage << server::adminUsage;
      return 0;
    }
    std::cerr << usage << server::adminUsage;
    return 2;
  } catch (const std::invalid_argument& e) {
    std::cerr << "vantory-server: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "vantory-server: " << e.what() << "\n";
    return 1;
  }
}
