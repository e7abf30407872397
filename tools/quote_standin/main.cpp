// quote-standin: serves generated quote data on a loopback port until interrupted.

#include <QDateTime>
#include <QHostAddress>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "tools/quote_standin/quote_standin.h"

namespace {

// Usage text, printed to standard output for --help and to standard error, after the message, for
// any argument error.
constexpr const char* kUsage =
    "usage: quote-standin [--port N] [--address LOOPBACK] [--seed N] [--now ISO-INSTANT|EPOCH-SECONDS] "
    "[--log]\n"
    "\n"
    "Serves generated quote data on a loopback address (default 127.0.0.1; --port 0 picks a free port)\n"
    "and prints the address on the first line of standard output. Faults and the request log are\n"
    "controlled under /__standin/ (see tools/quote_standin/quote_standin.h).\n";

}  // namespace

int main(int argc, char* argv[]) {
  vantory::standin::StandinOptions options;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      // Takes the argument after an option and advances i past it, so the loop never reads a value
      // as an option; throws when the option is the last argument.
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
        return argv[++i];
      };
      if (a == "--port") {
        // std::stoi throws invalid_argument or out_of_range on bad text. Both land in the catch
        // below and exit with 2. A trailing tail is ignored, so "80x" reads as 80.
        const int port = std::stoi(value());
        if (port < 0 || port > 65535) throw std::invalid_argument("--port must be 0 to 65535");
        options.port = static_cast<std::uint16_t>(port);
      } else if (a == "--address") {
        options.address = value();
      } else if (a == "--seed") {
        options.seed = std::stoull(value());
      } else if (a == "--now") {
        const QString text = QString::fromStdString(value());
        bool number = false;
        // Text that parses wholly as an integer is taken as seconds since the epoch in UTC;
        // anything else must be an ISO 8601 instant. Either way the result is stored in UTC.
        const qint64 secs = text.toLongLong(&number);
        const QDateTime at =
            number ? QDateTime::fromSecsSinceEpoch(secs, Qt::UTC) : QDateTime::fromString(text, Qt::ISODate);
        if (!at.isValid()) throw std::invalid_argument("--now is not an instant");
        options.now = at.toUTC();
      } else if (a == "--log") {
        options.logRequests = true;
      } else if (a == "--help" || a == "-h") {
        std::cout << kUsage;
        return 0;
      } else {
        throw std::invalid_argument("unknown option " + a);
      }
    }
    // Never on a network: the stand-in has no authentication and hands out its control endpoints.
    const QHostAddress address(QString::fromStdString(options.address));
    // "localhost" is accepted by name because QHostAddress parses only literal addresses and
    // leaves a host name null. Every other value must be a loopback literal, IPv4 or IPv6.
    if (options.address != "localhost" && (address.isNull() || !address.isLoopback())) {
      throw std::invalid_argument("--address must be a loopback address");
    }
  } catch (const std::exception& e) {
    std::cerr << "quote-standin: " << e.what() << '\n' << kUsage;
    // Exit status 2 means the arguments were rejected; 1, below, means the server could not
    // listen.
    return 2;
  }

  // Block the stop signals in every thread; the main thread waits for them below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // The mask is set before the server starts, so every worker thread it creates inherits it.
  // SIGINT and SIGTERM then reach only the sigwait below, instead of ending the process through
  // the default action in whichever thread receives them.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  vantory::standin::QuoteStandin standin(options);
  std::uint16_t port = 0;
  try {
    // With --port 0 the returned port is the one the system picked, so it is printed instead of
    // options.port.
    port = standin.start();
  } catch (const std::exception& e) {
    std::cerr << "quote-standin: cannot listen on " << options.address << ':' << options.port << ": "
              << e.what() << '\n';
    return 1;
  }
  const bool v6 = options.address.find(':') != std::string::npos;
  // std::endl flushes, so a parent process reading this pipe gets the address line at once.
  std::cout << "quote-standin listening on http://" << (v6 ? "[" : "") << options.address << (v6 ? "]" : "")
            << ':' << port << std::endl;

  int signal = 0;
  // Blocks until SIGINT or SIGTERM arrives. Then the server is asked to stop, and wait() holds
  // until it has finished, before main returns.
  sigwait(&stopSignals, &signal);
  standin.stop();
  standin.wait();
  return 0;
}
