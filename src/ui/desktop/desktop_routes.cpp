/*
 * Builds the desktop route table and the redirect that the router runs. Each view comes from
 * DesktopViews and falls back to a titled placeholder when its builder is empty, so every route
 * shows something. /home is a full page whose children open as windows of fixed widths, and ticket
 * ids must parse as integers. desktopRouter runs the caller's redirect first and uses desktopRule
 * only when that answers empty.
 */
#include "ui/desktop/desktop_routes.h"

#include <QCoreApplication>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/kit/text_line.h"

namespace vantory {
namespace {

// Accepts only when the parameter parses as a 64-bit integer; the parsed value itself is
// discarded, and an empty parameter fails.
bool integerParam(const RouteState& state, const QString& name) {
  bool ok = false;
  (void)state.param(name).toLongLong(&ok);
  return ok;
}

// Uses the same context that QT_TRANSLATE_NOOP marks the titles with, so each marked string is
// looked up in the current language when a view is built.
QString text(const char* source) {
  return QCoreApplication::translate("vantory::DesktopRoutes", source);
}

// A view given by the caller, or a titled placeholder.
DesktopViews::Build orPlaceholder(const DesktopViews::Build& build,
                                  std::function<QString(const RouteState&)> title) {
  if (build) return build;
  // The title function runs on every build, so a route parameter such as the ticker can become the
  // title.
  return [title = std::move(title)](const RouteState& state) { return placeholderView(title(state)); };
}

DesktopViews::Build titled(const DesktopViews::Build& build, const char* source) {
  // Keeps only the pointer, which the string literals passed in from this file outlive.
  return orPlaceholder(build, [source](const RouteState&) { return text(source); });
}

RouteDef window(const QString& path, double width, DesktopViews::Build build) {
  RouteDef route;
  route.path = path;
  route.kind = PageKind::window;
  route.width = width;
  route.build = std::move(build);
  return route;
}

// The two stock windows that /home carries.
RouteDef stockWindows(const DesktopViews& views) {
  // The trades window is a child of the stock window, so its builder can read the same ticker
  // parameter; both windows are 900 wide.
  RouteDef stock = window(
      QStringLiteral("stock/:ticker"), 900,
      orPlaceholder(views.stock, [](const RouteState& s) { return s.param(QStringLiteral("ticker")); }));
  stock.children.push_back(window(QStringLiteral("trades"), 900,
                                  orPlaceholder(views.stockTrades, [](const RouteState& s) -> QString {
                                    return s.param(QStringLiteral("ticker")) + QStringLiteral(" · ") +
                                           text(QT_TRANSLATE_NOOP("vantory::DesktopRoutes", "Trade log"));
                                  })));
  return stock;
}

class Placeholder : public QWidget {
 public:
  explicit Placeholder(const QString& title) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 56, 24);
    auto* heading = new TextLine(title, Fonts::title(20), &VantoryColors::text);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    heading->setLineHeight(1.25);
    layout->addWidget(heading);
    layout->addStretch(1);
    setAccessibleName(title);
  }
};

}  // namespace

// Example: on the first run /home gives /welcome and /welcome gives empty; afterwards /welcome
// gives /home and /home gives empty. /account gives empty in both cases.
QString firstRunRule(bool firstRun, const QString& path) {
  if (path == QStringLiteral("/account")) return {};
  if (firstRun) return path == QStringLiteral("/welcome") ? QString() : QStringLiteral("/welcome");
  return path == QStringLiteral("/welcome") ? QStringLiteral("/home") : QString();
}

QString desktopRule(const QString& path) {
  // Only these three exact paths redirect; /more/account and the other /more routes match none of
  // them and stay.
  if (path == QStringLiteral("/watchlist") || path == QStringLiteral("/performance") ||
      path == QStringLiteral("/more")) {
    return QStringLiteral("/home");
  }
  return {};
}

QWidget* placeholderView(const QString& title) {
  return new Placeholder(title);
}

std::vector<RouteDef> desktopRoutes(const DesktopViews& views) {
  std::vector<RouteDef> routes;
  routes.push_back({QStringLiteral("/welcome"),
                    PageKind::column,
                    0,
                    titled(views.welcome, QT_TRANSLATE_NOOP("vantory::DesktopRoutes", "Welcome to Vantory")),
                    {},
                    {}});
  routes.push_back({QStringLiteral("/account"),
                    PageKind::column,
                    0,
                    titled(views.account, QT_TRANSLATE_NOOP("vantory::DesktopRoutes", "Account")),
                    {},
                    {}});

  RouteDef home{QStringLiteral("/home"),
                PageKind::full,
                0,
                titled(views.shell, QT_TRANSLATE_NOOP("vantory::DesktopRoutes", "Vantory")),
                {},
                {}};
  home.children.push_back(stockWindows(views));
  home.children.push_back(
      window(QStringLiteral("settings"), 640,
             titled(views.settings, QT_TRANSLATE_NOOP("vantory::DesktopRoutes", "Settings"))));
  home.children.push_back(
      window(QStringLiteral("trades"), 560,
             titled(views.trades, QT_TRANSLATE_NOOP("vantory::DesktopRoutes", "Trade log"))));
  home.children.push_back(
      window(QStringLiteral("alerts"), 760,
             titled(views.alerts, QT_TRANSLATE_NOOP("vantory::DesktopRoutes", "Alerts"))));
  home.children.push_back(
      window(QStringLiteral("portfolio"), 900,
             titled(views.portfolio, QT_TRANSLATE_NOOP("vantory::DesktopRoutes", "Portfolio"))));
  RouteDef ticket = window(QStringLiteral("ticket/:id"), 640,
                           titled(views.ticket, QT_TRANSLATE_NOOP("vantory::DesktopRoutes", "Ticket")));
  // Example: /home/ticket/12 is accepted and /home/ticket/abc is not.
  ticket.accepts = [](const RouteState& s) { return integerParam(s, QStringLiteral("id")); };
  home.children.push_back(ticket);
  // Trades from a broker's export file.
  home.children.push_back(
      window(QStringLiteral("import"), 860,
             titled(views.brokerImport, QT_TRANSLATE_NOOP("vantory::DesktopRoutes", "Import from broker"))));
  // home is pushed only after all its children are attached.
  routes.push_back(home);

  routes.push_back(window(QStringLiteral("/more/account"), 640,
                          titled(views.moreAccount, QT_TRANSLATE_NOOP("vantory::DesktopRoutes", "Account"))));
  routes.push_back(
      window(QStringLiteral("/more/report-bug"), 640,
             titled(views.reportBug, QT_TRANSLATE_NOOP("vantory::DesktopRoutes", "Report a bug"))));
  RouteDef tickets = window(QStringLiteral("/more/tickets"), 640,
                            titled(views.tickets, QT_TRANSLATE_NOOP("vantory::DesktopRoutes", "Tickets")));
  // The relative ":id" under /more/tickets forms /more/tickets/:id, with the same integer check as
  // the ticket window.
  RouteDef thread = window(QStringLiteral(":id"), 640,
                           titled(views.ticketThread, QT_TRANSLATE_NOOP("vantory::DesktopRoutes", "Ticket")));
  thread.accepts = [](const RouteState& s) { return integerParam(s, QStringLiteral("id")); };
  tickets.children.push_back(thread);
  routes.push_back(tickets);
  return routes;
}

Router* desktopRouter(Router::Redirect redirect, const DesktopViews& views, QObject* parent,
                      const QString& initialLocation) {
  // The caller's redirect wins; desktopRule applies only when that redirect is absent or returns
  // an empty string.
  Router::Redirect combined = [redirect = std::move(redirect)](const RouteState& state) {
    QString next = redirect ? redirect(state) : QString();
    if (next.isEmpty()) next = desktopRule(state.path);
    return next;
  };
  return new Router(desktopRoutes(views), std::move(combined), initialLocation, parent);
}

}  // namespace vantory
