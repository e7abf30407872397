// The instrument resolver against a real quote-standin: by ISIN, symbol and name; ambiguous,
// unknown and unreachable answers; one request per distinct instrument; answers remembered.

#include <gtest/gtest.h>

#include "data/broker_import/instrument_resolver.h"
#include "tests/data/market/standin.h"
#include "tests/support/run_task.h"
#include "tests/support/test_device.h"

namespace vantory::broker {
namespace VANTORY_TEST_FILE_ID {

using testing::Standin;

const char* kNowText = "2025-10-01T10:00:00Z";

class ResolverTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { standin_ = new Standin(kNowText); }
  static void TearDownTestSuite() {
    delete standin_;
    standin_ = nullptr;
  }
  void SetUp() override {
    standin_->clearFaults();
    standin_->clearLog();
    device_ = std::make_unique<testing::TestDevice>(
        clock_, testing::DeviceOptions{.market = testing::marketAt(standin_->base())});
  }
  std::size_t searches() { return standin_->count("/v1/finance/search"); }

  static Standin* standin_;
  FixedClock clock_{QDateTime::fromString(QString::fromLatin1(kNowText), Qt::ISODate)};
  std::unique_ptr<testing::TestDevice> device_;
};

Standin* ResolverTest::standin_ = nullptr;

std::vector<std::string> tickers(const std::vector<Instrument>& list) {
  std::vector<std::string> out;
  for (const auto& i : list) out.push_back(i.ticker);
  return out;
}

TEST_F(ResolverTest, FindsInstrumentsByIsinSymbolOrExactName) {
  struct Case {
    const char* name;
    InstrumentQuery query;
    Resolution state;
    std::vector<std::string> tickers;  // the one resolved, or the candidates
    const char* currency;
  };
  const std::vector<Case> cases{
      {"ISIN", {u"SE0000115446"_qs, {}, u"Volvo B"_qs}, Resolution::resolved, {"VOLV-B.ST"}, "SEK"},
      {"ISIN in the US", {u"US0378331005"_qs, {}, {}}, Resolution::resolved, {"AAPL"}, "USD"},
      // One security listed in Stockholm and London: the user chooses.
      {"ISIN of two listings",
       {u"GB0009895292"_qs, {}, u"AstraZeneca"_qs},
       Resolution::ambiguous,
       {"AZN.ST", "AZN.L"},
       ""},
      {"unknown ISIN and name", {u"SE0099999999"_qs, {}, u"Okänt bolag"_qs}, Resolution::unknown, {}, ""},
      // An ISIN the service does not know falls back to the name, which must be the instrument's own.
      {"unknown ISIN, exact name",
       {u"SE0099999999"_qs, {}, u"Sandvik AB (publ)"_qs},
       Resolution::resolved,
       {"SAND.ST"},
       "SEK"},
      {"symbol", {{}, u"MSFT"_qs, {}}, Resolution::resolved, {"MSFT"}, "USD"},
      // A name that only resembles one is not taken: the user confirms it.
      {"loose name", {{}, {}, u"Volvo"_qs}, Resolution::ambiguous, {"VOLV-B.ST"}, ""},
  };
  for (const Case& c : cases) {
    // A resolver per case: answers are kept by ISIN, and two cases share one.
    InstrumentResolver resolver(*device_->market, nullptr);
    const ResolvedInstrument r = testing::get(resolver.resolve(c.query));
    EXPECT_EQ(r.state, c.state) << c.name;
    if (c.state == Resolution::resolved) {
      ASSERT_TRUE(r.instrument.has_value()) << c.name;
      EXPECT_EQ(std::vector<std::string>{r.instrument->ticker}, c.tickers) << c.name;
      EXPECT_EQ(r.instrument->currency, c.currency) << c.name;
    } else {
      EXPECT_FALSE(r.instrument.has_value()) << c.name;
      EXPECT_EQ(tickers(r.candidates), c.tickers) << c.name;
    }
  }
}

TEST_F(ResolverTest, AsksOncePerDistinctInstrumentAndRemembersAcrossImports) {
  const InstrumentQuery volvo{u"SE0000115446"_qs, {}, u"Volvo B"_qs};
  const InstrumentQuery sandvik{u"SE0000667891"_qs, {}, u"Sandvik"_qs};
  const InstrumentQuery astra{u"GB0009895292"_qs, {}, {}};
  {
    InstrumentResolver resolver(*device_->market, device_->prefs);
    std::vector<std::pair<int, int>> steps;
    const auto answers =
        testing::get(resolver.resolveAll({volvo, sandvik, volvo, astra, sandvik, volvo},
                                         [&](int done, int total) { steps.emplace_back(done, total); }));
    EXPECT_EQ(answers.size(), 3u);
    EXPECT_EQ(searches(), 3u);
    EXPECT_EQ(resolver.requests(), 3);
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    // Asked again in the same run: answered from memory, the ambiguous one too.
    EXPECT_EQ(testing::get(resolver.resolve(astra)).state, Resolution::ambiguous);
    EXPECT_EQ(searches(), 3u);
  }
  // The next import, after a restart: resolved answers come from the preferences; the open one is
  // asked again until the user settles it, and then it is remembered too.
  device_->reopen();
  standin_->clearLog();
  InstrumentResolver next(*device_->market, device_->prefs);
  EXPECT_EQ(testing::get(next.resolve(volvo)).instrument->ticker, "VOLV-B.ST");
  EXPECT_EQ(testing::get(next.resolve(sandvik)).instrument->currency, "SEK");
  EXPECT_EQ(searches(), 0u);
  EXPECT_EQ(testing::get(next.resolve(astra)).state, Resolution::ambiguous);
  EXPECT_EQ(searches(), 1u);
  next.confirm(astra, testing::get(next.resolve(astra)).candidates.at(0));
  device_->reopen();
  InstrumentResolver third(*device_->market, device_->prefs);
  const ResolvedInstrument confirmed = testing::get(third.resolve(astra));
  EXPECT_EQ(confirmed.state, Resolution::resolved);
  EXPECT_EQ(confirmed.instrument->ticker, "AZN.ST");
  EXPECT_EQ(searches(), 1u);
}

// Out of reach, nothing is guessed from what is known locally, and nothing is remembered: the next
// attempt asks again.
TEST_F(ResolverTest, AnUnreachableServiceIsSaidAndNotRemembered) {
  standin_->fault({{"path", "/v1/finance/search"}, {"status", 503}, {"times", -1}});
  InstrumentResolver resolver(*device_->market, device_->prefs);
  const InstrumentQuery volvo{u"SE0000115446"_qs, {}, u"Volvo B"_qs};
  const ResolvedInstrument r = testing::get(resolver.resolve(volvo));
  EXPECT_EQ(r.state, Resolution::unreachable);
  EXPECT_FALSE(r.instrument.has_value());
  EXPECT_FALSE(resolver.known(volvo.key()).has_value());
  standin_->clearFaults();
  EXPECT_EQ(testing::get(resolver.resolve(volvo)).state, Resolution::resolved);
}

TEST_F(ResolverTest, ADryRunReadsWhatIsRememberedButWritesNothing) {
  const InstrumentQuery volvo{u"SE0000115446"_qs, {}, {}};
  const InstrumentQuery saab{u"SE0021921269"_qs, {}, {}};
  Instrument volvoB;
  volvoB.ticker = "VOLV-B.ST";
  InstrumentResolver(*device_->market, device_->prefs).confirm(volvo, volvoB);
  InstrumentResolver dry(*device_->market, device_->prefs, false);
  EXPECT_EQ(testing::get(dry.resolve(volvo)).instrument->ticker, "VOLV-B.ST");
  EXPECT_EQ(testing::get(dry.resolve(saab)).instrument->ticker, "SAAB-B.ST");
  device_->reopen();
  EXPECT_FALSE(InstrumentResolver(*device_->market, device_->prefs).known(saab.key()).has_value());
  EXPECT_TRUE(InstrumentResolver(*device_->market, device_->prefs).known(volvo.key()).has_value());
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory::broker
