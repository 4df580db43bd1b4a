#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/CoalescedSetting.h"

namespace {

// A setting and another control's operation on one queue whose UI thread is the test's thread;
// what the UI thread applies is written down in order.
struct SettingRig {
  std::atomic<int> wakes{0};
  std::vector<std::string> applied;
  UiUpdateQueue queue{std::this_thread::get_id(), [this] { ++wakes; }};
  int settingOwner = 0, otherControl = 0;  // their addresses name two controls
  bool onScreen = true;
  CoalescedSetting<std::string> setting{
      queue, &settingOwner, "FFFF", [this](const std::string& v) { applied.push_back("text:" + v); },
      [this] { return onScreen; }};

  void show() {
    queue.run(&otherControl, 0, UiUpdateQueue::Policy::KeepAll, TData(),
              [this](const TData&) { applied.push_back("show"); });
  }
  std::string latest() const {
    return setting.read([](const std::string& v) { return v; });
  }
  void fromWorker(const std::function<void()>& calls) { std::thread(calls).join(); }
};

TEST(CoalescedSettingTest, ASettingIsShownBeforeWhatWasCalledAfterItAndOnlyItsLatestValue) {
  struct Case {
    const char* name;
    std::function<void(SettingRig&)> calls;
    std::vector<std::string> applied;
  };
  const Case cases[] = {
      {"set, then show: the control appears with the text",
       [](SettingRig& r) { r.setting.set("A"); r.show(); },
       {"text:A", "show"}},
      {"many settings in a row: one showing, of the last",
       [](SettingRig& r) { r.setting.set("A"); r.setting.set("B"); r.setting.set("C"); },
       {"text:C"}},
      {"show, then set: the text comes after the show",
       [](SettingRig& r) { r.show(); r.setting.set("A"); r.setting.set("B"); },
       {"show", "text:B"}},
      {"a setting behind a pending one is shown with it, never after a later call",
       [](SettingRig& r) { r.setting.set("A"); r.show(); r.setting.set("B"); r.show(); },
       {"text:B", "show", "show"}},
  };
  for (const Case& c : cases) {
    SettingRig rig;
    rig.fromWorker([&] { c.calls(rig); });
    EXPECT_TRUE(rig.applied.empty()) << c.name << ": nothing is applied off the UI thread";
    rig.queue.drain();
    EXPECT_EQ(rig.applied, c.applied) << c.name;
    EXPECT_EQ(rig.wakes, 1) << c.name;
  }
}

TEST(CoalescedSettingTest, AfterAShowingTheNextSettingAsksAgainAndTheUiThreadShowsAtOnce) {
  SettingRig rig;
  rig.fromWorker([&] { rig.setting.set("A"); });
  rig.queue.drain();
  rig.fromWorker([&] { rig.setting.set("B"); });
  EXPECT_EQ(rig.wakes, 2) << "the emptied queue is woken for the next setting";
  rig.setting.set("C");  // the UI thread: after what was pending, at once
  EXPECT_EQ(rig.applied, (std::vector<std::string>{"text:A", "text:B", "text:C"}));
  EXPECT_EQ(rig.latest(), "C");
}

TEST(CoalescedSettingTest, OnTheUiThreadAControlNotOnScreenIsShownBeforeTheNextOperation) {
  SettingRig rig;
  rig.onScreen = false;
  rig.setting.set("A");
  rig.setting.set("B");
  EXPECT_TRUE(rig.applied.empty());
  EXPECT_EQ(rig.latest(), "B");
  EXPECT_EQ(rig.wakes, 1) << "the message loop is woken to show it";
  rig.show();  // the UI thread: what was pending first
  EXPECT_EQ(rig.applied, (std::vector<std::string>{"text:B", "show"}));
}

TEST(CoalescedSettingTest, AValueKeptOnTheUiThreadIsNotOverwrittenByAnOlderPendingOne) {
  SettingRig rig;
  rig.fromWorker([&] { rig.setting.set("from program"); });
  rig.setting.keep("typed");  // the user typed after the program's setting
  rig.queue.drain();
  EXPECT_TRUE(rig.applied.empty());
  EXPECT_EQ(rig.latest(), "typed");
}

// The sending thread sets and reads back once per byte while the UI thread keeps draining: every
// read gives what was set last, and the UI thread shows a rising sequence ending at the last value.
TEST(CoalescedSettingTest, ReadsOnTheSettingThreadGetTheLatestWhileTheUiThreadShowsIt) {
  SettingRig rig;
  constexpr int kChanges = 100000;
  std::atomic<bool> finished{false};
  int wrongReads = 0;
  std::thread worker([&] {
    for (int i = 1; i <= kChanges; ++i) {
      const std::string value = std::to_string(i);
      rig.setting.set(value);
      if (rig.latest() != value) ++wrongReads;
    }
    finished = true;
  });
  while (!finished) rig.queue.drain();
  worker.join();
  rig.queue.drain();
  EXPECT_EQ(wrongReads, 0);
  ASSERT_FALSE(rig.applied.empty());
  EXPECT_EQ(rig.applied.back(), "text:" + std::to_string(kChanges));
  for (std::size_t i = 1; i < rig.applied.size(); ++i)
    EXPECT_LT(std::stoi(rig.applied[i - 1].substr(5)), std::stoi(rig.applied[i].substr(5)));
}

}  // namespace
