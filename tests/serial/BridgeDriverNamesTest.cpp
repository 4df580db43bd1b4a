// Which registry device names are USB bridges, and the gap their pieces are gathered by.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "serial/BridgeDriverNames.h"

namespace {

using std::chrono::milliseconds;

struct NameCase {
  std::string deviceName;
  std::optional<milliseconds> latency;
};

class BridgeDriverNamesTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(BridgeDriverNamesTest, DeviceNameTellsBridgeAndLatency) {
  EXPECT_EQ(usbBridgeLatencyOf(GetParam().deviceName), GetParam().latency) << GetParam().deviceName;
  // FTDI's ports alone keep a latency timer of their own (the only bridges with 16 ms here).
  EXPECT_EQ(isFtdiDriver(GetParam().deviceName), GetParam().latency == milliseconds(16)) << GetParam().deviceName;
}

INSTANTIATE_TEST_SUITE_P(Names, BridgeDriverNamesTest, ::testing::Values(
    NameCase{"\\Device\\VCP0", milliseconds(16)},            // FTDI: its 16 ms latency timer
    NameCase{"\\Device\\vcp12", milliseconds(16)},           // letter case plays no part
    NameCase{"\\Device\\Silabser0", milliseconds(2)},
    NameCase{"\\Device\\CH341SER0", milliseconds(2)},
    NameCase{"\\Device\\ProlificSerial3", milliseconds(2)},
    NameCase{"\\Device\\Serial0", std::nullopt},             // a UART (and Wine's mapped ports)
    NameCase{"\\Device\\USBSER000", std::nullopt},           // the system's CDC driver delivers whole
    NameCase{"\\Device\\Modem0", std::nullopt},
    NameCase{"VCP0", std::nullopt},                          // the prefix, not anywhere in the name
    NameCase{"", std::nullopt}));

}  // namespace
