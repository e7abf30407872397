#pragma once

// The maker's download host on loopback, on the project's own HTTP server: the manifest at the feed
// path and files under /files/, each answer set by the test.

#include <QString>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "net/http_server.h"

namespace vantory::testing {

class FeedServer {
 public:
  FeedServer() {
    net::Router router;
    router.add("GET", "/dl/vantory/linux/latest.json", [this](net::Request&) {
      std::lock_guard lock(mutex_);
      // Every manifest request is counted, including those answered by the default 404.
      ++manifestRequests_;
      return manifest_;
    });
    // One handler serves both file routes; a name with no entry gets a 404, otherwise a copy of
    // the stored response.
    const auto file = [this](net::Request& request) {
      std::lock_guard lock(mutex_);
      const auto it = files_.find(request.params.at("name"));
      if (it == files_.end()) return net::Response::error(404, "not_found", "no such file");
      return it->second;
    };
    router.add("GET", "/files/:name", file);
    // Where scripts/publish-release puts the packages, beside the manifest.
    router.add("GET", "/dl/vantory/linux/:name", file);
    net::ServerOptions options;
    options.logRequests = false;
    options.log = [](const std::string&) {};
    options.stopGrace = std::chrono::milliseconds(100);
    options.threads = 2;
    server_ = std::make_unique<net::HttpServer>(std::move(router), options);
    port_ = server_->start();
  }
  ~FeedServer() {
    server_->stop();
    server_->wait();
  }

  void setManifest(net::Response response) {
    std::lock_guard lock(mutex_);
    manifest_ = std::move(response);
  }
  void setManifestJson(const std::string& body) {
    net::Response response;
    response.body = body;
    setManifest(std::move(response));
  }
  // A non-200 status can be set for a file; the Debian package content type is kept either way.
  void setFile(const std::string& name, std::string bytes, int status = 200) {
    net::Response response;
    response.status = status;
    response.contentType = "application/vnd.debian.binary-package";
    response.body = std::move(bytes);
    std::lock_guard lock(mutex_);
    files_[name] = std::move(response);
  }
  int manifestRequests() {
    std::lock_guard lock(mutex_);
    return manifestRequests_;
  }

  [[nodiscard]] QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  [[nodiscard]] QString fileUrl(const std::string& name) const {
    return base() + QStringLiteral("/files/") + QString::fromStdString(name);
  }

 private:
  std::mutex mutex_;
  // Until setManifest is called, manifest requests get this 404.
  net::Response manifest_ = net::Response::error(404, "not_found", "no manifest");
  std::map<std::string, net::Response> files_;
  int manifestRequests_ = 0;
  std::unique_ptr<net::HttpServer> server_;
  std::uint16_t port_ = 0;
};

}  // namespace vantory::testing
