#pragma once

// One trade card: buy or sell, its date and broker, and a grid of what the trade did; a click opens
// a second grid with how the trade has fared since, and the buttons that edit or delete it.

#include <QPushButton>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "domain/portfolio.h"
#include "ui/core/kit/button.h"
#include "ui/features/trade_log/view_models/trade_log_view_model.h"

class QGridLayout;
class QPropertyAnimation;

namespace vantory {

class Chevron;
class TextLine;
class TonePill;

class TradeBox : public QWidget {
  Q_OBJECT

 public:
  // `price` none without a quote; `currency` "" when unknown.
  TradeBox(const TradeRow& row, const QString& currency, std::optional<double> price,
           QWidget* parent = nullptr);

  // New figures for the same trade; the open state stays.
  void setRow(const TradeRow& row, const QString& currency, std::optional<double> price);
  [[nodiscard]] const std::string& tradeId() const { return row_.id; }

  [[nodiscard]] bool expanded() const { return expanded_; }
  void setExpanded(bool expanded, bool animated = true);

  // The parts, for tests.
  [[nodiscard]] const TradeCardTexts& texts() const { return texts_; }
  [[nodiscard]] TonePill* sidePill() const { return side_; }
  // The shown text under a key ("Shares", "Realized", ...), from either grid; empty when absent.
  [[nodiscard]] QString value(const QString& key) const;
  [[nodiscard]] QColor valueColor(const QString& key) const;
  [[nodiscard]] QWidget* morePart() const { return more_; }
  [[nodiscard]] QPushButton* editButton() const { return edit_; }
  [[nodiscard]] QPushButton* deleteButton() const { return delete_; }

  static constexpr int kOpenMs = 250;

 Q_SIGNALS:
  void editRequested(const std::string& tradeId);
  void deleteRequested(const std::string& tradeId);
  void expandedChanged(bool expanded);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void fill(QGridLayout* grid, std::vector<std::pair<TextLine*, TextLine*>>& cells,
            const std::vector<TradeCell>& from, double size, QWidget* owner);
  void announce();

  TradeRow row_;
  QString currency_;
  std::optional<double> price_;
  TradeCardTexts texts_;
  bool expanded_ = false;

  TonePill* side_;
  TextLine* date_;
  TextLine* broker_;
  Chevron* chevron_;
  QGridLayout* grid_;
  std::vector<std::pair<TextLine*, TextLine*>> cells_;
  QWidget* more_;
  QGridLayout* moreGrid_;
  std::vector<std::pair<TextLine*, TextLine*>> moreCells_;
  PcButton* edit_;
  PcButton* delete_;
  QPropertyAnimation* grow_;
};

}  // namespace vantory
