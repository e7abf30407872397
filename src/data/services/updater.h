#pragma once

// Downloads the offered update, checks it against the announced size and SHA-256 digest while it
// streams to the temporary folder, hands it to the system's installer and ends the program. Nothing
// that does not match is kept.

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

class QNetworkAccessManager;

namespace vantory {

class UpdateCheck;
class UpdateInstaller;

// Why an update could not be downloaded or started; `what()` reads "UpdateFailed: " and the message.
class UpdateFailed : public std::runtime_error {
 public:
  explicit UpdateFailed(const std::string& message)
      : std::runtime_error("UpdateFailed: " + message), message_(message) {}
  [[nodiscard]] const std::string& message() const { return message_; }

 private:
  std::string message_;
};

class Updater {
 public:
  using Progress = std::function<void(double fraction)>;
  // Gives up on a download when no byte has arrived for this long.
  static constexpr std::chrono::milliseconds kStallTimeout{60000};

  // `tempFolder`: the system's temporary folder; `exit` ends the application with code 0.
  Updater(QNetworkAccessManager& http, QString tempFolder, UpdateInstaller& installer,
          std::function<void()> exit);

  // Downloads the check's offer into "<temp>/Vantory-update/", reporting fractions from 0.0 to 1.0;
  // when size and digest match, starts the installer and calls the exit function. Throws
  // UpdateFailed ("no update offered", "the server answered <status>", "larger than announced",
  // "the file does not match", "the download stopped", or the installer's refusal).
  QCoro::Task<void> run(const UpdateCheck& check, Progress progress);

  // The folder downloads go to.
  [[nodiscard]] QString folder() const;

 private:
  QNetworkAccessManager& http_;
  QString tempFolder_;
  UpdateInstaller& installer_;
  std::function<void()> exit_;
};

}  // namespace vantory
