// A stand-in for the desktop's StatusNotifierWatcher (the tray host of KDE, or GNOME with the
// AppIndicator extension) on a private session bus. It registers itself, then starts the program
// given on its command line, waits for the program's tray item to register, prints the item's
// tooltip and menu labels, ends the program and exits 0. Exit 1 when no item registers.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <cstdio>

namespace {

// Reads one node of a com.canonical.dbusmenu layout, (ia{sv}av), and its children, collecting labels.
void readLayout(const QDBusArgument& node, QStringList& labels) {
  // Reads the node's (ia{sv}) head, then each child of its av in turn, recursing depth-first, so a
  // parent's label comes before its children's and a node without a "label" property adds nothing.
  node.beginStructure();
  int id = 0;
  QVariantMap properties;
  node >> id >> properties;
  if (properties.contains(QStringLiteral("label")))
    labels.append(properties.value(QStringLiteral("label")).toString());
  node.beginArray();
  while (!node.atEnd()) {
    QDBusVariant child;
    node >> child;
    // Each child arrives wrapped in a variant whose value is itself a (ia{sv}av) node.
    readLayout(child.variant().value<QDBusArgument>(), labels);
  }
  node.endArray();
  node.endStructure();
}

class Watcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

 public:
  explicit Watcher(QProcess* program) : program_(program) {}
  [[nodiscard]] bool hostRegistered() const { return true; }
  [[nodiscard]] int protocolVersion() const { return 0; }
  [[nodiscard]] QStringList items() const { return items_; }

 public Q_SLOTS:
  void RegisterStatusNotifierHost(const QString&) {}
  // Duplicate registrations are kept in items_ and each schedules its own report.
  void RegisterStatusNotifierItem(const QString& service) {
    items_.append(service);
    Q_EMIT StatusNotifierItemRegistered(service);
    // Read once the program's event loop has finished the turn that put the icon up.
    QTimer::singleShot(0, this, [this, service] { report(service); });
  }

 Q_SIGNALS:
  void StatusNotifierItemRegistered(const QString& service);
  void StatusNotifierHostRegistered();

 private:
  // Makes three blocking calls of up to 10 s each, prints the tooltip's title and description as
  // "title|description" and the menu labels joined by ';', then ends the watched program and the
  // event loop.
  void report(const QString& service) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage get = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ToolTip");
    const QDBusMessage tip = bus.call(get, QDBus::Block, 10000);
    if (tip.type() == QDBusMessage::ReplyMessage) {
      // The reply holds one variant wrapping the tooltip struct (sa(iiay)ss): icon name, pixmaps,
      // title, description.
      const QDBusArgument tooltip =
          tip.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
      QString iconName;
      QString title;
      QString description;
      tooltip.beginStructure();
      tooltip >> iconName;
      tooltip.beginArray();
      // Pixmaps are read and dropped; they must still be consumed to reach the title and
      // description behind them.
      while (!tooltip.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        tooltip.beginStructure();
        tooltip >> width >> height >> pixels;
        tooltip.endStructure();
      }
      tooltip.endArray();
      tooltip >> title >> description;
      tooltip.endStructure();
      std::printf("tooltip: %s|%s\n", qPrintable(title), qPrintable(description));
    } else {
      std::printf("tooltip error: %s\n", qPrintable(tip.errorMessage()));
    }
    // The same Properties.Get message is reused, now asking for the Menu property, an object path.
    get.setArguments({QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu")});
    const QDBusMessage menuPath = bus.call(get, QDBus::Block, 10000);
    const QDBusObjectPath path =
        menuPath.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>();
    QDBusMessage layout = QDBusMessage::createMethodCall(
        service, path.path(), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    // GetLayout arguments: parent id 0 for the root, depth -1 for every level, and an empty name
    // list for all properties.
    layout << 0 << -1 << QStringList();
    const QDBusMessage answer = bus.call(layout, QDBus::Block, 10000);
    QStringList labels;
    // A GetLayout reply carries the layout revision first and the layout itself second.
    if (answer.type() == QDBusMessage::ReplyMessage && answer.arguments().size() == 2) {
      readLayout(answer.arguments().at(1).value<QDBusArgument>(), labels);
      std::printf("menu: %s\n", qPrintable(labels.join(QLatin1Char(';'))));
    } else {
      std::printf("menu error: %s\n", qPrintable(answer.errorMessage()));
    }
    std::fflush(stdout);
    program_->terminate();
    program_->waitForFinished(10000);
    // Called after waitForFinished, so this 0 replaces the 1 that the finished handler set while
    // the program ended.
    QCoreApplication::exit(0);
  }

  QProcess* program_;
  QStringList items_;
};

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  // No program given returns 2, kept apart from the 1 of a failed registration or run.
  if (args.size() < 2) return 2;
  QProcess program;
  // The program's stderr passes straight through; its stdout stays captured and unread.
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  Watcher watcher(&program);
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Both the object and the well-known name are in place before the program starts, so its item
  // registration finds a watcher.
  if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                              QDBusConnection::ExportAllProperties) ||
      !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
    std::fputs("sni-watcher: cannot register on the session bus\n", stderr);
    return 1;
  }
  // Reached when the program exits before any report runs, such as when it never registers an
  // item, giving exit code 1.
  QObject::connect(&program, &QProcess::finished, &app, [] { QCoreApplication::exit(1); });
  program.start(args.at(1), args.mid(2));
  return QCoreApplication::exec();
}

#include "sni_watcher.moc"
