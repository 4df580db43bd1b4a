// The whole update as a user runs it on Linux: the program with its message loop, the port list
// holding simulated devices in this process, the user's sessions from UpdateScenarios; checked by
// what the window shows and by what the device received.

#include <gtest/gtest.h>

#include <chrono>

#include "tests/end_to_end/EventLog.h"
#include "tests/end_to_end/ProgramRig.h"
#include "tests/end_to_end/ShownTexts.h"
#include "tests/end_to_end/UpdateScenarios.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kSoon = 10s;     // for what follows at once, with room for a sanitizer build
constexpr auto kUpload = 600s;  // a whole upload under the slowest sanitizer

std::string deviceLine(const DeviceSettings& device) { return ::deviceLine(device.designation, device.version); }

TEST(UpdateTest, FullUpdateFromPickToOk) {
  ProgramRig rig({DeviceSettings{}});
  EventLog log;
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    ASSERT_EQ(unit.portList().entries(), std::vector<std::string>{"COM1"}) << "listed once the listing is done";
    scenario::wholeUpdateFromPickToOk(unit, 0, deviceLine(rig.device(0).settings()), log);
  });
  EXPECT_EQ(exitCode, 0);
  scenario::checkWholeUpdateOrder(log.entries());
  const DeviceReport report = rig.device(0).report();
  EXPECT_TRUE(text(report.received) == "VERS" + firmwareFileBytes() + "PUSK")
      << "the device got " << report.received.size() << " bytes";
  EXPECT_EQ(report.pagesAcknowledged(), 1016u);
}

TEST(UpdateTest, FailedPicksLeaveThePortListOpenForAnotherPick) {
  DeviceSettings wrongMaker;
  wrongMaker.makerWord = "OTHERMAKER";
  DeviceSettings silent;
  silent.noAnswerToVers = true;
  ProgramRig rig({DeviceSettings{}, wrongMaker, silent, DeviceSettings{}});
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    {
      // COM1 is taken by another program after the list was made: it does not open.
      PortHeldElsewhere held(rig.terminalPath(0));
      ASSERT_TRUE(held.holding());
      user::pick(unit, 0);
      EXPECT_EQ(statusText(unit), kNotFound);
      EXPECT_EQ(currentView(unit), views::kChoosingPort);
    }
    user::pick(unit, 1);  // a device of another maker
    ASSERT_TRUE(waitFor([&] { return rig.device(1).report().identificationReplies == 1; }, kSoon));
    ASSERT_TRUE(waitFor([&] { return statusText(unit) == kNotFound; }, kSoon));
    EXPECT_EQ(currentView(unit), views::kChoosingPort);

    user::pick(unit, 2);  // no answer at all: nothing changes
    ASSERT_TRUE(waitFor([&] { return rig.device(2).report().identificationRequests == 1; }, kSoon));
    letTheLoopRun(300ms);
    EXPECT_EQ(statusText(unit), kNotFound);
    EXPECT_EQ(currentView(unit), views::kChoosingPort);

    user::pick(unit, 3);
    ASSERT_TRUE(waitForView(unit, views::kIdentified, kSoon)) << currentView(unit);
    EXPECT_EQ(statusText(unit), deviceLine(rig.device(3).settings()));

    user::closeWindow(unit);  // the close box, in the identified view
    EXPECT_TRUE(unit.mainWindow().closed());
    EXPECT_FALSE(unit.serialPort().isOpen());
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(text(rig.device(0).report().received), "") << "a held port is not written to";
  EXPECT_EQ(text(rig.device(1).report().received), "VERS");
  EXPECT_EQ(text(rig.device(2).report().received), "VERS");
  EXPECT_EQ(text(rig.device(3).report().received), "VERS");
}

TEST(UpdateTest, RejectedReplyShowsTheErrorViewAtOnce) {
  DeviceSettings device;
  device.wrongChecksumAtPage = 5;
  // A silence report could only come after three ticks; an hour-long tick leaves only the
  // rejection to show the error.
  ProgramRig rig({device}, {.silenceInterval = std::chrono::hours(1)});
  const int exitCode =
      rig.run([&](TClassSimpleForm_24C8870& unit) { scenario::rejectedReplyShowsTheErrorViewAtOnce(unit, 0, 5); });
  EXPECT_EQ(exitCode, 0);
  const DeviceReport report = rig.device(0).report();
  EXPECT_EQ(report.pagesReceived(), 6u) << "no page follows a rejected reply";
  EXPECT_FALSE(report.puskReceived);
}

TEST(UpdateTest, CloseBoxDuringTheUploadIsRefused) {
  DeviceSettings device;
  device.silentFromPage = 3;
  // An hour-long tick: the upload waits for the silent device for as long as the test looks.
  ProgramRig rig({device}, {.silenceInterval = std::chrono::hours(1)});
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    scenario::closeBoxDuringTheUploadIsRefused(unit, 0, 3);
    // The page the device leaves unanswered has gone out whole, and nothing after it.
    EXPECT_TRUE(rig.device(0).waitForImageBytes(4 * 256, 600s));
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(rig.device(0).report().pagesReceived(), 4u);
}

TEST(UpdateTest, SilenceMidUploadShowsTheErrorViewAfterThreeTicks) {
  DeviceSettings device;
  device.silentFromPage = 3;
  ProgramRig rig({device});  // the real 1000-ms silence tick
  EventLog log;
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    scenario::silenceMidUploadShowsTheErrorViewAfterThreeTicks(unit, 0, log);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(log.entries(), scenario::silenceOrder(3));
  EXPECT_EQ(rig.device(0).report().pagesReceived(), 4u);
}

// A line that stops taking bytes in the middle of the upload (a device that stops reading, a wedged
// driver): the next page cannot go out, and the silence is reported as on any line, with the real
// 1000-ms tick; "OK" then ends the program, its receive thread with it.
TEST(UpdateTest, StuckLineMidUploadShowsTheErrorViewBySilenceAndOkEndsTheProgram) {
  DeviceSettings device;
  device.stopLineAfterPage = 3;
  ProgramRig rig({device});
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    user::pick(unit, 0);
    ASSERT_TRUE(waitForView(unit, views::kIdentified, kSoon));
    user::pressWrite(unit);
    ASSERT_TRUE(rig.device(0).waitForAcks(4, kUpload));
    // Three ticks of silence; the wait is only a bound for a program that never reports.
    ASSERT_TRUE(waitForView(unit, views::kError, kSoon)) << currentView(unit);
    user::pressOk(unit);
    EXPECT_TRUE(unit.mainWindow().closed());
    EXPECT_FALSE(unit.serialPort().isOpen());
    EXPECT_FALSE(unit.serialPort().receiving());
  });
  EXPECT_EQ(exitCode, 0);
  const DeviceReport report = rig.device(0).report();
  EXPECT_TRUE(report.lineStopped);
  // Nothing got through after the stop, and nothing was sent twice.
  EXPECT_TRUE(text(report.received) == "VERS" + firmwareFileBytes().substr(0, 4 * 256))
      << "the device got " << report.received.size() << " bytes";
}

TEST(UpdateTest, TailOfATwoChunkIdentificationShowsTheErrorViewWithoutAnUpload) {
  DeviceSettings device;
  device.identificationChunkGap = 100ms;
  device.identificationSplitAt = 12;  // "TARVENMOLIX " first, then designation and version
  ProgramRig rig({device});
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    scenario::tailOfATwoChunkIdentificationShowsTheErrorViewWithoutAnUpload(unit, 0);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(text(rig.device(0).report().received), "VERS");
}

TEST(UpdateTest, HangUpMidUploadEndsBySilenceAndTheProgramClosesCleanly) {
  DeviceSettings device;
  device.hangUpAtPage = 4;
  ProgramRig rig({device}, {.silenceInterval = 100ms});
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    ASSERT_NO_FATAL_FAILURE(scenario::hangUpMidUploadEndsInTheErrorView(unit, 0));
    EXPECT_TRUE(waitFor([&] { return !unit.serialPort().receiving(); }, kSoon)) << "the receive loop ended";
    scenario::pressOkToEnd(unit);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(rig.device(0).report().pagesReceived(), 5u);
}

TEST(UpdateTest, CloseBoxInTheIdentifiedViewEndsTheProgram) {
  ProgramRig rig({DeviceSettings{}});
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    scenario::closeBoxInTheIdentifiedViewEndsTheProgram(unit, 0);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(text(rig.device(0).report().received), "VERS");
}

}  // namespace
