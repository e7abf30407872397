#pragma once

// The panel of the selected portfolio's holdings: one card per holding with its latest and average
// buy, the current price, the gain and the one-week change; a click opens the stock, its small
// receipt button the stock's trade log.

#include <QColor>
#include <QPointer>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/portfolio.h"
#include "ui/core/kit/lazy_rows.h"
#include "ui/core/kit/panel.h"

class QHBoxLayout;
class QScrollArea;
class QSpacerItem;
class QStackedWidget;
class QVBoxLayout;

namespace vantory {

class FitText;
class PcIconButton;
class PcDot;
class PortfolioViewModel;
class Router;
class TextLine;
class WeekChange;

// The amounts of one position card, in the holding's own currency.
struct PositionFigures {
  double latestBuy = 0;  // the last buy's price; the last trade's price without a buy
  double avgBuy = 0;
  double current = 0;  // the quote, else the average buy
  double gain = 0;     // (current − average) × shares
  double returnPct = 0;
};
PositionFigures positionFigures(const Holding& holding);

class PositionCard : public QWidget {
  Q_OBJECT

 public:
  PositionCard(const std::string& ticker, QWidget* parent = nullptr);

  // Rewrites the card; `weekPct` none shows the dash. With `now` false the card is rewritten when it
  // is next painted or read, so that a refresh need not format the cards scrolled out of view.
  void setHolding(const Holding& holding, int colorIndex, const QString& symbol, const QString& name,
                  std::optional<double> weekPct, bool now = true);
  void setWeekPct(std::optional<double> pct);

  [[nodiscard]] const std::string& ticker() const { return ticker_; }
  // The shown value under a key: "latestBuy", "avgBuy", "current", "gain", "weekChange", "symbol", "name".
  [[nodiscard]] QString text(const QString& key) const;
  [[nodiscard]] QColor color(const QString& key) const;
  // The small button in the header that opens the ticker's trade log.
  [[nodiscard]] PcIconButton* tradeLogButton() const { return tradeLog_; }

 Q_SIGNALS:
  void clicked();
  void tradeLogRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // What the card is to show, kept until it is written.
  struct Shown {
    PositionFigures figures;
    QString currency;
    int colorIndex = 0;
    QString symbol;
    QString name;
    std::optional<double> weekPct;
  };
  void write(const Shown& shown);
  void writePending() const;
  void writeWeekPct(std::optional<double> pct);
  void retranslate();
  std::string ticker_;
  mutable std::optional<Shown> pending_;
  PcDot* dot_ = nullptr;
  QHBoxLayout* header_;
  TextLine* symbol_;
  TextLine* name_;
  PcIconButton* tradeLog_;
  std::map<QString, TextLine*> keys_;
  std::map<QString, FitText*> values_;
};

class PcPositionsPanel : public PcPanel {
  Q_OBJECT

 public:
  PcPositionsPanel(PortfolioViewModel* portfolio, Router* router, QWidget* parent = nullptr);
  ~PcPositionsPanel() override;

  [[nodiscard]] bool showsEmpty() const;
  // One card per holding. Cards are made from the top down as far as the list is seen (and a little
  // further); asking for a card further down makes it, and those above it, there and then.
  [[nodiscard]] int cardCount() const { return static_cast<int>(tickers_.size()); }
  [[nodiscard]] PositionCard* card(int index) const;
  [[nodiscard]] PositionCard* cardFor(const std::string& ticker) const;
  // How many cards are made and in the list so far.
  [[nodiscard]] int placedCardCount() const { return static_cast<int>(cards_.size()); }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  // Puts a card for each of the first `count` holdings in the list, in order: the cards already
  // made are kept (by ticker), moved when the order changed; returns which cards are new.
  std::vector<bool> arrange(const std::vector<Holding>& holdings, std::size_t count);
  // Makes and writes the cards from the last placed one down to a little below the seen part of the
  // list (and at least `atLeast` of them); the space of the others is kept by one spacer.
  void placeCards(std::size_t atLeast = 0);
  void writeCard(std::size_t index, const Holding& holding, bool now);
  void askWeekChange(const std::string& ticker);
  PositionCard* newCard(const std::string& ticker);
  // A card already made for the ticker, placed or not; makes none.
  [[nodiscard]] PositionCard* madeCard(const std::string& ticker) const;

  QPointer<PortfolioViewModel> vm_;
  Router* router_;
  QStackedWidget* stack_;
  TextLine* empty_;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* list_;
  std::vector<std::string> tickers_;            // every holding's, in order
  std::vector<PositionCard*> cards_;            // the placed ones: the first of `tickers_`
  std::map<std::string, PositionCard*> spare_;  // made, not placed now; kept for their tickers
  std::vector<QWidget*> rules_;
  LazyRows* rows_ = nullptr;  // the cards' pitch is a card's height and the rule under it
  // Made the first time the panel is shown; one answer per ticker for the panel's life.
  std::unique_ptr<WeekChange> week_;
  std::map<std::string, std::optional<double>> weekPct_;
};

}  // namespace vantory
