/*
 * Turns a location text into a stack of Page values and keeps that stack for the views.
 * parseLocation splits the path from the query, and resolve applies the redirect repeatedly.
 * matchRoutes walks the nested RouteDef tree depth first, collecting one Page per matched level
 * with decoded path parameters. resolvedPages puts the base page beneath a window reached
 * directly. go replaces the stack while keeping the keys of unchanged pages, push stacks a window
 * leaf on top, and pop removes it. Every change of the stack goes through setPages, which emits
 * changed().
 */
#include "ui/core/router.h"

#include <QStringList>
#include <QUrl>

namespace vantory {
namespace {

QStringList segmentsOf(const QString& path) {
  // Empty segments are dropped, so "/home//stock/" and "home/stock" give the same two segments.
  return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

struct Found {
  const RouteDef* route;
  QString path;
};

// Matches `segments` from `at` against the routes, depth first in declaration order; on success
// `chain` holds every route from the top to the leaf with the path each one matched.
bool matchRoutes(const std::vector<RouteDef>& routes, const QStringList& segments, qsizetype at,
                 const QString& prefix, QMap<QString, QString>& params, std::vector<Found>& chain) {
  for (const RouteDef& route : routes) {
    const QStringList pattern = segmentsOf(route.path);
    // A pattern longer than the segments left cannot match.
    if (at + pattern.size() > segments.size()) continue;
    // Parameters are collected in a copy, so a route that fails leaves the caller's map untouched
    // for the next sibling.
    QMap<QString, QString> found = params;
    bool ok = true;
    QString path = prefix;
    for (qsizetype i = 0; i < pattern.size() && ok; ++i) {
      const QString& want = pattern.at(i);
      const QString& have = segments.at(at + i);
      if (want.startsWith(QLatin1Char(':'))) {
        // A ":name" segment matches any text and stores it decoded, while path keeps the raw
        // segment. For "stock/:ticker" against "stock/A%20B", ticker is "A B" and path ends in
        // "/stock/A%20B".
        found.insert(want.mid(1), QUrl::fromPercentEncoding(have.toUtf8()));
      } else if (want != have) {
        ok = false;
      }
      path += QLatin1Char('/') + have;
    }
    if (!ok) continue;
    chain.push_back({&route, path});
    const qsizetype next = at + pattern.size();
    // Once every segment is used up, this route is the leaf, even when it has children.
    if (next == segments.size()) {
      params = found;
      return true;
    }
    if (matchRoutes(route.children, segments, next, path, found, chain)) {
      params = found;
      return true;
    }
    // This route's entry is dropped before the next sibling is tried, so a failed branch leaves no
    // trace in chain.
    chain.pop_back();
  }
  return false;
}

Page errorPage(const RouteState& state, const QString& error) {
  Page page;
  page.state = state;
  page.error = error;
  return page;
}

}  // namespace

RouteState parseLocation(const QString& location) {
  RouteState state;
  state.location = location;
  const qsizetype q = location.indexOf(QLatin1Char('?'));
  state.path = q < 0 ? location : location.left(q);
  // Only the text after the first '?' becomes the query; the path keeps everything before it.
  if (q >= 0) state.query = QUrlQuery(location.mid(q + 1));
  return state;
}

Router::Router(std::vector<RouteDef> routes, Redirect redirect, const QString& initialLocation,
               QObject* parent)
    : QObject(parent),
      routes_(std::move(routes)),
      redirect_(std::move(redirect)),
      baseLocation_(initialLocation == QStringLiteral("/") ? QStringLiteral("/home") : initialLocation) {
  // baseLocation_ already has "/" turned into "/home". The first stack gets keys page-1, page-2
  // and so on, and nextKey_ carries on from there.
  pages_ = resolvedPages(baseLocation_);
  for (Page& page : pages_) page.key = QStringLiteral("page-%1").arg(nextKey_++);
}

QString Router::encodeComponent(const QString& text) {
  // encodeURIComponent leaves letters, digits and - _ . ! ~ * ' ( ) as they are.
  return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

QString Router::resolve(const QString& location) const {
  QString current = location;
  // At most ten redirects run, and after the tenth the result is returned as it is. The loop stops
  // early when the redirect gives an empty text or the same location, and does not run at all
  // without a redirect.
  for (int i = 0; i < 10 && redirect_; ++i) {
    const QString next = redirect_(parseLocation(current));
    if (next.isEmpty() || next == current) return current;
    current = next;
  }
  return current;
}

std::vector<Page> Router::match(const QString& location) const {
  RouteState state = parseLocation(location);
  std::vector<Found> chain;
  QMap<QString, QString> params;
  if (!matchRoutes(routes_, segmentsOf(state.path), 0, QString(), params, chain) || chain.empty()) {
    return {errorPage(state, QStringLiteral("no routes for location: ") + location)};
  }
  state.params = params;
  std::vector<Page> pages;
  for (const Found& found : chain) {
    Page page;
    page.route = found.route;
    page.state = state;
    page.state.path = found.path;
    // Only the leaf keeps the full location with its query. Each parent gets just the path it
    // matched, which go compares when it reuses keys.
    page.state.location = found.route == chain.back().route ? location : found.path;
    // A refusal at any level turns the whole result into one error page.
    if (found.route->accepts && !found.route->accepts(page.state)) {
      return {errorPage(state, QStringLiteral("invalid parameters for location: ") + location)};
    }
    pages.push_back(page);
  }
  return pages;
}

std::vector<Page> Router::resolvedPages(const QString& location) const {
  std::vector<Page> pages = match(resolve(location));
  // A window never floats over nothing: the main page lies beneath a window reached directly.
  if (pages.front().route != nullptr && pages.front().route->kind == PageKind::window) {
    std::vector<Page> base = match(resolve(baseLocation_));
    // If the base location fails or is itself a window, the window stands alone instead of lying
    // over an error or another window.
    if (base.front().route == nullptr || base.front().route->kind == PageKind::window) return pages;
    base.insert(base.end(), pages.begin(), pages.end());
    return base;
  }
  return pages;
}

void Router::go(const QString& location) {
  std::vector<Page> next = resolvedPages(location);
  // Pages that stay the same keep their key, so their views survive.
  for (size_t i = 0; i < next.size(); ++i) {
    // Keys are compared by depth: a page keeps its key only if the page at the same depth had the
    // same route and location, and error pages always get new ones. Going from "/home" to
    // "/home/stock/X" keeps the home page's key and gives the stock page a new one.
    if (i < pages_.size() && pages_[i].route == next[i].route && pages_[i].route != nullptr &&
        pages_[i].state.location == next[i].state.location) {
      next[i].key = pages_[i].key;
    } else {
      next[i].key = QStringLiteral("page-%1").arg(nextKey_++);
    }
  }
  setPages(std::move(next));
}

void Router::push(const QString& location) {
  std::vector<Page> found = resolvedPages(location);
  const Page& leaf = found.back();
  // Anything but a window leaf, an error page included, falls back to go and replaces the stack.
  if (leaf.route == nullptr || leaf.route->kind != PageKind::window || pages_.empty()) {
    go(location);
    return;
  }
  std::vector<Page> next = pages_;
  // Only the leaf is pushed, not the parents that matched along with it.
  Page page = leaf;
  page.key = QStringLiteral("page-%1").arg(nextKey_++);
  next.push_back(page);
  setPages(std::move(next));
}

bool Router::canPop() const {
  // Only a window with something beneath it can be closed, so the bottom page always stays.
  return pages_.size() > 1 && pages_.back().route != nullptr && pages_.back().route->kind == PageKind::window;
}

bool Router::pop() {
  if (!canPop()) return false;
  std::vector<Page> next = pages_;
  next.pop_back();
  setPages(std::move(next));
  return true;
}

QString Router::location() const {
  return pages_.empty() ? QString() : pages_.back().state.location;
}

void Router::setPages(std::vector<Page> pages) {
  // changed() is emitted on every set, even when the new stack equals the old one.
  pages_ = std::move(pages);
  Q_EMIT changed();
}

}  // namespace vantory
