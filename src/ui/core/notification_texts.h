#pragma once

// Notification wording in English or Swedish, over the program's translations and the locale's
// number formatting.

#include <memory>

#include "data/services/notification_texts.h"
#include "l10n/app_localizations.h"

namespace vantory {

class AppNotificationTexts final : public NotificationTexts {
 public:
  explicit AppNotificationTexts(AppLocalizations texts) : texts_(std::move(texts)) {}

  [[nodiscard]] QString localeName() const override { return texts_.localeName(); }
  [[nodiscard]] QString money(double value, const QString& currency) const override;
  [[nodiscard]] QString pct(double percent) const override;
  [[nodiscard]] QString priceAlertTitle(const QString& symbol, bool above,
                                        const QString& target) const override;
  [[nodiscard]] QString priceNow(const QString& price) const override;
  [[nodiscard]] QString moveTitle(const QString& symbol, const QString& pct) const override;
  [[nodiscard]] QString moveBody() const override;
  [[nodiscard]] QString insightTitle(const QString& pct) const override;
  [[nodiscard]] QString insightBody() const override;
  [[nodiscard]] QString summaryTitle(int lines) const override;
  [[nodiscard]] QString summaryPortfolioLine(const QString& pct) const override;
  [[nodiscard]] QString reminder() const override { return texts_.notifReminder(); }

 private:
  [[nodiscard]] QString text(const char* source) const;
  AppLocalizations texts_;
};

// The notification texts of a language ("en" or "sv"; anything else gives English).
std::shared_ptr<const NotificationTexts> notificationTexts(const QString& language);

}  // namespace vantory
