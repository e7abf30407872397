#pragma once

// The trade sheet that slides up over a view to log a buy or sell of one stock or to edit a trade,
// and the confirmation before a trade is deleted.

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <optional>
#include <string>
#include <vector>

#include "ui/core/kit/button.h"
#include "ui/core/kit/choice_chip.h"
#include "ui/core/kit/text_field.h"
#include "ui/core/kit/text_line.h"
#include "ui/features/log_trade/view_models/log_trade_view_model.h"

class QLabel;
class QVBoxLayout;

namespace vantory {

class Segmented;

class LogTradeSheet : public QWidget {
  Q_OBJECT

 public:
  LogTradeSheet(TradeServices services, LogTradeViewModel::Options options, QWidget* parent = nullptr);

  // Runs the model's start and fills the inputs from it; called once when the sheet opens.
  QCoro::Task<void> start();

  [[nodiscard]] LogTradeViewModel* viewModel() const { return model_; }
  // The parts, for tests.
  [[nodiscard]] TextLine* titleLine() const { return title_; }
  [[nodiscard]] Segmented* sideSwitch() const { return side_; }
  [[nodiscard]] PcTextField* searchInput() const { return search_; }
  // One button per search result, top to bottom.
  [[nodiscard]] const std::vector<QPushButton*>& resultButtons() const { return resultButtons_; }
  // "Searching…" until the first answer, then "No matches" when there are none.
  [[nodiscard]] TextLine* noMatchesLine() const { return noMatches_; }
  // Says that the quote service cannot be reached; hidden while it can.
  [[nodiscard]] QLabel* unreachableLine() const { return unreachable_; }
  [[nodiscard]] TextLine* chosenLine() const { return chosen_; }
  [[nodiscard]] QPushButton* changeButton() const { return change_; }
  [[nodiscard]] TextLine* priceCaption() const { return priceCaption_; }
  [[nodiscard]] PcTextField* sharesInput() const { return shares_; }
  [[nodiscard]] PcTextField* priceInput() const { return price_; }
  [[nodiscard]] QPushButton* marketChip() const { return marketChip_; }
  [[nodiscard]] QPushButton* typedChip() const { return typedChip_; }
  [[nodiscard]] QPushButton* dateButton() const { return date_; }
  [[nodiscard]] PcTextField* brokerInput() const { return broker_; }
  [[nodiscard]] TextLine* errorLine() const { return error_; }
  [[nodiscard]] QPushButton* saveButton() const { return save_; }
  [[nodiscard]] QPushButton* deleteButton() const { return delete_; }
  [[nodiscard]] bool busy() const { return busy_; }

  // "0.00##" in the locale: two to four decimals, no grouping.
  static QString priceText(double price, const QString& locale);

 Q_SIGNALS:
  // The sheet is done: saved, deleted, or nothing more to do.
  void closeRequested();
  void saved();
  void deleted();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void retranslate();
  void restyle();
  void rebuildResults();
  void openDatePicker();
  QCoro::Task<void> saveTrade();
  QCoro::Task<void> deleteTrade();

  TradeServices services_;
  LogTradeViewModel* model_;
  bool busy_ = false;
  bool started_ = false;

  TextLine* title_;
  Segmented* side_;
  TextLine* stockCaption_;
  PcTextField* search_;
  QLabel* unreachable_;
  QWidget* resultsBox_;
  QVBoxLayout* resultsLayout_;
  std::vector<QPushButton*> resultButtons_;
  std::vector<Instrument> shownResults_;
  TextLine* noMatches_;
  QWidget* chosenBox_;
  TextLine* chosen_;
  QPushButton* change_;
  TextLine* sharesCaption_;
  TextLine* priceCaption_;
  PcTextField* shares_;
  PcTextField* price_;
  QWidget* chips_;
  ChoiceChip* marketChip_;
  ChoiceChip* typedChip_;
  TextLine* dateCaption_;
  QPushButton* date_;
  TextLine* brokerCaption_;
  PcTextField* broker_;
  TextLine* error_;
  PcButton* save_;
  PcButton* delete_;
};

// Opens the trade sheet as a modal sheet over the window of `context` and returns it at once; the
// sheet and its model go when it closes. `ticker` opens on that stock; `editTradeId` edits that trade.
QDialog* showLogTradeSheet(QWidget* context, TradeServices services,
                           std::optional<std::string> ticker = std::nullopt,
                           std::optional<std::string> editTradeId = std::nullopt);

// Asks before voiding the trade, or explains why it cannot be deleted; true when it was deleted.
QCoro::Task<bool> confirmDeleteTrade(QWidget* context, TradeServices services, std::string tradeId);

}  // namespace vantory
