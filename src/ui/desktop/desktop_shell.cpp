/*
 * Lays out the main window's content: the rail at its fixed width and the panel grid taking all
 * remaining width, with no margins or spacing, over the background colour. When no panel factory
 * is given, the grid uses emptyPanel. emptyPanel makes a TitledPanel whose title and sizes follow
 * the slot key, and whose title follows the current language.
 */
#include "ui/desktop/desktop_shell.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include "ui/core/colors.h"
#include "ui/core/kit/panel.h"
#include "ui/desktop/desktop_rail.h"

namespace vantory {
namespace {

// A slot's panel, titled in the current language.
class TitledPanel : public PcPanel {
 public:
  TitledPanel(const QString& key, QWidget* parent) : PcPanel({}, 18, 14, parent), key_(key) {
    // Title sizes of the panels that will fill these slots.
    setTitleSize(key == PanelKey::positions ? 13 : 18);
    setGap(key == PanelKey::positions ? 10 : 14);
    retranslate();
  }

 protected:
  void changeEvent(QEvent* event) override {
    // Setting the title again on a language change makes it follow a newly installed translator.
    if (event->type() == QEvent::LanguageChange) retranslate();
    PcPanel::changeEvent(event);
  }

 private:
  void retranslate() {
    // A key that matches none of these branches gets no title from here.
    if (key_ == PanelKey::portfolio)
      setTitle(DesktopShell::tr("Portfolio"));
    else if (key_ == PanelKey::positions)
      setTitle(DesktopShell::tr("Your positions"));
    else if (key_ == PanelKey::trade)
      setTitle(DesktopShell::tr("Log a trade"));
    else if (key_ == PanelKey::stats)
      setTitle(DesktopShell::tr("Stats"));
    else if (key_ == PanelKey::tracked)
      setTitle(DesktopShell::tr("Tracked universe"));
  }
  QString key_;
};

}  // namespace

QWidget* DesktopShell::emptyPanel(const QString& key, QWidget* parent) {
  return new TitledPanel(key, parent);
}

DesktopShell::DesktopShell(Router* router, PanelGrid::PanelFactory panels, std::function<void()> browseLists,
                           QWidget* parent)
    : QWidget(parent),
      rail_(new DesktopRail(router, std::move(browseLists), this)),
      grid_(new PanelGrid(panels ? std::move(panels) : PanelGrid::PanelFactory(&DesktopShell::emptyPanel),
                          this)) {
  setObjectName(QStringLiteral("desktopShell"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(rail_);
  layout->addWidget(grid_, 1);
}

void DesktopShell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), vantoryColors().background);
}

}  // namespace vantory
