// The run command "PUSK" that cannot be written after the final acknowledgement: the device never
// starts the new firmware, so the user must not read that the update succeeded. The whole program
// through its window, the simulator on a pseudo terminal; the device ends the upload early (its
// final acknowledgement after page 3) so that a run stays short.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/end_to_end/ProgramRig.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kSoon = 10s;
constexpr auto kUpload = 600s;  // four pages under the slowest sanitizer; a bound, not an expectation

struct LostRunCommand {
  const char* name;
  void (*configure)(DeviceSettings&);
  // How long the silence tick is: an hour leaves the failed write as the only way to the error view.
  std::chrono::milliseconds silenceInterval;
};

class RunCommandTest : public testing::TestWithParam<LostRunCommand> {};

TEST_P(RunCommandTest, ShowsTheErrorViewAndTheDeviceNeverGetsPusk) {
  DeviceSettings device;
  device.finalAckAfterPage = 3;
  GetParam().configure(device);
  ProgramRig rig({device}, {.silenceInterval = GetParam().silenceInterval});
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    user::pick(unit, 0);
    ASSERT_TRUE(waitForView(unit, views::kIdentified, kSoon)) << currentView(unit);
    user::pressWrite(unit);
    ASSERT_TRUE(rig.device(0).waitUntil([](const DeviceReport& r) { return r.finalAckSent; }, kUpload));
    // Either final view stays once shown; the success view (also over the error view) is the fault.
    ASSERT_TRUE(waitFor([&] { return currentView(unit).okShown; }, kUpload)) << currentView(unit);
    EXPECT_EQ(currentView(unit), views::kError);
    user::pressOk(unit);
    EXPECT_TRUE(unit.mainWindow().closed());
  });
  EXPECT_EQ(exitCode, 0);
  const DeviceReport report = rig.device(0).report();
  EXPECT_FALSE(report.puskReceived);
  EXPECT_TRUE(text(report.received) == "VERS" + firmwareFileBytes().substr(0, 4 * 256))
      << "the device got " << report.received.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    AfterTheFinalAcknowledgement, RunCommandTest,
    testing::Values(
        // The line stops taking bytes as the last page arrives: the write of "PUSK" runs out of
        // its time limit.
        LostRunCommand{"LineStopsTakingBytes", [](DeviceSettings& d) { d.stopLineAfterPage = 3; },
                       std::chrono::hours(1)},
        // The same held line, then the adapter is pulled while "PUSK" waits to go out. With the
        // real tick: on a machine too busy to take the acknowledgement before the line goes, the
        // acknowledgement is lost with it and the upload ends by silence instead.
        LostRunCommand{"PortGoesAway",
                       [](DeviceSettings& d) {
                         d.stopLineAfterPage = 3;
                         d.hangUpAfterFinalAck = 300ms;
                       },
                       1000ms}),
    [](const testing::TestParamInfo<LostRunCommand>& info) { return std::string(info.param.name); });

}  // namespace
