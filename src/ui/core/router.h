#pragma once

// Places of the program: a route table with nested routes, path parameters (":name") and query
// parameters, a top-level redirect, and a stack of pages where floating windows lie over the full
// page beneath them.

#include <QMap>
#include <QObject>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace vantory {

// How a route's view is shown.
enum class PageKind {
  full,    // replaces the whole window content
  column,  // replaces the whole window content, centred at a readable width
  window,  // a floating window over whatever lies beneath
};

// What a route's view is built from: the location and its parameters.
struct RouteState {
  QString location;               // as navigated: path and query, path parameters still encoded
  QString path;                   // the path of this page (for a parent route: the part it matched)
  QMap<QString, QString> params;  // path parameters, decoded
  QUrlQuery query;

  [[nodiscard]] QString param(const QString& name) const { return params.value(name); }
  [[nodiscard]] QString queryValue(const QString& name) const {
    return query.queryItemValue(name, QUrl::FullyDecoded);
  }
};

struct RouteDef {
  QString path;  // "/home" at the top level, relative below it: "stock/:ticker"
  PageKind kind = PageKind::full;
  double width = 0;  // of a floating window
  std::function<QWidget*(const RouteState&)> build;
  // Whether the parameters make sense (an id that must be a number); a page that is refused shows
  // the error view.
  std::function<bool(const RouteState&)> accepts;
  std::vector<RouteDef> children;
};

struct Page {
  QString key;  // stable while the page stays on the stack
  RouteState state;
  const RouteDef* route = nullptr;  // none for the error view
  QString error;                    // why the error view is shown
};

class Router : public QObject {
  Q_OBJECT

 public:
  // A redirect returns the new location, or an empty text to leave it.
  using Redirect = std::function<QString(const RouteState& state)>;

  Router(std::vector<RouteDef> routes, Redirect redirect,
         const QString& initialLocation = QStringLiteral("/home"), QObject* parent = nullptr);

  // Replaces the stack with the pages of the location (a parent's full page and the windows of its
  // nested routes above it).
  void go(const QString& location);
  // Opens the location's page on top of the current stack; a full page replaces the stack.
  void push(const QString& location);
  // Closes the top floating window; false when there is none.
  bool pop();
  [[nodiscard]] bool canPop() const;

  [[nodiscard]] const std::vector<Page>& pages() const { return pages_; }
  // The location of the top page.
  [[nodiscard]] QString location() const;
  // The location after every redirect has been applied (at most ten in a row).
  [[nodiscard]] QString resolve(const QString& location) const;
  // The pages a location gives, without redirects; a single error page when nothing matches.
  [[nodiscard]] std::vector<Page> match(const QString& location) const;

  // Encodes text for one path segment as JavaScript's encodeURIComponent does.
  static QString encodeComponent(const QString& text);

 Q_SIGNALS:
  void changed();

 private:
  void setPages(std::vector<Page> pages);
  [[nodiscard]] std::vector<Page> resolvedPages(const QString& location) const;

  std::vector<RouteDef> routes_;
  Redirect redirect_;
  QString baseLocation_;  // the page beneath windows that are reached directly
  std::vector<Page> pages_;
  int nextKey_ = 1;
};

// Splits a location into its path and query state (no parameters yet).
RouteState parseLocation(const QString& location);

}  // namespace vantory
