#pragma once

// Adding to the watchlist: the add sheet searches anything or offers the built-in lists, the pick
// sheet tracks many symbols of one list at once. Both report "Added <n> to your watchlist".

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "data/services/market_data.h"
#include "ui/core/icons.h"
#include "ui/features/shared/view_models/watchlist_view_model.h"

class QCheckBox;
class QDialog;
class QPushButton;
class QVBoxLayout;

namespace vantory {

class PcTextField;
class TextLine;

// One entry of a sheet's list: title, subtitle and a trailing icon; a click is the action.
class SheetEntry : public QWidget {
  Q_OBJECT

 public:
  SheetEntry(const QString& title, const QString& subtitle, IconName trailing, const QColor& iconColor,
             QWidget* parent = nullptr);
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString subtitle() const;
  [[nodiscard]] IconName trailing() const { return trailing_; }

 Q_SIGNALS:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TextLine* title_;
  TextLine* subtitle_;
  IconName trailing_;
};

class AddStockSheet : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::size_t kResultLimit = 6;
  explicit AddStockSheet(WatchlistViewModel* watch, QWidget* parent = nullptr);

  [[nodiscard]] PcTextField* searchField() const { return search_; }
  // The entries shown: search results while the text is not blank, else the built-in lists.
  [[nodiscard]] const std::vector<SheetEntry*>& entries() const { return entries_; }
  [[nodiscard]] bool showsLists() const { return showsLists_; }
  // Tracks one result, as a click on its entry does; the count of newly tracked tickers.
  QCoro::Task<int> add(std::string ticker);

 Q_SIGNALS:
  void closeRequested();
  void listChosen(int index);
  void searched();

 private:
  QCoro::Task<void> runSearch(QString text);
  void rebuild();

  QPointer<WatchlistViewModel> watch_;
  PcTextField* search_;
  QVBoxLayout* list_;
  std::vector<SheetEntry*> entries_;
  std::vector<Instrument> results_;
  std::uint64_t searchSeq_ = 0;
  bool showsLists_ = true;
};

class PickSheet : public QWidget {
  Q_OBJECT

 public:
  PickSheet(WatchlistViewModel* watch, StockList list, QWidget* parent = nullptr);

  [[nodiscard]] const std::vector<QCheckBox*>& boxes() const { return boxes_; }
  [[nodiscard]] QPushButton* addButton() const { return add_; }
  [[nodiscard]] QPushButton* toggleButton() const { return toggle_; }
  [[nodiscard]] QString countText() const;
  // Tracks the ticked symbols in list order; the count of newly tracked ones.
  QCoro::Task<int> add();

 Q_SIGNALS:
  void closeRequested();

 private:
  void refreshCounts();
  [[nodiscard]] std::vector<std::string> picked() const;

  QPointer<WatchlistViewModel> watch_;
  StockList list_;
  std::vector<QCheckBox*> boxes_;
  TextLine* count_;
  QPushButton* toggle_;
  QPushButton* add_;
  bool busy_ = false;
};

// The title of a symbol in a pick sheet: its commodity name, the list's name for it, the cached
// instrument's name, else the shown symbol.
[[nodiscard]] QString pickTitle(const WatchlistViewModel& watch, const StockList& list,
                                const std::string& symbol);

QDialog* showAddStockOrListSheet(QWidget* context, WatchlistViewModel* watch);
QDialog* showPickSheet(QWidget* context, WatchlistViewModel* watch, const StockList& list);

}  // namespace vantory
