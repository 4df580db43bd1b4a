// The record of updates as the window keeps it: each upload started through the window leaves
// exactly one right record in the state folder, whatever its end; an attempt that ends before the
// upload leaves none; a record that cannot be written holds the update up in nothing and is told
// once on standard error. The state folder is a temporary one (XDG_STATE_HOME), never the home.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "elements/Cp1251.h"
#include "record/RecordChain.h"
#include "record/RecordReading.h"
#include "record/Sha256.h"
#include "tests/end_to_end/ProgramRig.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kSoon = 10s;
constexpr auto kUpload = 600s;

class RecordedUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = std::filesystem::temp_directory_path() /
             ("recorded-update-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(state_);
    ::setenv("XDG_STATE_HOME", state_.c_str(), 1);
    ::unsetenv("TARVENMOLIX_NO_RECORD");
  }
  void TearDown() override {
    ::unsetenv("TARVENMOLIX_NO_RECORD");
    std::error_code ignored;
    std::filesystem::remove_all(state_, ignored);
  }
  std::filesystem::path recordFile() const { return state_ / "tarvenmolix-bootloader" / "updates.jsonl"; }

  std::filesystem::path state_;
};

// How the user's session ends the upload.
enum class Ending { SuccessThenOk, ErrorViewThenOk, WindowClosedDuringUpload };

struct Case {
  const char* name;
  DeviceSettings device;
  ProgramTiming timing;
  Ending ending;
  const char* result;
  std::string reason;
  int pagesAcknowledged;
};

DeviceSettings with(void (*change)(DeviceSettings&)) {
  DeviceSettings device;
  change(device);
  return device;
}

void runSession(TClassSimpleForm_24C8870& unit, ProgramRig& rig, const Case& c) {
  user::pick(unit, 0);
  ASSERT_TRUE(waitForView(unit, views::kIdentified, kSoon)) << currentView(unit);
  user::pressWrite(unit);
  switch (c.ending) {
    case Ending::SuccessThenOk:
      ASSERT_TRUE(waitForView(unit, views::kSuccess, kUpload)) << currentView(unit);
      user::pressOk(unit);
      break;
    case Ending::ErrorViewThenOk:
      ASSERT_TRUE(waitForView(unit, views::kError, kUpload)) << currentView(unit);
      user::pressOk(unit);
      break;
    case Ending::WindowClosedDuringUpload:
      // The device stays silent and the tick never comes: the upload is under way when the window
      // is closed (as at the session's end, when the system closes every window).
      ASSERT_TRUE(rig.device(0).waitForImageBytes(static_cast<std::size_t>(c.pagesAcknowledged + 1) * 256, kUpload));
      closeForGood(unit);
      break;
  }
}

TEST_F(RecordedUpdateTest, EachUploadThroughTheWindowLeavesOneRightRecord) {
  const Case cases[] = {
      {"success", {}, {}, Ending::SuccessThenOk, "done", "done: all 1016 pages acknowledged, PUSK sent", 1016},
      {"wrong checksum", with([](DeviceSettings& d) { d.wrongChecksumAtPage = 5; }), {.silenceInterval = 1h},
       Ending::ErrorViewThenOk, "failed", "wrong acknowledgement at page 6 (got ", 5},
      {"silence", with([](DeviceSettings& d) { d.silentFromPage = 3; }), {.silenceInterval = 100ms},
       Ending::ErrorViewThenOk, "failed", "silence after page 4", 3},
      // The receive loop ends at the hang-up, three real ticks before the silence is reported.
      {"adapter pulled", with([](DeviceSettings& d) { d.hangUpAtPage = 4; }), {.silenceInterval = 1000ms},
       Ending::ErrorViewThenOk, "failed", "port lost at page 5", 4},
      // The line stops taking bytes as the final acknowledgement comes: "PUSK" cannot go out.
      {"run command not written", with([](DeviceSettings& d) {
         d.finalAckAfterPage = 3;
         d.stopLineAfterPage = 3;
       }),
       {.silenceInterval = 1h}, Ending::ErrorViewThenOk, "failed",
       "line stopped after page 4: the run command PUSK was not written", 3},
      {"window closed during the upload", with([](DeviceSettings& d) { d.silentFromPage = 2; }),
       {.silenceInterval = 1h}, Ending::WindowClosedDuringUpload, "interrupted",
       "interrupted: the window was closed at page 3", 2},
  };
  const std::string imageHash = sha256Hex(std::string_view(firmwareFileBytes()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(recordFile().parent_path());
    DeviceSettings device = c.device;
    device.designation = cp1251FromUtf8("БУ-7");  // a device speaks Windows-1251
    device.version = "3.1";
    ProgramRig rig({device}, c.timing);
    const auto before = std::chrono::system_clock::now();
    EXPECT_EQ(rig.run([&](TClassSimpleForm_24C8870& unit) { runSession(unit, rig, c); }), 0);

    const RecordFileRead read = readRecordFile(recordFile());
    ASSERT_TRUE(read.opened) << read.problem;
    ASSERT_EQ(read.lines.size(), 1u) << "exactly one record";
    ASSERT_TRUE(read.lines[0].record) << read.lines[0].text;
    const nlohmann::ordered_json& record = *read.lines[0].record;
    EXPECT_EQ(record["result"], c.result);
    EXPECT_EQ(record["reason"].get<std::string>().substr(0, c.reason.size()), c.reason) << record["reason"];
    EXPECT_EQ(record["pagesAcknowledged"], c.pagesAcknowledged);
    EXPECT_EQ(record["pagesTotal"], 1016);
    EXPECT_EQ(record["source"], "window");
    EXPECT_EQ(record["port"], "COM1");
    EXPECT_EQ(record["designationBefore"], "БУ-7") << "the device's Windows-1251 words, kept as UTF-8";
    EXPECT_EQ(record["versionBefore"], "3.1");
    EXPECT_EQ(record["versionWritten"], "3.2 (MIRT)");
    EXPECT_EQ(record["imageSha256"], imageHash);
    EXPECT_FALSE(record["toolVersion"].get<std::string>().empty());
    EXPECT_FALSE(record["host"].get<std::string>().empty());
    EXPECT_EQ(record["previous"], std::string(kFirstPrevious));
    EXPECT_FALSE(record.contains("adapter")) << "a pseudo terminal has no USB adapter";
    const std::string start = record["start"], end = record["end"];
    EXPECT_LE(utcText(before).substr(0, 16), start.substr(0, 16));
    EXPECT_LE(start, end);
    EXPECT_GE(record["durationMs"].get<long long>(), 0);
  }
}

TEST_F(RecordedUpdateTest, AnAttemptThatEndsBeforeTheUploadIsNotRecorded) {
  ProgramRig rig({DeviceSettings{}});
  EXPECT_EQ(rig.run([&](TClassSimpleForm_24C8870& unit) {
    user::pick(unit, 0);
    ASSERT_TRUE(waitForView(unit, views::kIdentified, kSoon)) << currentView(unit);
    user::closeWindow(unit);
  }), 0);
  EXPECT_FALSE(std::filesystem::exists(recordFile()));
}

TEST_F(RecordedUpdateTest, TheEnvironmentTurnsTheRecordOff) {
  ::setenv("TARVENMOLIX_NO_RECORD", "1", 1);
  ProgramRig rig({DeviceSettings{}});
  EXPECT_EQ(rig.run([&](TClassSimpleForm_24C8870& unit) {
    EXPECT_EQ(unit.recorder(), nullptr);
    runSession(unit, rig, {"success", {}, {}, Ending::SuccessThenOk, "done", "", 1016});
  }), 0);
  EXPECT_FALSE(std::filesystem::exists(recordFile().parent_path()));
}

// A folder where the file should be: the update runs to its success view as ever, and standard
// error says once why nothing was recorded.
TEST_F(RecordedUpdateTest, ARecordThatCannotBeWrittenHoldsTheUpdateUpInNothing) {
  std::filesystem::create_directories(recordFile());
  ProgramRig rig({DeviceSettings{}});
  ::testing::internal::CaptureStderr();
  const int exitCode = rig.run([&](TClassSimpleForm_24C8870& unit) {
    runSession(unit, rig, {"success", {}, {}, Ending::SuccessThenOk, "done", "", 1016});
  });
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(rig.device(0).report().pagesAcknowledged(), 1016u);
  EXPECT_TRUE(rig.device(0).report().puskReceived);
  std::size_t lines = 0;
  for (std::size_t at = told.find("the update was not recorded"); at != std::string::npos;
       at = told.find("the update was not recorded", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << told;
  EXPECT_NE(told.find("updates.jsonl"), std::string::npos) << told;
}

}  // namespace
