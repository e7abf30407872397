#pragma once

// One running program per database file. The first start takes a lock file and listens on a local
// socket, both named after a hash of the database's absolute path (so programs on other database
// files, test instances among them, stay independent). A later start finds the lock taken, asks the
// running one to come forward over the socket, and ends.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

namespace vantory {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // `lockFolder` empty: the user's runtime folder, else the temporary folder.
  explicit SingleInstance(const QString& databasePath, QString lockFolder = {}, QObject* parent = nullptr);
  ~SingleInstance() override;

  // The name the lock file and the socket share for this database.
  static QString keyFor(const QString& databasePath);

  // True when this process is now the one running on the database (and listens for later starts).
  // Where no lock file can be made at all, the program runs unguarded rather than not at all.
  bool claim();
  // The two halves of `claim`. The lock file needs no application object, so a start can take it
  // first thing (and begin reading its database meanwhile); the socket needs the application's event
  // loop. `listen` does nothing unless `lock` took the lock.
  bool lock();
  void listen();
  // From a later start: asks the running program to bring its window forward. False when it did not
  // take the request (it may be starting up, or gone).
  bool askForward(int waitMs = 3000);

 Q_SIGNALS:
  // A later start asked for the window.
  void forwardRequested();

 private:
  void onConnection();
  QString key_;
  QString lockFolder_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer server_;
};

}  // namespace vantory
