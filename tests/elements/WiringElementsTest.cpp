/*
 * Exercises the wiring elements on their own: events push a value to the work points linked to
 * them, and data links pull a value. Hub, data sender, switch, if-else, counter and sleep elements
 * are built on these. A Recorder stands in for each receiving end, so a test compares the order of
 * its "name:value" lines. Most tests turn dispatch on with dispatch::ScopedSwitch; the first test
 * shows what changes while it is off.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "elements/THICounter.h"
#include "elements/THIDoData.h"
#include "elements/THIEventFromData.h"
#include "elements/THIHub.h"
#include "elements/THIIf_else.h"
#include "elements/THISleep.h"
#include "elements/THISwitch.h"

namespace {

// Records what reaches it, as "name:value" lines.
struct Recorder {
  std::vector<std::string> lines;
  // The lambda captures this, so the Recorder must outlive every link that holds the point.
  WorkPoint point(std::string name) {
    return [this, name](const TData& v) { lines.push_back(name + ":" + v.toStr()); };
  }
};

TEST(PointsTest, EventsAndDataLinksFollowTheDispatchSwitch) {
  Recorder rec;
  Event event;
  event.link(rec.point("a"));
  DataLink unlinked, linked;
  linked.link([] { return TData(5); });
  {
    // With dispatch off, fire delivers nothing; an unlinked link reads no value, and a linked one
    // reads an empty value rather than 5.
    dispatch::ScopedSwitch off(false);
    event.fire(TData(1));
    EXPECT_FALSE(unlinked.read().has_value());
    ASSERT_TRUE(linked.read().has_value());
    EXPECT_TRUE(linked.read()->isEmpty());
  }
  dispatch::ScopedSwitch on(true);
  event.fire(TData(2));
  EXPECT_FALSE(unlinked.read().has_value());
  EXPECT_EQ(linked.read()->toInt(), 5);
  // Only the fire made with dispatch on left a line.
  EXPECT_EQ(rec.lines, std::vector<std::string>{"a:2"});
}

TEST(HubTest, OutputsInIndexOrderEachChainFinishedFirst) {
  dispatch::ScopedSwitch on(true);
  Recorder rec;
  THIHub outer(2), inner(2);
  // outer's output 0 drives inner, and both of inner's outputs finish before outer's output 1
  // runs.
  outer.output(0).link(workPoint(&inner, &THIHub::doEvent));
  outer.output(1).link(rec.point("outer1"));
  inner.output(0).link(rec.point("inner0"));
  inner.output(1).link(rec.point("inner1"));
  outer.doEvent(TData("x"));
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"inner0:x", "inner1:x", "outer1:x"}));
}

// The value handed in lives where the first chain can change it (as a stored value does); the later
// outputs still get it as it arrived.
TEST(HubTest, LaterOutputsGetTheValueAsItArrivedWhateverAnEarlierChainChanged) {
  dispatch::ScopedSwitch on(true);
  Recorder rec;
  TData held("as arrived");
  THIHub hub(3);
  hub.output(0).link([&](const TData&) { held = TData("changed"); });
  hub.output(1).link(rec.point("out1"));
  hub.output(2).link(rec.point("out2"));
  // held is passed by reference and output 0 overwrites it, yet out1 and out2 still record the
  // text as it arrived.
  hub.doEvent(held);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"out1:as arrived", "out2:as arrived"}));
}

TEST(DoDataTest, FixedValueOrLinkedValue) {
  dispatch::ScopedSwitch on(true);
  Recorder rec;
  // With data unlinked, the fixed 1 goes out whatever comes in. Once data is linked, the linked
  // value is read at each call: first empty, then 0 after the gate stores it.
  THIDoData sender(TData(1));
  sender.onEventData.link(rec.point("out"));
  sender.doData(TData("ignored"));
  THIEventFromData gate;
  sender.data.link(dataPoint(&gate, &THIEventFromData::value));
  sender.doData(TData(9));  // the gate still holds the empty value
  gate.doData(TData(0));
  sender.doData(TData(9));
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"out:1", "out:", "out:0"}));
}

TEST(SwitchAndIfElseTest, DoneSwitchGatesTheErrorCheck) {
  dispatch::ScopedSwitch on(true);
  Recorder rec;
  THISwitch done;
  // check compares done's value with 0 and passes its own input on. The switch starts at 0 and
  // ignores its input: "A1" is true, the switch goes to 1 so 3 is false, and the switch goes back
  // to 0 so 3 is true.
  THIIf_else check(TData(0));
  check.firstOperand.link(dataPoint(&done, &THISwitch::value));
  done.onSwitch.link(rec.point("switch"));
  check.onTrue.link(rec.point("true"));
  check.onFalse.link(rec.point("false"));
  check.doCompare(TData("A1"));
  done.doSwitch(TData("ignored"));
  check.doCompare(TData(3));
  done.doSwitch(TData());
  check.doCompare(TData(3));
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"true:A1", "switch:1", "false:3", "switch:0", "true:3"}));
}

TEST(IfElseTest, EqualityByValue) {
  // The string "0" equals the integer 0 and 2.0 equals 2, but an empty value equals only another
  // empty value, not 0.
  const std::tuple<TData, TData, bool> cases[] = {
      {TData(0), TData(0), true},   {TData(1), TData(0), false}, {TData("0"), TData(0), true},
      {TData("a"), TData("a"), true}, {TData("a"), TData("b"), false}, {TData(), TData(), true},
      {TData(), TData(0), false},   {TData(2.0), TData(2), true},
  };
  for (const auto& [a, b, equal] : cases) EXPECT_EQ(equalByValue(a, b), equal) << a.toStr() << " " << b.toStr();
}

TEST(CounterTest, WrapsPastTheMaximum) {
  THICounter counter(0, 2);
  std::vector<int> seen;
  // next counts first and then returns: 1, 2, then past the maximum 2 it wraps to 0.
  for (int i = 0; i < 5; ++i) seen.push_back(counter.next());
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1, 2}));
  counter.reset();
  EXPECT_EQ(counter.count(), 0);
}

TEST(SleepTest, HoldsMoreThanTheDelayThenFiresOnTheSameThread) {
  dispatch::ScopedSwitch on(true);
  THISleep sleep(std::chrono::microseconds(20'000));
  std::thread::id firedOn;
  sleep.onSleep.link([&](const TData&) { firedOn = std::this_thread::get_id(); });
  const auto start = std::chrono::steady_clock::now();
  sleep.doSleep(TData(1));
  // The hold must take strictly longer than 20 ms, and the firing happens on the caller's thread.
  EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::microseconds(20'000));
  EXPECT_EQ(firedOn, std::this_thread::get_id());
}

TEST(SleepTest, StopEndsAHoldUnderWayAndEveryLaterOneWithoutFiring) {
  dispatch::ScopedSwitch on(true);
  THISleep sleep(std::chrono::hours(1));
  std::mutex mutex;
  std::vector<std::string> order;
  const auto note = [&](std::string what) {
    std::lock_guard lock(mutex);
    order.push_back(std::move(what));
  };
  sleep.onSleep.link([&](const TData&) { note("fired"); });
  std::thread holder([&] {
    sleep.doSleep(TData(1));
    note("first hold returned");
    sleep.doSleep(TData(2));  // after the stop: returns at once
    note("second hold returned");
  });
  while (!sleep.holding()) std::this_thread::yield();
  note("stop");
  sleep.doStop(TData());
  holder.join();  // with an hour-long hold, this join is the proof that the hold was woken
  // "fired" never appears: the stop ends both holds without firing onSleep.
  EXPECT_EQ(order, (std::vector<std::string>{"stop", "first hold returned", "second hold returned"}));
  EXPECT_FALSE(sleep.holding());
}

}  // namespace
