// Whatever a wrong device or a noisy line sends in place of the replies: long, repetitive or
// patterned floods at identification and after it. The window stays responsive, the status line
// stays short, the views are the ones a wrong reply gives, and nothing is ever sent in answer.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "identify/hiMultiElementEx_25386E0.h"
#include "tests/end_to_end/ProgramRig.h"
#include "tests/end_to_end/ShownTexts.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kSoon = 30s;  // a megabyte through a pseudo terminal, under the slowest sanitizer
constexpr std::size_t kFlood = 1 << 20;

std::string repeated(const std::string& pattern, std::size_t size) {
  std::string text;
  while (text.size() < size) text += pattern;
  text.resize(size);
  return text;
}

struct HostileCase {
  const char* name;
  DeviceSettings device;
  bool bridge;  // the port seen as a USB bridge: pieces gathered up to the largest chunk
};

DeviceSettings withDesignation(std::string designation) {
  DeviceSettings device;
  device.designation = std::move(designation);
  return device;
}

DeviceSettings withGarbageAfterIdentification(std::string garbage) {
  DeviceSettings device;
  device.garbageAfterIdentification = std::move(garbage);
  return device;
}

class HostileRepliesTest : public ::testing::TestWithParam<HostileCase> {};

// The reply is accepted on its first chunk (the maker word came); the rest of the flood reaches the
// upload unit as a reply it did not ask for, which gives the error view before any page.
TEST_P(HostileRepliesTest, AFloodGivesTheErrorViewAShortStatusAndNothingSent) {
  ProgramRig::Ports ports;
  if (GetParam().bridge) ports.bridge = BridgeLook{};
  ProgramRig rig({GetParam().device}, {}, ports);
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    user::pick(unit, 0);
    ASSERT_TRUE(waitForView(unit, views::kError, kSoon)) << currentView(unit);
    // The mask's fixed parts and two device words cut to the longest shown word.
    const std::size_t longestStatus = deviceLine("", "").size() + 2 * kLongestShownWord;
    EXPECT_LE(statusText(unit).size(), longestStatus);
    EXPECT_FALSE(unit.portList().native().enabled());
    user::pressOk(unit);
    EXPECT_TRUE(unit.mainWindow().closed());
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(text(rig.device(0).report().received), "VERS") << "nothing is sent in answer to a flood";
}

INSTANTIATE_TEST_SUITE_P(
    Floods, HostileRepliesTest,
    ::testing::Values(
        HostileCase{"MegabyteDesignation", withDesignation(repeated("MIRT", kFlood)), false},
        HostileCase{"MegabyteDesignationThroughABridge", withDesignation(repeated("MIRT", kFlood)), true},
        HostileCase{"AcknowledgementPatternsAfterTheReply", withGarbageAfterIdentification(repeated("SZFZ\x12\x34", kFlood)), false},
        HostileCase{"SpacesAndMakerWordsAfterTheReply",
                    withGarbageAfterIdentification(repeated(" TARVENMOLIX  ", kFlood)), true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
