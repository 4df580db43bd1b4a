#include "tests/end_to_end/UpdateScenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "elements/HexText.h"
#include "resources/EmbeddedFirmware.h"
#include "tests/end_to_end/ShownTexts.h"
#include "tests/end_to_end/UserActions.h"
#include "tools/Crc16Modbus.h"

namespace scenario {

using namespace std::chrono_literals;

namespace {

constexpr auto kSoon = 10s;     // for what follows at once, with room for a sanitizer build
constexpr auto kUpload = 600s;  // a whole upload under the slowest sanitizer, or under Wine

void pickAndWaitForTheIdentifiedView(TClassSimpleForm_24C8870& unit, int port) {
  user::pick(unit, port);
  ASSERT_TRUE(waitForView(unit, views::kIdentified, kSoon)) << currentView(unit);
}

}  // namespace

void pressOkToEnd(TClassSimpleForm_24C8870& unit) {
  user::pressOk(unit);
  EXPECT_TRUE(unit.mainWindow().closed());
  EXPECT_FALSE(unit.serialPort().isOpen());
}

void stuckLineMidUploadShowsTheErrorViewAndOkEnds(TClassSimpleForm_24C8870& unit, int port, int pagesAnswered) {
  ASSERT_NO_FATAL_FAILURE(pickAndWaitForTheIdentifiedView(unit, port));
  user::pressWrite(unit);
  const NativeProgressBar& bar = unit.uploadProgress().bar();
  ASSERT_TRUE(waitFor([&] { return bar.position() == pagesAnswered; }, kUpload)) << "the pages before answered";
  // Three ticks of silence; the wait is only a bound for a program that never reports.
  ASSERT_TRUE(waitForView(unit, views::kError, kSoon)) << currentView(unit);
  pressOkToEnd(unit);
  EXPECT_FALSE(unit.serialPort().receiving());
}

void wholeUpdateFromPickToOk(TClassSimpleForm_24C8870& unit, int port, const std::string& deviceLine,
                             EventLog& log) {
  log.tap(unit.uploadUnit().onUploadDone, "upload done");
  log.tap(unit.successDelay().onSleep, "hold ended");
  ASSERT_EQ(currentView(unit), views::kChoosingPort);
  EXPECT_EQ(statusText(unit), kPrompt);

  ASSERT_NO_FATAL_FAILURE(pickAndWaitForTheIdentifiedView(unit, port));
  EXPECT_EQ(statusText(unit), deviceLine);

  user::pressWrite(unit);
  log.recordView(currentView(unit));
  const NativeProgressBar& bar = unit.uploadProgress().bar();
  ASSERT_TRUE(waitFor([&] { return bar.position() > 0; }, kUpload)) << "the bar moves as pages are taken";
  ASSERT_TRUE(waitForViewLogged(unit, views::kSuccess, kUpload, log)) << currentView(unit);
  EXPECT_EQ(bar.position(), 1015);
  // The device's own checksum of the whole image.
  EXPECT_EQ(unit.crcField().text().toStr(), formatHexText(devicesim::crc16Modbus(embeddedFirmware()), 4));
  pressOkToEnd(unit);
}

void checkWholeUpdateOrder(const std::vector<std::string>& log) {
  const auto find = [&](const std::string& entry) { return std::find(log.begin(), log.end(), entry); };
  EXPECT_EQ(std::count(log.begin(), log.end(), "upload done"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "hold ended"), 1);
  const auto done = find("upload done");
  const auto held = find("hold ended");
  ASSERT_TRUE(done != log.end() && held != log.end());
  EXPECT_TRUE(done < held) << "the hold began before \"PUSK\" was out";
  // The UI thread notes views as it sees them: until the hold has ended, only the uploading view.
  for (auto entry = log.begin(); entry != held; ++entry) {
    if (entry->starts_with("view ")) EXPECT_EQ(*entry, viewEntry(views::kUploading)) << "seen before the hold ended";
  }
  // Last, after the hold, the success view (the views between are its own updates applied one by one).
  EXPECT_EQ(log.back(), viewEntry(views::kSuccess));
}

void rejectedReplyShowsTheErrorViewAtOnce(TClassSimpleForm_24C8870& unit, int port, int rejectedPage) {
  ASSERT_NO_FATAL_FAILURE(pickAndWaitForTheIdentifiedView(unit, port));
  user::pressWrite(unit);
  ASSERT_TRUE(waitForView(unit, views::kError, kUpload)) << currentView(unit);
  EXPECT_EQ(unit.uploadProgress().bar().position(), rejectedPage);
  pressOkToEnd(unit);
}

void closeBoxDuringTheUploadIsRefused(TClassSimpleForm_24C8870& unit, int port, int silentFromPage) {
  ASSERT_NO_FATAL_FAILURE(pickAndWaitForTheIdentifiedView(unit, port));
  user::pressWrite(unit);
  const NativeProgressBar& bar = unit.uploadProgress().bar();
  ASSERT_TRUE(waitFor([&] { return bar.position() == silentFromPage; }, kUpload)) << "the pages before answered";

  user::closeWindow(unit);  // refused: the window is disabled during the upload
  EXPECT_FALSE(unit.mainWindow().closed());
  EXPECT_TRUE(unit.serialPort().isOpen());
  EXPECT_EQ(currentView(unit), views::kUploading);
}

void silenceMidUploadShowsTheErrorViewAfterThreeTicks(TClassSimpleForm_24C8870& unit, int port, EventLog& log) {
  log.tap(unit.uploadUnit().onProgress, "page");
  log.tap(unit.uploadUnit().onUploadError, "upload error", true);
  ASSERT_NO_FATAL_FAILURE(pickAndWaitForTheIdentifiedView(unit, port));
  user::pressWrite(unit);
  ASSERT_TRUE(waitForView(unit, views::kError, kUpload)) << currentView(unit);
  pressOkToEnd(unit);
}

std::vector<std::string> silenceOrder(int silentFromPage) {
  // The pages before answered, then the report of silence (3), not of a rejected reply.
  std::vector<std::string> order(std::size_t(silentFromPage), "page");
  order.push_back("upload error 3");
  return order;
}

void tailOfATwoChunkIdentificationShowsTheErrorViewWithoutAnUpload(TClassSimpleForm_24C8870& unit, int port) {
  user::pick(unit, port);
  ASSERT_TRUE(waitForView(unit, views::kError, kSoon)) << currentView(unit);
  // Accepted on its first chunk, with both words empty (four spaces before "Текущая").
  EXPECT_EQ(statusText(unit), cp1251("Устройство:    Текущая версия ПО: "));
  EXPECT_FALSE(unit.portList().native().enabled());
  pressOkToEnd(unit);
}

void hangUpMidUploadEndsInTheErrorView(TClassSimpleForm_24C8870& unit, int port) {
  ASSERT_NO_FATAL_FAILURE(pickAndWaitForTheIdentifiedView(unit, port));
  user::pressWrite(unit);
  ASSERT_TRUE(waitForView(unit, views::kError, kUpload)) << currentView(unit);
  EXPECT_TRUE(unit.serialPort().isOpen()) << "open until the program closes it";
}

void closeBoxInTheIdentifiedViewEndsTheProgram(TClassSimpleForm_24C8870& unit, int port) {
  ASSERT_NO_FATAL_FAILURE(pickAndWaitForTheIdentifiedView(unit, port));
  user::closeWindow(unit);
  EXPECT_TRUE(unit.mainWindow().closed());
  EXPECT_FALSE(unit.serialPort().isOpen());
}

}  // namespace scenario
