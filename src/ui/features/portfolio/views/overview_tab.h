#pragma once

// The overview of the selected portfolio: what its holdings are worth and what they cost as two
// rings, the key figures, and the positions, each leading to its stock.

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace vantory {

class PortfolioDetailViewModel;
class Router;

class OverviewTab : public QWidget {
  Q_OBJECT

 public:
  OverviewTab(PortfolioDetailViewModel* model, Router* router, QWidget* parent = nullptr);

  // What is shown, for tests and screen readers.
  [[nodiscard]] bool showsEmpty() const;
  // The value shown under a key figure's label; empty when the figure is not shown.
  [[nodiscard]] QString figureText(const QString& label) const;
  [[nodiscard]] int positionCount() const;
  [[nodiscard]] QWidget* positionRow(int index) const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  void openStock(const std::string& ticker);

  PortfolioDetailViewModel* model_;
  Router* router_;
  QVBoxLayout* column_;
  QWidget* content_ = nullptr;
};

}  // namespace vantory
