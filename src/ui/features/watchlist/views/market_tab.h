#pragma once

// The market at a glance: tiles for the Stockholm index, S&P futures and gold, the top market and
// business headlines with their age, and a note where news about the user's own stocks is.

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "ui/features/shared/view_models/watchlist_view_model.h"

class QVBoxLayout;

namespace vantory {

class PcPanel;
class Router;
class SignedPct;
class TextLine;

class MarketTab : public QWidget {
  Q_OBJECT

 public:
  // `openLink` opens a headline's address; by default the system browser.
  MarketTab(WatchlistViewModel* watch, Router* router, std::function<void(const QUrl&)> openLink = {},
            QWidget* parent = nullptr);

  // The tile of one of WatchlistViewModel::kMarketSymbols.
  [[nodiscard]] PcPanel* tile(const std::string& symbol) const;
  // The shown price of a tile ("—" without a quote).
  [[nodiscard]] QString tilePrice(const std::string& symbol) const;
  [[nodiscard]] int headlineCount() const { return static_cast<int>(headlines_.size()); }
  // The title and the "publisher · age" line of a shown headline.
  [[nodiscard]] QString headlineTitle(int index) const;
  [[nodiscard]] QString headlineByline(int index) const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();

  struct Tile {
    std::string symbol;
    const char* label;
    PcPanel* panel;
    TextLine* name;
    TextLine* price;
    SignedPct* change;
  };
  struct HeadlineView {
    TextLine* title;
    TextLine* byline;
  };

  QPointer<WatchlistViewModel> watch_;
  Router* router_;
  std::function<void(const QUrl&)> openLink_;
  std::vector<Tile> tiles_;
  TextLine* newsTitle_;
  PcPanel* newsPanel_;
  QVBoxLayout* newsList_;
  TextLine* noNews_;
  TextLine* footer_;
  std::vector<HeadlineView> headlines_;
  std::vector<QWidget*> newsRows_;
};

}  // namespace vantory
