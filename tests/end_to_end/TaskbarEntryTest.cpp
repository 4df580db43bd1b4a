// The window's taskbar entry as the scheme drives it, with no device behind the window: the units'
// reports are raised as the receive and timer threads raise them, and a recording entry stands in
// for the desktop's, so that what the entry is asked can be checked in order on both toolkits.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/NativeTaskbarEntry.h"
#include "app/StartHandlers.h"
#include "elements/Dispatch.h"
#include "tests/end_to_end/UserActions.h"

namespace {

using namespace std::chrono_literals;

// What the entry was asked, one line per call ("progress 500/1015", "failed", "hidden",
// "attention"). Written and read on the UI thread.
using EntryCalls = std::vector<std::string>;

class RecordingEntry : public NativeTaskbarEntry {
 public:
  explicit RecordingEntry(std::shared_ptr<EntryCalls> calls) : calls_(std::move(calls)) {}
  void showProgress(int done, int total) override {
    calls_->push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
  }
  void showFailed() override { calls_->push_back("failed"); }
  void hideProgress() override { calls_->push_back("hidden"); }
  void askAttention() override { calls_->push_back("attention"); }

 private:
  std::shared_ptr<EntryCalls> calls_;
};

// Pages1015 comes at once from another thread, as from a fast device (the UI thread sees only some
// of the positions); ShownPages1015 on the UI thread itself, where every position is shown at once,
// as when the device is slow enough for the UI thread to show each page.
enum class Report { Pages500, Pages1015, ShownPages1015, UploadDone, UploadError };

struct EntryCase {
  const char* name;
  std::vector<Report> reports;  // after the device was found and "Записать" pressed
  EntryCalls callsAfterProgress;  // what the entry is asked after the last progress call
  int lastPosition;
};

class TaskbarEntryTest : public testing::TestWithParam<EntryCase> {
 protected:
  void SetUp() override {
    MainWindowOptions options;
    options.ports = catalogWithoutPorts();
    options.successHold = 100ms;
    options.silenceInterval = std::chrono::hours(1);  // no silence report of its own
    options.taskbarEntry = [calls = calls](NativeWindow&) { return std::make_unique<RecordingEntry>(calls); };
    unit = std::make_unique<TClassSimpleForm_24C8870>(options);
    dispatch::setOn(true);
    startHandlers::runAll();
  }
  void TearDown() override {
    closeForGood(*unit);
    unit.reset();
  }

  // Raises `report` on a thread of its own, as the receive or timer thread would, and lets the
  // message loop run until it has returned and what it left for the UI thread has been applied.
  void onWorker(const std::function<void()>& report) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      report();
      done = true;
    });
    waitFor([&] { return done.load(); }, 30s);
    worker.join();
    waitFor([&] { return !unit->mainWindow().updates().hasPending(); }, 10s);
  }

  void raise(Report report) {
    TClassMultiElementEx_2538BB0& upload = unit->uploadUnit();
    switch (report) {
      case Report::Pages500:
        onWorker([&] { for (int page = 1; page <= 500; ++page) upload.onProgress.fire(TData(page)); });
        break;
      case Report::Pages1015:
        onWorker([&] { for (int page = 1; page <= 1015; ++page) upload.onProgress.fire(TData(page)); });
        break;
      case Report::ShownPages1015:
        for (int page = 1; page <= 1015; ++page) upload.onProgress.fire(TData(page));
        break;
      case Report::UploadDone: onWorker([&] { upload.onUploadDone.fire(TData("1234465A")); }); break;
      case Report::UploadError: onWorker([&] { upload.onUploadError.fire(TData(3)); }); break;
    }
  }

  std::shared_ptr<EntryCalls> calls = std::make_shared<EntryCalls>();
  std::unique_ptr<TClassSimpleForm_24C8870> unit;
};

TEST_P(TaskbarEntryTest, FollowsTheProgressAndAsksForAttentionAtTheEnd) {
  onWorker([&] { unit->identificationUnit().onFound.fire(TData("TARVENMOLIX")); });
  user::pressWrite(*unit);
  for (Report report : GetParam().reports) raise(report);

  // The progress: a running task that only moves forward, at most once per hundredth of the
  // update, up to the last position reported.
  std::vector<int> positions;
  std::size_t next = 0;
  for (; next < calls->size() && (*calls)[next].starts_with("progress "); ++next) {
    const std::string& call = (*calls)[next];
    ASSERT_TRUE(call.ends_with("/1015")) << call;
    positions.push_back(std::stoi(call.substr(9)));
  }
  ASSERT_FALSE(positions.empty());
  EXPECT_LE(positions.size(), 101u) << "coalesced, not once per page";
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(positions.back(), GetParam().lastPosition);
  EXPECT_EQ(EntryCalls(calls->begin() + static_cast<std::ptrdiff_t>(next), calls->end()),
            GetParam().callsAfterProgress);
}

INSTANTIATE_TEST_SUITE_P(
    Scheme, TaskbarEntryTest,
    testing::Values(
        EntryCase{"success", {Report::ShownPages1015, Report::UploadDone}, {"hidden", "attention"}, 1015},
        EntryCase{"fastSuccess", {Report::Pages1015, Report::UploadDone}, {"hidden", "attention"}, 1015},
        EntryCase{"failure", {Report::Pages500, Report::UploadError}, {"failed", "attention"}, 500},
        // A position after the end is not shown: the window's bar is gone too.
        EntryCase{"progressAfterTheEnd", {Report::Pages500, Report::UploadError, Report::Pages1015}, {"failed", "attention"}, 500},
        // The error view's parts stay with the success text over them: so does the failed state.
        EntryCase{"lateSuccessOverTheError", {Report::Pages500, Report::UploadError, Report::UploadDone},
                  {"failed", "attention", "attention"}, 500},
        // A second success report, then a failure, hides the error's parts: the failed state goes.
        EntryCase{"errorPartsHiddenAgain",
                  {Report::Pages500, Report::UploadError, Report::UploadDone, Report::UploadDone, Report::UploadError},
                  {"failed", "attention", "attention", "attention", "hidden", "attention"}, 500}),
    [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// Without an upload, nothing reaches the taskbar: a closed window leaves no entry asking.
TEST(TaskbarEntryWithoutUploadTest, IdentifyingAndClosingAskNothing) {
  auto calls = std::make_shared<EntryCalls>();
  MainWindowOptions options;
  options.ports = catalogWithoutPorts();
  options.taskbarEntry = [calls](NativeWindow&) { return std::make_unique<RecordingEntry>(calls); };
  auto unit = std::make_unique<TClassSimpleForm_24C8870>(options);
  dispatch::setOn(true);
  startHandlers::runAll();
  unit->identificationUnit().onFound.fire(TData("TARVENMOLIX"));
  user::closeWindow(*unit);
  unit.reset();
  EXPECT_TRUE(calls->empty());
}

}  // namespace
