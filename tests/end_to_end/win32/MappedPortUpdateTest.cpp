// The whole update as a user runs it on Windows: the program with its message loop and the
// machine's port list, where the test prefix maps a pseudo terminal as COM5 and the device
// simulator (a Linux program, started by run-on-mapped-port with the scenario of the CTest entry)
// serves its other end. What the device received is checked from its report after the run (see
// CMakeLists.txt); here, what the window shows.

#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "record/RecordChain.h"
#include "record/RecordReading.h"
#include "serial/PortCatalog.h"
#include "tests/end_to_end/ProgramRun.h"
#include "tests/end_to_end/ShownTexts.h"
#include "tests/end_to_end/UpdateScenarios.h"
#include "tools/DeviceSettings.h"

namespace {

using namespace std::chrono_literals;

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
  EXPECT_NE(found, entries.end()) << "COM5 is not listed";
  return found == entries.end() ? 0 : int(found - entries.begin());
}

int run(ProgramTiming timing, const std::function<void(TClassSimpleForm_24C8870&)>& session) {
  return runProgram(std::make_shared<PortCatalog>(), timing, session);
}

TEST(MappedPortUpdateTest, WholeUpdateFromPickToOk) {
  EventLog log;
  const int exitCode = run({.successHold = 1s}, [&](TClassSimpleForm_24C8870& unit) {
    scenario::wholeUpdateFromPickToOk(unit, mappedPortIndex(unit), mappedDeviceLine(), log);
  });
  EXPECT_EQ(exitCode, 0);
  scenario::checkWholeUpdateOrder(log.entries());
}

// The record of the update lands in the user's local application data folder, as Windows names it
// (the test prefix's own, in the build folder).
TEST(MappedPortUpdateTest, WholeUpdateIsRecordedInLocalAppData) {
  PWSTR known = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known), S_OK);
  const std::filesystem::path file = std::filesystem::path(known) / L"Tarvenmolix bootloader" / L"updates.jsonl";
  CoTaskMemFree(known);
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  EventLog log;
  const int exitCode = run({.successHold = 1s}, [&](TClassSimpleForm_24C8870& unit) {
    scenario::wholeUpdateFromPickToOk(unit, mappedPortIndex(unit), mappedDeviceLine(), log);
  });
  EXPECT_EQ(exitCode, 0);
  const RecordFileRead read = readRecordFile(file);
  ASSERT_TRUE(read.opened) << read.problem;
  ASSERT_EQ(read.lines.size(), 1u);
  ASSERT_TRUE(read.lines[0].record) << read.lines[0].text;
  const auto& record = *read.lines[0].record;
  EXPECT_EQ(record["result"], "done");
  EXPECT_EQ(record["port"], kMappedPort);
  EXPECT_EQ(record["pagesAcknowledged"], 1016);
  EXPECT_EQ(record["designationBefore"], DeviceSettings{}.designation);
  EXPECT_EQ(record["previous"], std::string(kFirstPrevious));
  EXPECT_FALSE(record["user"].get<std::string>().empty());
}

TEST(MappedPortUpdateTest, RejectedReplyShowsTheErrorViewAtOnce) {
  // The device rejects page 5; an hour-long tick leaves only the rejection to show the error.
  const int exitCode = run({.silenceInterval = std::chrono::hours(1)}, [&](TClassSimpleForm_24C8870& unit) {
    scenario::rejectedReplyShowsTheErrorViewAtOnce(unit, mappedPortIndex(unit), 5);
  });
  EXPECT_EQ(exitCode, 0);
}

TEST(MappedPortUpdateTest, CloseBoxDuringTheUploadIsRefused) {
  // The device stops answering at page 3; an hour-long tick keeps the upload waiting for as long
  // as the test looks.
  const int exitCode = run({.silenceInterval = std::chrono::hours(1)}, [&](TClassSimpleForm_24C8870& unit) {
    scenario::closeBoxDuringTheUploadIsRefused(unit, mappedPortIndex(unit), 3);
  });
  EXPECT_EQ(exitCode, 0);
}

TEST(MappedPortUpdateTest, SilenceMidUploadShowsTheErrorViewAfterThreeTicks) {
  // The device stops answering at page 3, with the real 1000-ms silence tick.
  EventLog log;
  const int exitCode = run({}, [&](TClassSimpleForm_24C8870& unit) {
    scenario::silenceMidUploadShowsTheErrorViewAfterThreeTicks(unit, mappedPortIndex(unit), log);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(log.entries(), scenario::silenceOrder(3));
}

TEST(MappedPortUpdateTest, StuckLineMidUploadShowsTheErrorViewBySilenceAndOkEndsTheProgram) {
  // The line stops taking the program's bytes once page 3 has arrived, with the real 1000-ms tick:
  // the silence is reported as on any line, and "OK" ends the program.
  const int exitCode = run({}, [&](TClassSimpleForm_24C8870& unit) {
    scenario::stuckLineMidUploadShowsTheErrorViewAndOkEnds(unit, mappedPortIndex(unit), 4);
  });
  EXPECT_EQ(exitCode, 0);
}

TEST(MappedPortUpdateTest, TailOfATwoChunkIdentificationShowsTheErrorViewWithoutAnUpload) {
  // The reply comes as "TARVENMOLIX " and, 100 ms later, the designation and version.
  const int exitCode = run({}, [&](TClassSimpleForm_24C8870& unit) {
    scenario::tailOfATwoChunkIdentificationShowsTheErrorViewWithoutAnUpload(unit, mappedPortIndex(unit));
  });
  EXPECT_EQ(exitCode, 0);
}

TEST(MappedPortUpdateTest, HangUpMidUploadEndsBySilenceAndTheProgramClosesCleanly) {
  // The device closes the line once page 4 has arrived.
  const int exitCode = run({.silenceInterval = 100ms}, [&](TClassSimpleForm_24C8870& unit) {
    ASSERT_NO_FATAL_FAILURE(scenario::hangUpMidUploadEndsInTheErrorView(unit, mappedPortIndex(unit)));
    // Whether the receive loop has ended by now is not asked: Wine does not fail a wait already
    // pending when a pseudo terminal hangs up (a real port's driver does); the close below wakes it.
    scenario::pressOkToEnd(unit);
  });
  EXPECT_EQ(exitCode, 0);
}

TEST(MappedPortUpdateTest, CloseBoxInTheIdentifiedViewEndsTheProgram) {
  const int exitCode = run({}, [&](TClassSimpleForm_24C8870& unit) {
    scenario::closeBoxInTheIdentifiedViewEndsTheProgram(unit, mappedPortIndex(unit));
  });
  EXPECT_EQ(exitCode, 0);
}

}  // namespace
