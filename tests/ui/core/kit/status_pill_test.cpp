/*
 * Checks the text a StatusPill shows for each market state, in English and Swedish, with and
 * without compact mode. Each case sets the language preference, fills a MarketStatus with an
 * optional closing or opening time, builds a pill from it, gives it a fixed clock, and compares
 * text() with the expected string. The shared language preference is set back to English at the
 * end.
 */
#include "ui/core/kit/status_pill.h"

#include <gtest/gtest.h>

#include "data/services/market_data.h"
#include "data/storage/clock.h"
#include "l10n/language.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

TEST(StatusPillTest, TextsByStateCompactnessAndDay) {
  // Against this clock, the expected strings show today's closing time as a bare time and
  // tomorrow's opening time with its short weekday in front.
  const FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 20)));  // a Tuesday
  const QDateTime today(QDate(2024, 3, 5), QTime(17, 30));
  const QDateTime tomorrow(QDate(2024, 3, 6), QTime(9, 0));
  struct Case {
    const char* language;
    MarketState state;
    std::optional<QDateTime> closesAt;
    std::optional<QDateTime> opensAt;
    bool compact;
    QString expected;
  };
  const Case cases[] = {
      {"en", MarketState::open, today, std::nullopt, false, QStringLiteral("Open · closes 17:30")},
      {"en", MarketState::open, today, std::nullopt, true, QStringLiteral("Open")},
      {"en", MarketState::open, std::nullopt, std::nullopt, false, QStringLiteral("Open")},
      {"en", MarketState::closed, std::nullopt, tomorrow, false, QStringLiteral("Closed · opens Wed 09:00")},
      {"en", MarketState::closed, std::nullopt, std::nullopt, false, QStringLiteral("Closed")},
      {"en", MarketState::daily, std::nullopt, std::nullopt, false, QStringLiteral("Priced daily")},
      {"sv", MarketState::open, today, std::nullopt, false, QStringLiteral("Öppen · stänger 17:30")},
      {"sv", MarketState::closed, std::nullopt, tomorrow, false, QStringLiteral("Stängd · öppnar ons 09:00")},
      {"sv", MarketState::closed, std::nullopt, tomorrow, true, QStringLiteral("Stängd")},
      {"sv", MarketState::daily, std::nullopt, std::nullopt, false, QStringLiteral("Prissätts dagligen")},
  };
  for (const Case& c : cases) {
    Language::instance().setPreference(QString::fromLatin1(c.language));
    MarketStatus status;
    status.state = c.state;
    status.closesAt = c.closesAt;
    status.opensAt = c.opensAt;
    StatusPill pill(status, c.compact);
    pill.setClock(&clock);
    EXPECT_EQ(pill.text(), c.expected);
  }
  // Language is a shared singleton, so restoring English keeps the last Swedish case from reaching
  // tests that run afterwards.
  Language::instance().setPreference(QStringLiteral("en"));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
