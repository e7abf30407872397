#pragma once

// The fixed navigation rail on the left of the main window: icon buttons with tooltips, and room
// at the bottom for the update button.

#include <QToolButton>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/core/icons.h"

class QVBoxLayout;

namespace vantory {

class Router;

class DesktopRail : public QWidget {
  Q_OBJECT

 public:
  // Opening the add-stock-or-list sheet belongs to the watchlist; until it is given the button is
  // shown disabled.
  DesktopRail(Router* router, std::function<void()> browseLists = {}, QWidget* parent = nullptr);

  // The buttons from the top, in order: Settings, Browse stock lists, Trade log, Alerts, Account.
  [[nodiscard]] const std::vector<QToolButton*>& buttons() const { return buttons_; }
  // Places an element (the ticket bell) after the last button, or one at the bottom (the update
  // button).
  void addAfterButtons(QWidget* widget);
  void setBottom(QWidget* widget);

  static constexpr int kWidth = 64;
  static constexpr int kButton = 36;
  static constexpr int kIcon = 18;
  static constexpr int kSpacing = 22;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  void restyle();
  QToolButton* addButton(IconName icon, std::function<void()> action);
  QVBoxLayout* layout_;
  std::vector<QToolButton*> buttons_;
  std::vector<IconName> icons_;
  int afterButtons_ = 0;
};

}  // namespace vantory
