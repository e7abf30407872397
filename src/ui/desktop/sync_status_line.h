#pragma once

// The sync status in one line (state, counts, outage and last contact), redrawn whenever the sync
// service publishes a new status, with the dialog that lists the changes the server refused. The
// rail shows the same line as the tooltip of a small icon at its foot.

#include <QDialog>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "data/services/sync_service.h"

namespace vantory {

enum class SyncGlyph { none, check, syncArrows, cloudOff, lockClock, errorOutline };

class SyncStatusLine : public QWidget {
  Q_OBJECT

 public:
  explicit SyncStatusLine(SyncService* sync, QWidget* parent = nullptr);

  // The line's text in the current language; empty when signed out. `now` decides how times read.
  static QString text(const SyncStatus& status, const QDateTime& now, const QString& locale);
  static SyncGlyph glyph(SyncState state);
  // Whether the line is drawn in the loss colour.
  static bool alarming(SyncState state);
  // The glyph drawn in `color` into `box`.
  static void paintGlyph(QPainter& painter, const QRectF& box, SyncGlyph glyph, const QColor& color);

  // In the refused state: asks the sync service for the refused changes and shows them.
  void showRefused();
  [[nodiscard]] QString currentText() const;

  QSize sizeHint() const override;

  static constexpr double kTextPx = 12.5 * 96.0 / 72.0;
  static constexpr int kIcon = 15;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  QPointer<SyncService> sync_;
};

// The list of refused changes: each one's reason, and an OK button.
class RefusedChangesDialog : public QDialog {
  Q_OBJECT

 public:
  RefusedChangesDialog(const std::vector<std::pair<std::string, std::string>>& refused,
                       QWidget* parent = nullptr);
};

// The rail's icon: its tooltip is the status line; a click in the refused state opens the dialog.
// Hidden while signed out.
class SyncRailIcon : public QToolButton {
  Q_OBJECT

 public:
  explicit SyncRailIcon(SyncService* sync, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  QPointer<SyncService> sync_;
};

// Opens the refused-changes dialog over `parent` with the sync service's refused records.
void showRefusedChanges(SyncService& sync, QWidget* parent);

}  // namespace vantory
