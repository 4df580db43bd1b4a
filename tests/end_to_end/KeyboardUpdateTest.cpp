// The update driven from the keyboard on Linux, against simulators in this process: the keys
// alone reach "OK" after an update that ends in the error view and after one that ends in the
// success view.

#include <gtest/gtest.h>

#include <chrono>

#include "tests/end_to_end/KeyboardScenarios.h"
#include "tests/end_to_end/ProgramRig.h"

namespace {

TEST(KeyboardUpdateTest, KeysAloneReachOkAfterARejectedReply) {
  DeviceSettings device;
  device.wrongChecksumAtPage = 2;
  // An hour-long tick leaves only the rejection to show the error.
  ProgramRig rig({device}, {.silenceInterval = std::chrono::hours(1)});
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    scenario::keysAloneReachOkAfterTheUpdate(unit, 0, {.writeByKey = false, .ending = views::kError, .okKey = user::Key::Space});
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(rig.device(0).report().pagesReceived(), 3u);
}

TEST(KeyboardUpdateTest, KeysAloneReachOkAfterASuccessfulUpdate) {
  DeviceSettings device;
  device.finalAckAfterPage = 2;  // a short image: the final acknowledgement after page 2
  ProgramRig rig({device});
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    scenario::keysAloneReachOkAfterTheUpdate(unit, 0, {.writeByKey = true, .ending = views::kSuccess, .okKey = user::Key::Enter});
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(rig.device(0).report().puskReceived);
}

}  // namespace
