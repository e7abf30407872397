#pragma once

// A quote-standin process on a free loopback port, and its control endpoints.

#include <QProcess>
#include <QUrl>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/prctl.h>

#include <csignal>
#endif

#include "net/http_client.h"

namespace vantory::testing {

// A test program that crashes must not leave the stand-in running, holding its output open.
inline void endWithParent(QProcess& process) {
#ifdef __linux__
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#else
  static_cast<void>(process);
#endif
}

class Standin {
 public:
  // `now` fixes the stand-in's clock (ISO 8601); empty: the system time.
  explicit Standin(const std::string& now = {}, int seed = 7) {
    QStringList args{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                     QString::number(seed)};
    if (!now.empty()) args << QStringLiteral("--now") << QString::fromStdString(now);
    process_.setProgram(QStringLiteral(QUOTE_STANDIN_PATH));
    process_.setArguments(args);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithParent(process_);
    process_.start();
    if (!process_.waitForStarted(5000)) throw std::runtime_error("quote-standin did not start");
    QByteArray line;
    while (!line.contains('\n')) {
      if (!process_.waitForReadyRead(5000)) throw std::runtime_error("quote-standin printed no address");
      line += process_.readAllStandardOutput();
    }
    const QByteArray first = line.left(line.indexOf('\n')).trimmed();
    port_ = static_cast<std::uint16_t>(first.mid(first.lastIndexOf(':') + 1).toUShort());
    if (port_ == 0) throw std::runtime_error("quote-standin printed no port: " + first.toStdString());
    control_ = std::make_unique<net::HttpClient>("127.0.0.1", port_);
  }
  ~Standin() {
    control_.reset();
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
  }
  Standin(const Standin&) = delete;
  Standin& operator=(const Standin&) = delete;

  [[nodiscard]] std::uint16_t port() const { return port_; }
  [[nodiscard]] QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_)); }

  // Adds a fault rule (see tools/quote_standin/quote_standin.h).
  void fault(const nlohmann::json& rule) {
    const auto r =
        control_->request("POST", "/__standin/faults", {{"Content-Type", "application/json"}}, rule.dump());
    if (r.status != 204) throw std::runtime_error("fault refused: " + r.body);
  }
  void clearFaults() { control_->request("DELETE", "/__standin/faults"); }
  void expireCrumbs() { control_->request("POST", "/__standin/crumbs/expire"); }
  void clearLog() { control_->request("DELETE", "/__standin/requests"); }

  // The requests served since the last clearLog, optionally only those whose path starts with `prefix`.
  [[nodiscard]] std::vector<nlohmann::json> requests(const std::string& prefix = {}) {
    const auto all = control_->request("GET", "/__standin/requests").json().at("requests");
    std::vector<nlohmann::json> out;
    for (const auto& r : all) {
      if (r.at("path").get<std::string>().starts_with(prefix)) out.push_back(r);
    }
    return out;
  }
  [[nodiscard]] std::size_t count(const std::string& prefix = {}) { return requests(prefix).size(); }

  // The value of a query key of a logged request.
  static std::optional<std::string> queryValue(const nlohmann::json& request, const std::string& key) {
    for (const auto& kv : request.at("query")) {
      if (kv.at(0) == key) return kv.at(1).get<std::string>();
    }
    return std::nullopt;
  }

 private:
  QProcess process_;
  std::uint16_t port_ = 0;
  std::unique_ptr<net::HttpClient> control_;
};

}  // namespace vantory::testing
