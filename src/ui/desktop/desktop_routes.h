#pragma once

// The desktop route table and its top-level redirect.

#include <QString>
#include <functional>

#include "ui/core/router.h"

namespace vantory {

// The views the routes show. Each is built on demand from the page's state; a view that is not
// given shows a titled, empty window (or page) until its own screen exists.
struct DesktopViews {
  using Build = std::function<QWidget*(const RouteState&)>;
  Build welcome;       // /welcome
  Build account;       // /account (?create=1)
  Build shell;         // /home
  Build stock;         // /home/stock/:ticker
  Build stockTrades;   // /home/stock/:ticker/trades
  Build settings;      // /home/settings
  Build trades;        // /home/trades
  Build alerts;        // /home/alerts
  Build portfolio;     // /home/portfolio (?tab=portfolios)
  Build ticket;        // /home/ticket/:id
  Build moreAccount;   // /more/account
  Build reportBug;     // /more/report-bug
  Build tickets;       // /more/tickets
  Build ticketThread;  // /more/tickets/:id
  // Trades from a broker's export file, opened from the settings and the trade log.
  Build brokerImport;  // /home/import
};

// The first-run rule: on the first run every path but "/welcome" and "/account" goes to "/welcome";
// afterwards "/welcome" goes to "/home". Empty when the path stays.
QString firstRunRule(bool firstRun, const QString& path);
// The phone layout's tab roots lead to the main window on the desktop. Empty when the path stays.
QString desktopRule(const QString& path);

// The route table, in declaration order.
std::vector<RouteDef> desktopRoutes(const DesktopViews& views);

// The desktop router: the table with the application's redirect, then the desktop rule.
Router* desktopRouter(Router::Redirect redirect, const DesktopViews& views, QObject* parent = nullptr,
                      const QString& initialLocation = QStringLiteral("/home"));

// A titled, empty view for a place whose own screen is not built yet.
QWidget* placeholderView(const QString& title);

}  // namespace vantory
