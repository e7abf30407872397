#pragma once

// The tracked-tickers panel of the main window's top band: the filter box (tabs and kinds), the
// search over tracked tickers with untracked search results to track, the ticker list with stars,
// prices and day changes, and the quick look of the selected ticker with its month's sparkline.

#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/services/market_data.h"
#include "ui/core/kit/panel.h"
#include "ui/features/shared/view_models/watchlist_view_model.h"

class QBoxLayout;
class QLabel;
class QScrollArea;
class QSpacerItem;
class QStackedWidget;
class QVBoxLayout;

namespace vantory {

class FitText;
class LazyRows;
class MarketTab;
class PcBadge;
class PcButtonRow;
class PcChip;
class PcIconButton;
class PcTextField;
class PortfolioViewModel;
class Router;
class Sparkline;
class TextLine;

// One tracked ticker: star, symbol, name, price and day change. A click selects it, a double
// click opens it, a click on the star stars or unstars it.
class WatchRowItem : public QWidget {
  Q_OBJECT

 public:
  WatchRowItem(std::string ticker, QWidget* parent = nullptr);
  // `price` and `change` "" hide the column; `noPrice` is shown instead of a price when not empty.
  void set(bool pinned, const QString& symbol, const QString& name, const QString& price,
           const QString& change, bool rising, const QString& noPrice);
  void setSelected(bool selected);

  [[nodiscard]] const std::string& ticker() const { return ticker_; }
  [[nodiscard]] bool pinned() const { return pinned_; }
  [[nodiscard]] bool selected() const { return selected_; }
  // The shown text under "symbol", "name", "price" or "change".
  [[nodiscard]] QString text(const QString& key) const;
  // Where the star sits, for a click on it.
  [[nodiscard]] QRect starRect() const;

  static constexpr int kChangeWidth = 64;

 Q_SIGNALS:
  void clicked();
  void doubleClicked();
  void starClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  std::string ticker_;
  bool pinned_ = false;
  bool selected_ = false;
  TextLine* symbol_;
  TextLine* name_;
  TextLine* price_;
  TextLine* change_;
};

// A search result that is not tracked yet, with its "Track" button.
class UntrackedResultItem : public QWidget {
  Q_OBJECT

 public:
  UntrackedResultItem(const Instrument& instrument, QWidget* parent = nullptr);
  [[nodiscard]] const std::string& ticker() const { return ticker_; }
  [[nodiscard]] PcIconButton* trackButton() const { return track_; }

 Q_SIGNALS:
  void trackRequested();

 private:
  std::string ticker_;
  PcIconButton* track_;
};

// The selected ticker at a glance; loads its quote and month once, when made.
class QuickLook : public QWidget {
  Q_OBJECT

 public:
  QuickLook(WatchlistViewModel* watch, PortfolioViewModel* portfolio, std::string ticker,
            std::function<void()> openReport, QWidget* parent = nullptr);

  [[nodiscard]] const std::string& ticker() const { return ticker_; }
  // The shown text under "symbol", "price", "name", "today", "dayRange", "range52", "holding".
  [[nodiscard]] QString text(const QString& key) const;
  [[nodiscard]] Sparkline* sparkline() const { return sparkline_; }
  // True once the quote and the month have both answered (or failed).
  [[nodiscard]] bool loaded() const { return loaded_; }

 Q_SIGNALS:
  void loadedChanged();

 private:
  QCoro::Task<void> load();
  void showQuote(const std::optional<Quote>& quote);

  QPointer<WatchlistViewModel> watch_;
  QPointer<PortfolioViewModel> portfolio_;
  std::string ticker_;
  bool loaded_ = false;
  TextLine* symbol_;
  TextLine* price_;
  TextLine* name_;
  Sparkline* sparkline_;
  std::vector<std::pair<QString, FitText*>> values_;
};

class PcTrackedPanel : public PcPanel {
  Q_OBJECT

 public:
  // `addSheet` opens the add-stock-or-list sheet over the given widget.
  PcTrackedPanel(WatchlistViewModel* watch, PortfolioViewModel* portfolio, Router* router,
                 std::function<void(QWidget*)> addSheet, QWidget* parent = nullptr);
  ~PcTrackedPanel() override;

  // For tests and the screenshots. A row further down than has been scrolled to is made when asked for.
  [[nodiscard]] int rowCount() const { return static_cast<int>(shown_.size()); }
  [[nodiscard]] WatchRowItem* row(int index) const;
  [[nodiscard]] WatchRowItem* rowFor(const std::string& ticker) const;
  // How many of the shown rows are made and placed so far (from the top), and the list they scroll in.
  [[nodiscard]] int placedRowCount() const { return static_cast<int>(placed_.size()); }
  [[nodiscard]] QScrollArea* listScroll() const { return scroll_; }
  [[nodiscard]] const std::vector<UntrackedResultItem*>& results() const { return results_; }
  [[nodiscard]] QuickLook* quickLook() const { return quickLook_; }
  [[nodiscard]] PcBadge* badge() const { return badge_; }
  [[nodiscard]] PcIconButton* filterButton() const { return filter_; }
  [[nodiscard]] PcIconButton* refreshButton() const { return refresh_; }
  [[nodiscard]] PcIconButton* addButton() const { return add_; }
  [[nodiscard]] PcTextField* searchField() const { return search_; }
  [[nodiscard]] bool filterOpen() const { return filterOpen_; }
  [[nodiscard]] PcChip* tabChip(WatchTab tab) const;
  [[nodiscard]] PcChip* kindChip(std::optional<AssetKind> kind) const;
  [[nodiscard]] MarketTab* marketTab() const { return market_; }
  // The muted text in place of the list when nothing is shown; "" when rows are shown.
  [[nodiscard]] QString emptyText() const;
  // The note over the list while prices cannot be fetched; "" otherwise.
  [[nodiscard]] QString unavailableText() const;
  void select(const std::string& ticker);

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  // Places the rows of the shown tickers from the top down to a little below the visible part of
  // the list; the space of the rows further down is kept by one spacer until they are scrolled to.
  void placeRows(std::size_t atLeast = 0);
  WatchRowItem* madeRow(const std::string& ticker);
  void writeRow(WatchRowItem* item, const WatchRow& row);
  void retranslate();
  void toggleFilter();
  void updateFilter();
  void updateQuickLook();
  void placeQuickLook();
  void openStock(const std::string& ticker);

  QPointer<WatchlistViewModel> watch_;
  QPointer<PortfolioViewModel> portfolio_;
  Router* router_;
  std::function<void(QWidget*)> addSheet_;

  PcBadge* badge_;
  PcIconButton* filter_;
  PcIconButton* refresh_;
  PcIconButton* add_;
  QWidget* filterBox_;
  QWidget* kindRow_;
  std::vector<std::pair<WatchTab, PcChip*>> tabChips_;
  std::vector<std::pair<std::optional<AssetKind>, PcChip*>> kindChips_;
  QStackedWidget* stack_;
  TextLine* alertsNote_;
  MarketTab* market_;
  PcTextField* search_;
  TextLine* hint_;
  TextLine* trackingFailed_ = nullptr;
  TextLine* unavailable_;
  QBoxLayout* split_;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* list_;
  TextLine* empty_;
  TextLine* notTracked_;
  QWidget* divider_;
  QWidget* lookHolder_;
  QVBoxLayout* lookLayout_;
  // The rows shown, top to bottom, and the row widgets made so far by ticker; a row stays made (and
  // hidden) when its ticker leaves the list, so a later list takes it again.
  std::vector<WatchRow> shown_;
  std::map<std::string, WatchRowItem*, std::less<>> rows_;
  std::vector<WatchRowItem*> placed_;  // the first rows of `shown_`, in the list
  LazyRows* lazy_ = nullptr;           // the rows' pitch is a row's height and the space under it
  QString noPrice_;                    // what a row without a price shows, as of the last rebuild
  std::vector<UntrackedResultItem*> results_;
  QuickLook* quickLook_ = nullptr;

  QString searchText_;
  bool filterOpen_ = false;
  std::optional<std::string> selected_;
};

}  // namespace vantory
