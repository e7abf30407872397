#pragma once

// The trade log of one ticker: a summary of every trade, a buys/sells filter and the trades grouped
// by year, newest first. Edit opens the trade sheet on a trade; delete asks first. Redrawn whenever
// the shared portfolio view model changes.

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/features/trade_log/view_models/trade_log_view_model.h"

class QVBoxLayout;
class QScrollArea;

namespace vantory {

class Chevron;
class PortfolioViewModel;
class Segmented;
class TextLine;
class TradeBox;

// A year's clickable header: the year, its counts and sums, and an arrow that turns when it opens.
class TradeYearHeader : public QWidget {
  Q_OBJECT

 public:
  TradeYearHeader(int year, QWidget* parent = nullptr);
  void setText(const QString& text);
  void setOpen(bool open, bool animated);
  [[nodiscard]] int year() const { return year_; }
  [[nodiscard]] QString text() const;

 Q_SIGNALS:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int year_;
  TextLine* line_;
  Chevron* chevron_;
};

// What the cards' buttons do, given by whoever places the log (the trade sheet lives elsewhere).
struct TradeLogActions {
  // Opens the trade sheet on the trade over the window of `context`.
  std::function<void(QWidget* context, const std::string& tradeId)> edit;
  // Asks before deleting the trade; true when it was deleted. Throws when the store refuses.
  std::function<QCoro::Task<bool>(QWidget* context, std::string tradeId)> confirmDelete;
};

class TradeLogScreen : public QWidget {
  Q_OBJECT

 public:
  TradeLogScreen(PortfolioViewModel& portfolio, TradeLogActions actions, std::string ticker,
                 QWidget* parent = nullptr);

  [[nodiscard]] TradeLogViewModel* viewModel() const { return vm_; }
  // The parts, for tests.
  [[nodiscard]] TextLine* titleLine() const { return title_; }
  [[nodiscard]] Segmented* filterSwitch() const { return filter_; }
  [[nodiscard]] QLabel* errorLine() const { return error_; }
  // The shown summary value under a key ("trades", "bought", "sold", "realized", "position",
  // "avgCost"), and the buys/sells line.
  [[nodiscard]] QString summaryText(const QString& key) const;
  [[nodiscard]] QString buysSellsText() const;
  // The year headers and the cards under open years, top to bottom.
  [[nodiscard]] std::vector<TradeYearHeader*> yearHeaders() const;
  [[nodiscard]] std::vector<TradeBox*> boxes() const;
  [[nodiscard]] TradeBox* box(const std::string& tradeId) const;

  // What the card buttons do; public so that tests can await a delete.
  void editTrade(const std::string& tradeId);
  QCoro::Task<bool> deleteTrade(std::string tradeId);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  void retranslate();
  void restyle();
  void showError(const QString& text);

  TradeLogActions actions_;
  TradeLogViewModel* vm_;
  TextLine* title_;
  QLabel* error_;
  std::map<QString, TextLine*> summaryKeys_;
  std::map<QString, TextLine*> summaryValues_;
  TextLine* buysSells_;
  Segmented* filter_;
  QScrollArea* scroll_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
  std::map<int, TradeYearHeader*> headers_;
  // Kept by trade id, so that a card stays open across a redraw (an edit, a new price).
  std::map<std::string, TradeBox*> boxes_;
};

}  // namespace vantory
