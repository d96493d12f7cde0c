// The tests' printer of clock settings: what a failing comparison shows.
#include "support/clock_value.h"

#include <gtest/gtest.h>

#include <vector>

namespace morlo::test {
namespace {

TEST(ClockValue, PrintsExponentFractionAndMegahertz) {
    EXPECT_EQ(testing::PrintToString(Clock(packClock(3, 15))), "(3,15) 9.875 MHz");
    EXPECT_EQ(testing::PrintToString(Clock(packClock(-11, 0))), "(-11,0) 0.00048828125 MHz");
    EXPECT_EQ(testing::PrintToString(Clock(NoClockSetting)), "no setting");
    EXPECT_EQ(testing::PrintToString(std::vector<Clock>{packClock(-1, 0), packClock(-1, 13)}),
              "{ (-1,0) 0.5 MHz, (-1,13) 0.6015625 MHz }");
}

}  // namespace
}  // namespace morlo::test
