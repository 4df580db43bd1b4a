// The speed a driver reports back, judged without a port: custom rates, standard codes, and rates
// that differ between the directions, against 38462 bit/s and a UART's ±2 %.
#include <asm/termbits.h>

#include <gtest/gtest.h>

#include <string>

#include "serial/LineSettings.h"
#include "serial/LineSpeed.h"
#include "serial/TermiosSpeed.h"

namespace {

struct SpeedCase {
  const char* name;
  ReadBackSpeed speed;
  bool held;
};

constexpr unsigned kCustomBoth = BOTHER | (BOTHER << IBSHIFT);

class ReadBackTable : public testing::TestWithParam<SpeedCase> {};

TEST_P(ReadBackTable, HeldWithinTheToleranceInBothDirections) {
  EXPECT_EQ(speedHeld(GetParam().speed, LineSettings.baudRate), GetParam().held);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, ReadBackTable,
    testing::Values(
        SpeedCase{"ExactCustomRate", {kCustomBoth, 38462, 38462}, true},
        // cp210x programs 38400 and reports it as the standard code, input following output.
        SpeedCase{"StandardCode38400", {B38400, 0, 0}, true},
        SpeedCase{"StandardCode38400BothDirections", {B38400 | (B38400 << IBSHIFT), 0, 0}, true},
        // pl2303 reports its divisor's rate.
        SpeedCase{"CustomRate38461", {kCustomBoth, 38461, 38461}, true},
        SpeedCase{"JustInside2Percent", {kCustomBoth, 39231, 37693}, true},
        SpeedCase{"CustomRate37500TooSlow", {kCustomBoth, 37500, 37500}, false},
        SpeedCase{"JustOutside2Percent", {kCustomBoth, 39232, 39232}, false},
        SpeedCase{"StandardCode19200", {B19200, 0, 0}, false},
        SpeedCase{"HungUpB0", {B0, 0, 0}, false},
        SpeedCase{"CustomRateZero", {kCustomBoth, 0, 0}, false},
        SpeedCase{"InputFarFromOutput", {kCustomBoth, 19200, 38462}, false},
        SpeedCase{"OutputFarFromInput", {BOTHER | (B38400 << IBSHIFT), 38400, 57600}, false},
        SpeedCase{"InputStandardOutputCustom", {BOTHER | (B38400 << IBSHIFT), 0, 38461}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineSpeedTest, TheNearestStandardRateOf38462Is38400) {
  const StandardRate nearest = nearestStandardRate(LineSettings.baudRate);
  EXPECT_EQ(nearest.rate, 38400u);
  EXPECT_EQ(nearest.code, static_cast<unsigned>(B38400));
  EXPECT_TRUE(rateWithinTolerance(nearest.rate, LineSettings.baudRate));
}

}  // namespace
