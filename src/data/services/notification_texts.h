#pragma once

// The wording and number formatting of notifications in one language. The services that make
// notifications live below the views, so they receive the texts through this interface; the views'
// layer implements it over the translations and the locale's formatting.

#include <QString>
#include <functional>
#include <memory>

namespace vantory {

class NotificationTexts {
 public:
  virtual ~NotificationTexts() = default;

  // "en" or "sv".
  [[nodiscard]] virtual QString localeName() const = 0;

  // Money in `currency` and a day change with two decimals and "+" above zero, in this language.
  [[nodiscard]] virtual QString money(double value, const QString& currency) const = 0;
  [[nodiscard]] virtual QString pct(double percent) const = 0;

  // "VOLV B above 250,00 kr" / "… below …"
  [[nodiscard]] virtual QString priceAlertTitle(const QString& symbol, bool above,
                                                const QString& target) const = 0;
  // "Now 251,00 kr"
  [[nodiscard]] virtual QString priceNow(const QString& price) const = 0;
  // "VOLV B −6,20 % today" and its body.
  [[nodiscard]] virtual QString moveTitle(const QString& symbol, const QString& pct) const = 0;
  [[nodiscard]] virtual QString moveBody() const = 0;
  // "Your portfolio +3,10 % today" and its body.
  [[nodiscard]] virtual QString insightTitle(const QString& pct) const = 0;
  [[nodiscard]] virtual QString insightBody() const = 0;
  // "3 big moves today"; a summary's first line "Portfolio +3,10 %".
  [[nodiscard]] virtual QString summaryTitle(int lines) const = 0;
  [[nodiscard]] virtual QString summaryPortfolioLine(const QString& pct) const = 0;
  // "Reminder"
  [[nodiscard]] virtual QString reminder() const = 0;
};

// Gives the texts of the language in force when called.
using NotificationTextsSource = std::function<std::shared_ptr<const NotificationTexts>()>;

}  // namespace vantory
