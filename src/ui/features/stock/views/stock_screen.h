#pragma once

// The stock window: one symbol in depth. Title with the favourite star; price, day change and
// market status; the user's position; the price chart with its ranges; the actions (log a trade,
// an alert or reminder, the watchlist); the session's figures with the 52-week range; the snapshot
// and report sections; and news. Built again whenever its view model changes.

#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/features/stock/view_models/stock_view_model.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vantory {

class Clock;
class FactGrid;
class MarketData;
class PcButton;
class PcPanel;
class PcStarButton;
class PortfolioViewModel;
class PriceChart;
class Range52Bar;
class RecordRepository;
class ReportSections;
class Segmented;
class StatusPill;
class TextLine;

// What the window's buttons do, given by whoever places the window (the sheets live elsewhere).
struct StockActions {
  // Opens the trade sheet on the ticker over the window of `context`.
  std::function<void(QWidget* context, const std::string& ticker)> logTrade;
  // Opens the choice of a price alert or a reminder for the ticker; the button is hidden without it.
  std::function<void(QWidget* context, const std::string& ticker)> alertOrReminder;
  // Opens a news link; the system browser when not given.
  std::function<void(const QUrl& link)> openLink;
};

// One headline: its title over the publisher and age; clicking opens its link when it has one.
class NewsRow : public QWidget {
  Q_OBJECT

 public:
  NewsRow(const Headline& headline, const QDateTime& now, QWidget* parent = nullptr);
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString byline() const;
  [[nodiscard]] bool hasLink() const { return link_.isValid(); }

 Q_SIGNALS:
  void opened(const QUrl& link);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QUrl link_;
  TextLine* title_;
  TextLine* byline_;
};

class StockScreen : public QWidget {
  Q_OBJECT

 public:
  // Creates its view model and starts loading at once.
  StockScreen(RecordRepository& records, PortfolioViewModel& portfolio, MarketData& market,
              const Clock& clock, StockActions actions, std::string ticker, QWidget* parent = nullptr);
  ~StockScreen() override;

  [[nodiscard]] StockViewModel* viewModel() const { return vm_; }
  [[nodiscard]] QCoro::Task<void>& loading() { return loading_; }

  // The parts, for tests; null or empty when not shown.
  [[nodiscard]] TextLine* titleLine() const { return title_; }
  [[nodiscard]] PcStarButton* starButton() const { return star_; }
  // A shown text by key: "name", "price", "dayChange", "stale", "unavailable", "rangeChange",
  // "seriesFailed", "session", "position", "value", "avgCost", "ifSold"; empty when absent.
  [[nodiscard]] QString text(const QString& key) const;
  [[nodiscard]] QColor textColor(const QString& key) const;
  [[nodiscard]] bool showsLoading() const;
  [[nodiscard]] StatusPill* statusPill() const { return pill_; }
  [[nodiscard]] PriceChart* chart() const { return chart_; }
  [[nodiscard]] bool chartShown() const;
  [[nodiscard]] Segmented* rangeSwitch() const { return ranges_; }
  [[nodiscard]] bool legendShown() const;
  [[nodiscard]] PcButton* logTradeButton() const { return logTrade_; }
  [[nodiscard]] PcButton* alertButton() const { return alert_; }
  [[nodiscard]] PcButton* watchlistButton() const { return watch_; }
  [[nodiscard]] FactGrid* sessionGrid() const { return sessionGrid_; }
  [[nodiscard]] Range52Bar* range52() const { return range52_; }
  [[nodiscard]] FactGrid* snapshotGrid() const { return snapshotGrid_; }
  [[nodiscard]] ReportSections* reportSections() const { return report_; }
  [[nodiscard]] std::vector<NewsRow*> newsRows() const { return newsRows_; }
  // Headings of the sections below the buttons, in order.
  [[nodiscard]] QStringList sectionTitles() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  void clearBody();
  void showBuilt();
  void buildHeader(const Instrument& instrument, const Quote& quote, const MarketStatus& status);
  void buildPosition(const Quote& quote);
  void updateChartPanel(const Instrument& instrument, const Quote& quote);
  void fillLegend();
  void buildButtons();
  void buildSession(const Quote& quote, const MarketStatus& status);
  void buildSnapshot(const Instrument& instrument, const Quote& quote);
  void buildReport(const Instrument& instrument, const Quote& quote, const MarketStatus& status);
  void buildNews();
  TextLine* keep(const QString& key, TextLine* line);
  QWidget* section(const QString& title, QWidget* body);
  void showFailure(const QString& what, const std::exception& e);

  StockActions actions_;
  StockViewModel* vm_;
  QCoro::Task<void> loading_;

  TextLine* title_;
  PcStarButton* star_;
  QScrollArea* scroll_;
  QWidget* graveyard_;
  QWidget* body_;
  QVBoxLayout* bodyLayout_;

  // Kept across rebuilds, so that a reading of the chart survives a new price.
  PcPanel* chartPanel_;
  PriceChart* chart_;
  Segmented* ranges_;
  TextLine* rangeChange_;
  TextLine* seriesFailed_;
  QWidget* legend_;

  std::map<QString, TextLine*> texts_;
  StatusPill* pill_ = nullptr;
  PcButton* logTrade_ = nullptr;
  PcButton* alert_ = nullptr;
  PcButton* watch_ = nullptr;
  FactGrid* sessionGrid_ = nullptr;
  Range52Bar* range52_ = nullptr;
  FactGrid* snapshotGrid_ = nullptr;
  ReportSections* report_ = nullptr;
  std::vector<NewsRow*> newsRows_;
  QWidget* loadingArea_ = nullptr;
  QStringList sections_;
  QString sessionTitle_;
};

}  // namespace vantory
