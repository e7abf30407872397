/*
 * Shows a Router's page stack: the bottom page fills the view, and each page above it opens as a
 * DialogPage window, stacked in order. sync runs on each Router::changed signal. It rebuilds the
 * bottom page only when its key changes, keeps windows whose keys are still on the stack, removes
 * the others with deleteLater, and makes windows for new keys. Dismissing a window pops the
 * router. Each built view carries its location in a dynamic property, which tabPath reads from any
 * descendant widget to build the paths that openStock and openTradeLog push.
 */
#include "ui/desktop/router_view.h"

#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/kit/text_line.h"
#include "ui/desktop/desktop_window.h"

namespace vantory {
namespace {
// Set on every view that buildPage returns; tabPath walks up the parents to find it.
const char* const kLocationProperty = "vantoryPageLocation";
}  // namespace

RouterView::RouterView(Router* router, QWidget* parent) : QWidget(parent), router_(router) {
  setObjectName(QStringLiteral("routerView"));
  connect(router_, &Router::changed, this, &RouterView::sync);
  sync();
}

// Walks up from context to the nearest enclosing RouterView, and returns null when context is not
// inside one.
Router* RouterView::routerOf(const QWidget* context) {
  for (const QWidget* w = context; w != nullptr; w = w->parentWidget()) {
    if (const auto* view = qobject_cast<const RouterView*>(w)) return view->router();
  }
  return nullptr;
}

// Windows are returned in stack order, lowest first, and windows already destroyed are skipped
// because their QPointer is null.
std::vector<DialogPage*> RouterView::windows() const {
  std::vector<DialogPage*> result;
  for (const Page& page : router_->pages()) {
    if (auto it = windows_.find(page.key); it != windows_.end() && it.value() != nullptr)
      result.push_back(it.value());
  }
  return result;
}

QWidget* RouterView::buildPage(const Page& page) {
  QWidget* view = nullptr;
  // A page without a route or a build function shows an ErrorView with its location and the page's
  // error instead.
  if (page.route == nullptr || !page.route->build) {
    view = new ErrorView(page.state.location, page.error, router_);
  } else {
    view = page.route->build(page.state);
    // Column pages are wrapped in a frame that limits and centres their width.
    if (page.route->kind == PageKind::column) view = new ColumnFrame(view);
  }
  view->setProperty(kLocationProperty, page.state.location);
  return view;
}

void RouterView::sync() {
  const std::vector<Page>& pages = router_->pages();
  // The bottom page: rebuilt only when its key changed.
  const Page& bottom = pages.front();
  if (bottom.key != baseKey_ || base_ == nullptr) {
    // Views go away later: the navigation may come from a button inside the view itself.
    if (base_ != nullptr) {
      base_->hide();
      base_->deleteLater();
    }
    base_ = buildPage(bottom);
    base_->setParent(this);
    base_->setGeometry(rect());
    base_->show();
    baseKey_ = bottom.key;
  }
  // Windows: kept while their key stays on the stack, made for new keys, stacked in order.
  QSet<QString> live;
  // Index 0 is the base page, so only keys from index 1 count as live windows.
  for (size_t i = 1; i < pages.size(); ++i) live.insert(pages[i].key);
  for (auto it = windows_.begin(); it != windows_.end();) {
    if (!live.contains(it.key())) {
      if (it.value() != nullptr) {
        it.value()->hide();
        it.value()->deleteLater();
      }
      it = windows_.erase(it);
    } else {
      ++it;
    }
  }
  for (size_t i = 1; i < pages.size(); ++i) {
    const Page& page = pages[i];
    // operator[] inserts a null entry for a new key, which the test below then fills.
    QPointer<DialogPage>& layer = windows_[page.key];
    if (layer == nullptr) {
      layer =
          new DialogPage(buildPage(page), page.route != nullptr ? page.route->width : 640, page.key, this);
      // pop removes the top page; the top window's barrier covers the windows beneath it, so it is
      // the one dismissed.
      connect(layer, &DialogPage::dismissed, this, [this] { router_->pop(); });
      layer->setGeometry(rect());
      layer->show();
    }
    // Windows are raised in stack order on every sync, so the last page ends up on top.
    layer->raise();
  }
  if (pages.size() > 1) {
    // Focus goes to the top window so that Escape reaches its keyPressEvent.
    if (DialogPage* top = windows_.value(pages.back().key)) top->setFocus();
  }
}

void RouterView::resizeEvent(QResizeEvent* event) {
  if (base_ != nullptr) base_->setGeometry(rect());
  // std::as_const keeps the implicitly shared container from detaching during the loop.
  for (const auto& layer : std::as_const(windows_)) {
    if (layer != nullptr) layer->setGeometry(rect());
  }
  QWidget::resizeEvent(event);
}

ColumnFrame::ColumnFrame(QWidget* view, QWidget* parent) : QWidget(parent), view_(view) {
  view_->setParent(this);
}

void ColumnFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), vantoryColors().background);
}

void ColumnFrame::resizeEvent(QResizeEvent* event) {
  const int w = std::min(kMaxWidth, width());
  // The view is at most kMaxWidth wide and centred with equal margins; in a narrower frame it
  // fills the full width.
  view_->setGeometry((width() - w) / 2, 0, w, height());
  QWidget::resizeEvent(event);
}

ErrorView::ErrorView(const QString& location, const QString& error, Router* router, QWidget* parent)
    : QWidget(parent),
      title_(new TextLine({}, Fonts::title(22), &VantoryColors::text)),
      home_(new QPushButton()) {
  setObjectName(QStringLiteral("errorView"));
  auto* layout = new QVBoxLayout(this);
  layout->addStretch(1);
  title_->setAlignment(Qt::AlignCenter);
  layout->addWidget(title_);
  auto* where = new TextLine(location, Fonts::mono(13), &VantoryColors::muted);
  where->setAlignment(Qt::AlignCenter);
  where->setToolTip(error);
  layout->addSpacing(8);
  layout->addWidget(where);
  layout->addSpacing(20);
  home_->setProperty("variant", QStringLiteral("filled"));
  home_->setCursor(Qt::PointingHandCursor);
  layout->addWidget(home_, 0, Qt::AlignCenter);
  layout->addStretch(1);
  // The button sends the router to /home instead of popping, so it also works when the broken page
  // is the bottom one.
  connect(home_, &QPushButton::clicked, this, [router] { router->go(QStringLiteral("/home")); });
  retranslate();
}

void ErrorView::retranslate() {
  title_->setText(tr("Page not found"));
  home_->setText(tr("Go to the main window"));
}

void ErrorView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), vantoryColors().background);
}

void ErrorView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

// Example: a page whose path is /watch/stock/ABC gives /watch. An empty path, or no ancestor that
// carries a location, gives /home.
QString tabPath(const QWidget* context) {
  for (const QWidget* w = context; w != nullptr; w = w->parentWidget()) {
    const QVariant location = w->property(kLocationProperty);
    if (location.isValid()) {
      const QString path = parseLocation(location.toString()).path;
      const QString first = path.section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty);
      return first.isEmpty() ? QStringLiteral("/home") : QStringLiteral("/") + first;
    }
  }
  return QStringLiteral("/home");
}

void openStock(const QWidget* context, const QString& ticker) {
  if (Router* router = RouterView::routerOf(context)) {
    // Example: from a view under /watch, this pushes /watch/stock/ followed by the encoded ticker,
    // and does nothing outside a RouterView.
    router->push(tabPath(context) + QStringLiteral("/stock/") + Router::encodeComponent(ticker));
  }
}

void openTradeLog(const QWidget* context, const QString& ticker) {
  if (Router* router = RouterView::routerOf(context)) {
    router->push(tabPath(context) + QStringLiteral("/stock/") + Router::encodeComponent(ticker) +
                 QStringLiteral("/trades"));
  }
}

}  // namespace vantory
