#pragma once

// The main window's content: the navigation rail on the left and the panel grid filling the rest,
// on the page background.

#include <QWidget>
#include <functional>

#include "ui/desktop/panel_grid.h"

namespace vantory {

class DesktopRail;
class Router;

class DesktopShell : public QWidget {
  Q_OBJECT

 public:
  // `panels` makes the panel for a key; by default each slot holds an empty panel with its title.
  DesktopShell(Router* router, PanelGrid::PanelFactory panels = {}, std::function<void()> browseLists = {},
               QWidget* parent = nullptr);

  [[nodiscard]] DesktopRail* rail() const { return rail_; }
  [[nodiscard]] PanelGrid* grid() const { return grid_; }

  // The empty titled panel a slot holds until its own panel exists.
  static QWidget* emptyPanel(const QString& key, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DesktopRail* rail_;
  PanelGrid* grid_;
};

}  // namespace vantory
