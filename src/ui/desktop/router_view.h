#pragma once

// Shows a router's pages: the bottom full page (or the error view) filling the area, and a
// floating window for each window page above it, in stack order.

#include <QHash>
#include <QPointer>
#include <QWidget>

#include "ui/core/router.h"

class QPushButton;

namespace vantory {

class DialogPage;
class TextLine;

class RouterView : public QWidget {
  Q_OBJECT

 public:
  explicit RouterView(Router* router, QWidget* parent = nullptr);

  [[nodiscard]] Router* router() const { return router_; }
  // The router of the view that holds `context`; null outside any router view.
  static Router* routerOf(const QWidget* context);

  // The widget showing the bottom page, and the floating windows from the bottom up.
  [[nodiscard]] QWidget* basePage() const { return base_; }
  [[nodiscard]] std::vector<DialogPage*> windows() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void sync();
  QWidget* buildPage(const Page& page);
  Router* router_;
  QPointer<QWidget> base_;
  QString baseKey_;
  QHash<QString, QPointer<DialogPage>> windows_;
};

// The full-window frame of the welcome and account pages: the page background with the view
// centred at a width of at most 520.
class ColumnFrame : public QWidget {
  Q_OBJECT
 public:
  explicit ColumnFrame(QWidget* view, QWidget* parent = nullptr);
  static constexpr int kMaxWidth = 520;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* view_;
};

// The view of a location that matches no route or has unusable parameters.
class ErrorView : public QWidget {
  Q_OBJECT
 public:
  ErrorView(const QString& location, const QString& error, Router* router, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  TextLine* title_;
  QPushButton* home_;
};

// The root of the place `context` belongs to: "/" and the first path segment of its page's
// location, or "/home" when the location has none.
QString tabPath(const QWidget* context);
// Opens the stock window for the ticker above the current view.
void openStock(const QWidget* context, const QString& ticker);
// Opens the trade log of the ticker above the current view.
void openTradeLog(const QWidget* context, const QString& ticker);

}  // namespace vantory
