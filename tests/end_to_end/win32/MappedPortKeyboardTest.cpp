// The update driven from the keyboard on Windows, against the simulator on the mapped COM5 (see
// MappedPortUpdateTest.cpp and CMakeLists.txt): the keys alone reach "OK" after an update that
// ends in the error view and after one that ends in the success view.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "serial/PortCatalog.h"
#include "tests/end_to_end/KeyboardScenarios.h"
#include "tests/end_to_end/ProgramRun.h"

namespace {

using namespace std::chrono_literals;

int mappedPortIndex(const TClassSimpleForm_24C8870& unit) {
  const auto& entries = unit.portList().entries();
  const auto found = std::find(entries.begin(), entries.end(), "COM5");
  EXPECT_NE(found, entries.end()) << "COM5 is not listed";
  return found == entries.end() ? 0 : int(found - entries.begin());
}

TEST(MappedPortKeyboardTest, KeysAloneReachOkAfterARejectedReply) {
  // The device rejects page 2; an hour-long tick leaves only the rejection to show the error.
  const int exitCode = runProgram(std::make_shared<PortCatalog>(), {.silenceInterval = std::chrono::hours(1)},
                                  [&](TClassSimpleForm_24C8870& unit) {
    scenario::keysAloneReachOkAfterTheUpdate(unit, mappedPortIndex(unit), {.writeByKey = false, .ending = views::kError, .okKey = user::Key::Space});
  });
  EXPECT_EQ(exitCode, 0);
}

TEST(MappedPortKeyboardTest, KeysAloneReachOkAfterASuccessfulUpdate) {
  // The device sends the final acknowledgement after page 2.
  const int exitCode = runProgram(std::make_shared<PortCatalog>(), {.successHold = 1s}, [&](TClassSimpleForm_24C8870& unit) {
    scenario::keysAloneReachOkAfterTheUpdate(unit, mappedPortIndex(unit), {.writeByKey = true, .ending = views::kSuccess, .okKey = user::Key::Enter});
  });
  EXPECT_EQ(exitCode, 0);
}

}  // namespace
