#pragma once

// The trade-log index: one entry per ticker of the selected portfolio; an entry opens that ticker's
// trade log above this window.

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "ui/features/trade_log/view_models/trade_log_view_model.h"

class QScrollArea;
class QVBoxLayout;

namespace vantory {

class PortfolioViewModel;
class TextLine;

class DesktopTradeLog : public QWidget {
  Q_OBJECT

 public:
  // `openTradeLog` opens the trade log of a ticker above the window `context` belongs to.
  using OpenTradeLog = std::function<void(const QWidget* context, const std::string& ticker)>;

  // `importFromBroker`, when given, puts an "Import from broker" button beside the title.
  DesktopTradeLog(PortfolioViewModel* portfolio, OpenTradeLog openTradeLog,
                  std::function<void()> importFromBroker = {}, QWidget* parent = nullptr);

  // The parts, for tests.
  [[nodiscard]] TextLine* titleLine() const { return title_; }
  [[nodiscard]] QLabel* emptyLine() const { return empty_; }
  [[nodiscard]] const std::vector<TradeLogEntry>& entries() const { return entries_; }
  // One button per entry, top to bottom.
  [[nodiscard]] const std::vector<QPushButton*>& entryButtons() const { return buttons_; }
  // Null when no import action was given.
  [[nodiscard]] QPushButton* importButton() const { return import_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();

  QPointer<PortfolioViewModel> portfolio_;
  OpenTradeLog open_;
  TextLine* title_;
  QLabel* empty_;
  QScrollArea* scroll_;
  QVBoxLayout* list_;
  QPushButton* import_ = nullptr;
  std::vector<TradeLogEntry> entries_;
  std::vector<QPushButton*> buttons_;
};

}  // namespace vantory
