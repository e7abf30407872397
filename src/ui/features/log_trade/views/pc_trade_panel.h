#pragma once

// The trade panel of the main window: a one-line form that logs a buy (stock search with
// suggestions, shares, price, date), and below it the current holdings, each with its own quantity
// box and "Sell" button.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/core/kit/panel.h"
#include "ui/core/kit/text_field.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/kit/value_box.h"
#include "ui/features/log_trade/view_models/log_trade_view_model.h"

class QGridLayout;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

namespace vantory {

class LazyRows;
class PcDot;
class PcField;
class TradeOptionsBox;

class PcTradePanel : public PcPanel {
  Q_OBJECT

 public:
  explicit PcTradePanel(TradeServices services, QWidget* parent = nullptr);
  ~PcTradePanel() override;

  // At least this wide, the main window holds the whole form on one line.
  static constexpr int kWideWindow = 1360;

  // The parts, for the views' tests and for the stock input's suggestions.
  [[nodiscard]] PcTextField* stockInput() const { return stock_; }
  [[nodiscard]] PcTextField* sharesInput() const { return shares_; }
  [[nodiscard]] PcTextField* priceInput() const { return price_; }
  [[nodiscard]] QPushButton* addButton() const { return add_; }
  [[nodiscard]] PcValueBox* dateBox() const { return dateBox_; }
  [[nodiscard]] TextLine* currencyLine() const { return currency_; }
  [[nodiscard]] TextLine* dateLine() const { return date_; }
  // The error or the hint under the form.
  [[nodiscard]] TextLine* messageLine() const { return message_; }
  [[nodiscard]] TextLine* sellErrorLine() const { return sellError_; }
  [[nodiscard]] QWidget* holdingsSection() const { return holdings_; }
  // The floating list of suggestions; null until first needed.
  [[nodiscard]] TradeOptionsBox* optionsBox() const { return options_; }
  [[nodiscard]] LogTradeViewModel* viewModel() const { return model_; }
  // The holding rows' quantity inputs and "Sell" buttons, by ticker; null for a ticker never held.
  [[nodiscard]] PcTextField* quantityInput(const std::string& ticker) const;
  [[nodiscard]] QPushButton* sellButton(const std::string& ticker) const;
  // Tickers of the rows shown, top to bottom.
  [[nodiscard]] std::vector<std::string> shownHoldings() const;
  // How many of them have their row made and placed so far (from the top), and the list they scroll in.
  [[nodiscard]] int placedHoldingRows() const { return static_cast<int>(placed_); }
  [[nodiscard]] QScrollArea* holdingsScroll() const { return scroll_; }
  [[nodiscard]] bool wideLayout() const { return wide_; }
  [[nodiscard]] bool adding() const { return adding_; }

 Q_SIGNALS:
  // After "Add trade" has saved a trade.
  void tradeAdded();
  // After a sell from a holdings row finished, saved or not.
  void sellFinished(bool saved);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct HoldingRow {
    QWidget* row = nullptr;
    PcDot* dot = nullptr;
    TextLine* symbol = nullptr;
    TextLine* detail = nullptr;
    PcTextField* quantity = nullptr;
    QPushButton* sell = nullptr;
    int colour = -1;
  };

  LogTradeViewModel* ensureModel();
  void setModel(LogTradeViewModel* model);
  void layoutForm(bool wide);
  void refreshForm();
  void refreshHoldings();
  void restyleButtons();
  void retranslate();
  void stockTextChanged(const QString& text);
  void showOptions();
  void hideOptions();
  void choose(const Instrument& instrument);
  void openDatePicker();
  HoldingRow& rowFor(const std::string& ticker);
  // Places the rows of the shown holdings from the top down to a little below the visible part of
  // the list; the space of the rows further down is kept by one spacer until they are scrolled to.
  void placeRows(std::size_t atLeast = 0);
  void writeRow(std::size_t index);
  [[nodiscard]] std::size_t indexOfShown(const std::string& ticker) const;
  QCoro::Task<void> addTrade();
  QCoro::Task<void> sell(std::string ticker);
  [[nodiscard]] static QString optionText(const Instrument& instrument);

  TradeServices services_;
  QPointer<LogTradeViewModel> model_;
  bool adding_ = false;
  bool wide_ = false;
  bool laidOut_ = false;
  bool optionsWanted_ = false;

  QWidget* form_;
  PcTextField* stock_;
  PcTextField* shares_;
  PcTextField* price_;
  PcValueBox* currencyBox_;
  TextLine* currency_;
  PcValueBox* dateBox_;
  TextLine* date_;
  QPushButton* add_;
  PcField* stockField_;
  PcField* sharesField_;
  PcField* priceField_;
  PcField* dateField_;
  QWidget* priceRow_;
  TextLine* message_;
  QWidget* holdings_;
  TextLine* holdingsLabel_;
  TextLine* sellError_;
  QScrollArea* scroll_ = nullptr;
  QWidget* rowsBox_;
  QVBoxLayout* rowsLayout_;
  QPointer<TradeOptionsBox> options_;
  std::map<std::string, HoldingRow> rows_;
  // The sell buttons' style in the current theme; a new row takes it without restyling the others.
  QString sellCss_;
  std::vector<std::string> shown_;
  // How many of the shown holdings have their row in the list; the rest is the spacer's.
  std::size_t placed_ = 0;
  LazyRows* lazy_ = nullptr;  // the rows' pitch is a row's height and the space under it
  QString sellErrorText_;
};

// The floating list of stocks offered under the stock input.
class TradeOptionsBox : public QWidget {
  Q_OBJECT

 public:
  explicit TradeOptionsBox(QWidget* parent);
  void setOptions(const std::vector<Instrument>& options);
  [[nodiscard]] const std::vector<Instrument>& options() const { return options_; }
  // The row of option `index`, for clicks.
  [[nodiscard]] QWidget* optionWidget(int index) const;
  [[nodiscard]] int highlighted() const { return highlighted_; }
  void moveHighlight(int step);

  static constexpr int kMaxWidth = 360;
  static constexpr int kMaxHeight = 260;
  static constexpr int kRowHeight = 40;

 Q_SIGNALS:
  void chosen(const vantory::Instrument& instrument);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<Instrument> options_;
  std::vector<QWidget*> rows_;
  QScrollArea* scroll_ = nullptr;
  QWidget* list_;
  int highlighted_ = -1;
};

}  // namespace vantory
