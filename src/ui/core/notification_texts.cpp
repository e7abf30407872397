/*
 * Supplies NotificationTexts wording from AppLocalizations. Each title or body looks up its
 * English source under one fixed context and fills in the %1 and %2 arguments. Money and
 * percentages go through the formatters using the localizations' locale name. notificationTexts
 * maps any language to Swedish or English and builds a new shared instance each call.
 */
#include "ui/core/notification_texts.h"

#include <QtGlobal>

#include "l10n/app_locale.h"
#include "ui/core/format.h"

namespace vantory {
namespace {
// This must equal the context written in each QT_TRANSLATE_NOOP below; those markers only record
// the strings, and the lookups use this constant.
constexpr const char* kContext = "vantory::NotificationTexts";
}  // namespace

QString AppNotificationTexts::text(const char* source) const {
  return texts_.lookup(kContext, source);
}

QString AppNotificationTexts::money(double value, const QString& currency) const {
  // The currency code is passed through as given; only the number format depends on the locale.
  return formatMoney(currency, localeName(), value);
}

QString AppNotificationTexts::pct(double percent) const {
  // Always two decimals.
  return formatPct(percent, localeName(), 2);
}

QString AppNotificationTexts::priceAlertTitle(const QString& symbol, bool above,
                                              const QString& target) const {
  // above picks the wording; %1 is the symbol and %2 the target, which the caller has already
  // formatted.
  return (above ? text(QT_TRANSLATE_NOOP("vantory::NotificationTexts", "%1 above %2"))
                : text(QT_TRANSLATE_NOOP("vantory::NotificationTexts", "%1 below %2")))
      .arg(symbol, target);
}

QString AppNotificationTexts::priceNow(const QString& price) const {
  return text(QT_TRANSLATE_NOOP("vantory::NotificationTexts", "Now %1")).arg(price);
}

QString AppNotificationTexts::moveTitle(const QString& symbol, const QString& pct) const {
  return text(QT_TRANSLATE_NOOP("vantory::NotificationTexts", "%1 %2 today")).arg(symbol, pct);
}

QString AppNotificationTexts::moveBody() const {
  return text(QT_TRANSLATE_NOOP("vantory::NotificationTexts", "A big move on a stock you watch."));
}

QString AppNotificationTexts::insightTitle(const QString& pct) const {
  return text(QT_TRANSLATE_NOOP("vantory::NotificationTexts", "Your portfolio %1 today")).arg(pct);
}

QString AppNotificationTexts::insightBody() const {
  return text(QT_TRANSLATE_NOOP("vantory::NotificationTexts", "Across all your holdings."));
}

QString AppNotificationTexts::summaryTitle(int lines) const {
  // A summary always holds two lines or more.
  return text(QT_TRANSLATE_NOOP("vantory::NotificationTexts", "%1 big moves today")).arg(lines);
}

QString AppNotificationTexts::summaryPortfolioLine(const QString& pct) const {
  return text(QT_TRANSLATE_NOOP("vantory::NotificationTexts", "Portfolio %1")).arg(pct);
}

std::shared_ptr<const NotificationTexts> notificationTexts(const QString& language) {
  // Only a language whose canonical form is "sv" gives Swedish; every other value, including an
  // empty one, gives English.
  const QString canonical =
      canonicalLanguage(language) == QStringLiteral("sv") ? QStringLiteral("sv") : QStringLiteral("en");
  return std::make_shared<AppNotificationTexts>(lookupAppLocalizations(canonical));
}

}  // namespace vantory
