/*
 * Puts a styled, click-through label on the window of the given widget, centred 24 pixels above
 * its bottom edge, and deletes it 2.6 seconds later through a timer tied to the label.
 */
#include "ui/core/kit/notice.h"

#include <QDialog>
#include <QLabel>
#include <QTimer>

#include "ui/core/colors.h"
#include "ui/core/fonts.h"

namespace vantory {

namespace {
constexpr int kNoticeMs = 2600;
}

void showNotice(QWidget* context, const QString& text, const QString& objectName) {
  QWidget* host = context != nullptr ? context->window() : nullptr;
  if (host == nullptr) return;
  // For any dialog with a parent, the label goes on the window beneath, since a child of the
  // dialog would go when the dialog does.
  if (host->parentWidget() != nullptr && qobject_cast<QDialog*>(host) != nullptr)
    host = host->parentWidget()->window();
  const VantoryColors& c = vantoryColors();
  auto* notice = new QLabel(text, host);
  notice->setObjectName(objectName);
  notice->setAttribute(Qt::WA_TransparentForMouseEvents);
  notice->setStyleSheet(
      QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 10px 16px; %3 }")
          .arg(cssColor(c.text), cssColor(c.surface), Fonts::bodyCss(13.5, 500)));
  notice->adjustSize();
  notice->move((host->width() - notice->width()) / 2, host->height() - notice->height() - 24);
  notice->show();
  notice->raise();
  QTimer::singleShot(kNoticeMs, notice, &QObject::deleteLater);
}

}  // namespace vantory
