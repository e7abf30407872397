// The kit's push buttons keep one outer height a size, whether they draw a border or not, so that
// buttons of different looks line up side by side.

#include "ui/core/kit/button.h"

#include <gtest/gtest.h>

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

TEST(ButtonTest, EveryLookOfASizeIsAsTallAsTheSize) {
  using Look = PcButton::Look;
  using Size = PcButton::Size;
  for (const auto& [size, height] :
       {std::pair{Size::small, PcButton::kSmallHeight}, std::pair{Size::compact, PcButton::kCompactHeight},
        std::pair{Size::question, PcButton::kCompactHeight}, std::pair{Size::regular, PcButton::kHeight},
        std::pair{Size::large, PcButton::kLargeHeight}}) {
    for (const Look look : {Look::filled, Look::outlined, Look::plain, Look::danger, Look::dangerOutlined}) {
      PcButton button(QStringLiteral("Delete trade"), look);
      button.setSize(size);
      button.ensurePolished();
      EXPECT_EQ(button.sizeHint().height(), height)
          << "size " << static_cast<int>(size) << " look " << static_cast<int>(look);
    }
  }
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
