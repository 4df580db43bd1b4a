// The whole update as a user runs it on Windows: the program with its message loop and the
// machine's port list, where the test prefix maps a pseudo terminal as COM5 and the device
// simulator (a Linux program, started by run-on-mapped-port with the scenario of the CTest entry)
// serves its other end. What the device received is checked from its report after the run (see
// CMakeLists.txt); here, what the window shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "elements/HexText.h"
#include "resources/EmbeddedFirmware.h"
#include "serial/PortCatalog.h"
#include "tests/end_to_end/EventLog.h"
#include "tests/end_to_end/ProgramRun.h"
#include "tests/end_to_end/ShownTexts.h"
#include "tests/end_to_end/UserActions.h"
#include "tools/Crc16Modbus.h"
#include "tools/DeviceSettings.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kSoon = 10s;
constexpr auto kUpload = 600s;  // the whole image, one overlapped write per byte under Wine
const std::string kMappedPort = "COM5";

// The device's own words: the simulator runs with its default designation and version.
std::string mappedDeviceLine() {
  const DeviceSettings device;
  return deviceLine(device.designation, device.version);
}

// Where COM5 stands in the port list (other ports of the machine may be listed before it).
int mappedPortIndex(const TClassSimpleForm_24C8870& unit) {
  const auto& entries = unit.portList().entries();
  const auto found = std::find(entries.begin(), entries.end(), kMappedPort);
  return found == entries.end() ? -1 : int(found - entries.begin());
}

int run(ProgramTiming timing, const std::function<void(TClassSimpleForm_24C8870&)>& session) {
  return runProgram(std::make_shared<PortCatalog>(), timing, session);
}

// Picks COM5 and waits for the identified view.
void pickTheMappedDevice(TClassSimpleForm_24C8870& unit) {
  const int index = mappedPortIndex(unit);
  ASSERT_GE(index, 0) << "COM5 is not listed";
  user::pick(unit, index);
  ASSERT_TRUE(waitForView(unit, views::kIdentified, kSoon)) << currentView(unit);
}

TEST(MappedPortUpdateTest, WholeUpdateFromPickToOk) {
  EventLog log;
  const int exitCode = run({.successHold = 1s}, [&](TClassSimpleForm_24C8870& unit) {
    log.tap(unit.uploadUnit().onUploadDone, "upload done");
    log.tap(unit.successDelay().onSleep, "hold ended");
    ASSERT_EQ(currentView(unit), views::kChoosingPort);
    EXPECT_EQ(statusText(unit), kPrompt);

    pickTheMappedDevice(unit);
    EXPECT_EQ(statusText(unit), mappedDeviceLine());

    user::pressWrite(unit);
    log.recordView(currentView(unit));
    const NativeProgressBar& bar = unit.uploadProgress().bar();
    ASSERT_TRUE(waitFor([&] { return bar.position() > 0; }, kSoon)) << "the bar moves as pages are taken";
    ASSERT_TRUE(waitForViewLogged(unit, views::kSuccess, kUpload, log)) << currentView(unit);
    EXPECT_EQ(bar.position(), 1015);
    EXPECT_EQ(unit.crcField().text().toStr(), formatHexText(devicesim::crc16Modbus(embeddedFirmware()), 4));

    user::pressOk(unit);
    EXPECT_TRUE(unit.mainWindow().closed());
    EXPECT_FALSE(unit.serialPort().isOpen());
  });
  EXPECT_EQ(exitCode, 0);
  // "PUSK" out, then the hold, and the window in the uploading view until the hold has passed.
  EXPECT_EQ(log.entries(), (std::vector<std::string>{viewEntry(views::kUploading), "upload done", "hold ended",
                                                     viewEntry(views::kSuccess)}));
}

TEST(MappedPortUpdateTest, RejectedReplyShowsTheErrorViewAtOnce) {
  // The device rejects page 5; an hour-long tick leaves only the rejection to show the error.
  const int exitCode = run({.silenceInterval = std::chrono::hours(1)}, [&](TClassSimpleForm_24C8870& unit) {
    pickTheMappedDevice(unit);
    user::pressWrite(unit);
    ASSERT_TRUE(waitForView(unit, views::kError, kUpload)) << currentView(unit);
    EXPECT_EQ(unit.uploadProgress().bar().position(), 5);
    user::pressOk(unit);
    EXPECT_TRUE(unit.mainWindow().closed());
  });
  EXPECT_EQ(exitCode, 0);
}

TEST(MappedPortUpdateTest, CloseBoxDuringTheUploadIsRefused) {
  // The device stops answering at page 3; an hour-long tick keeps the upload waiting for as long
  // as the test looks.
  const int exitCode = run({.silenceInterval = std::chrono::hours(1)}, [&](TClassSimpleForm_24C8870& unit) {
    pickTheMappedDevice(unit);
    user::pressWrite(unit);
    const NativeProgressBar& bar = unit.uploadProgress().bar();
    ASSERT_TRUE(waitFor([&] { return bar.position() == 3; }, kUpload)) << "pages 0 to 2 answered";

    user::closeWindow(unit);  // refused: the window is disabled during the upload
    EXPECT_FALSE(unit.mainWindow().closed());
    EXPECT_TRUE(unit.serialPort().isOpen());
    EXPECT_EQ(currentView(unit), views::kUploading);
  });
  EXPECT_EQ(exitCode, 0);
}

TEST(MappedPortUpdateTest, SilenceMidUploadShowsTheErrorViewAfterThreeTicks) {
  // The device stops answering at page 3, with the real 1000-ms silence tick.
  EventLog log;
  const int exitCode = run({}, [&](TClassSimpleForm_24C8870& unit) {
    log.tap(unit.uploadUnit().onProgress, "page");
    log.tap(unit.uploadUnit().onUploadError, "upload error", true);
    pickTheMappedDevice(unit);
    user::pressWrite(unit);
    ASSERT_TRUE(waitForView(unit, views::kError, kUpload)) << currentView(unit);
    user::pressOk(unit);
    EXPECT_TRUE(unit.mainWindow().closed());
    EXPECT_FALSE(unit.serialPort().isOpen());
  });
  EXPECT_EQ(exitCode, 0);
  // Pages 0 to 2 answered, then the report of silence (3), not of a rejected reply.
  EXPECT_EQ(log.entries(), (std::vector<std::string>{"page", "page", "page", "upload error 3"}));
}

TEST(MappedPortUpdateTest, StuckLineMidUploadShowsTheErrorViewBySilenceAndOkEndsTheProgram) {
  // The line stops taking the program's bytes once page 3 has arrived, with the real 1000-ms tick:
  // the silence is reported as on any line, and "OK" ends the program.
  const int exitCode = run({}, [&](TClassSimpleForm_24C8870& unit) {
    pickTheMappedDevice(unit);
    user::pressWrite(unit);
    const NativeProgressBar& bar = unit.uploadProgress().bar();
    ASSERT_TRUE(waitFor([&] { return bar.position() == 4; }, kUpload)) << "pages 0 to 3 answered";
    // Three ticks of silence; the wait is only a bound for a program that never reports.
    ASSERT_TRUE(waitForView(unit, views::kError, kSoon)) << currentView(unit);
    user::pressOk(unit);
    EXPECT_TRUE(unit.mainWindow().closed());
    EXPECT_FALSE(unit.serialPort().isOpen());
    EXPECT_FALSE(unit.serialPort().receiving());
  });
  EXPECT_EQ(exitCode, 0);
}

TEST(MappedPortUpdateTest, TailOfATwoChunkIdentificationShowsTheErrorViewWithoutAnUpload) {
  // The reply comes as "TARVENMOLIX " and, 100 ms later, the designation and version.
  const int exitCode = run({}, [&](TClassSimpleForm_24C8870& unit) {
    const int index = mappedPortIndex(unit);
    ASSERT_GE(index, 0) << "COM5 is not listed";
    user::pick(unit, index);
    ASSERT_TRUE(waitForView(unit, views::kError, kSoon)) << currentView(unit);
    EXPECT_EQ(statusText(unit), cp1251("Устройство:    Текущая версия ПО: "));
    EXPECT_FALSE(unit.portList().native().enabled());
    user::pressOk(unit);
  });
  EXPECT_EQ(exitCode, 0);
}

TEST(MappedPortUpdateTest, HangUpMidUploadEndsBySilenceAndTheProgramClosesCleanly) {
  // The device closes the line once page 4 has arrived.
  const int exitCode = run({.silenceInterval = 100ms}, [&](TClassSimpleForm_24C8870& unit) {
    pickTheMappedDevice(unit);
    user::pressWrite(unit);
    ASSERT_TRUE(waitForView(unit, views::kError, kUpload)) << currentView(unit);
    // Whether the receive loop has ended by now is not asked: Wine does not fail a wait already
    // pending when a pseudo terminal hangs up (a real port's driver does); the close below wakes it.
    EXPECT_TRUE(unit.serialPort().isOpen()) << "open until the program closes it";
    user::pressOk(unit);
    EXPECT_TRUE(unit.mainWindow().closed());
    EXPECT_FALSE(unit.serialPort().isOpen());
  });
  EXPECT_EQ(exitCode, 0);
}

TEST(MappedPortUpdateTest, CloseBoxInTheIdentifiedViewEndsTheProgram) {
  const int exitCode = run({}, [&](TClassSimpleForm_24C8870& unit) {
    pickTheMappedDevice(unit);
    user::closeWindow(unit);
    EXPECT_TRUE(unit.mainWindow().closed());
    EXPECT_FALSE(unit.serialPort().isOpen());
  });
  EXPECT_EQ(exitCode, 0);
}

}  // namespace
