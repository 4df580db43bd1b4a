/*
 * These tests check a periodic timer whose handlers run on a thread other than the test's. The
 * timer ticks no earlier than start plus k intervals, and it skips ticks that fall due during a
 * slow handler instead of catching up. Calling start while running keeps the phase. Stop works
 * from inside a handler and does not block on a handler that waits for the stopper's lock, and end
 * and the destructor wait for a tick in progress. TickLog records each tick's time and thread
 * under one mutex and signals a condition variable, so tests wait with deadlines instead of fixed
 * sleeps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "elements/THIMMTimer.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Tick times and threads, waited on with generous deadlines.
class TickLog {
 public:
  // Runs on the timer thread; notifying after the push lets a waiter's predicate see the new size.
  void record() {
    std::lock_guard lock(mutex_);
    times_.push_back(Clock::now());
    threads_.push_back(std::this_thread::get_id());
    changed_.notify_all();
  }
  // The predicate form rechecks the size under the lock, so spurious wakeups are absorbed; it
  // returns false only once the timeout has passed without enough ticks.
  bool waitForTicks(std::size_t count, milliseconds timeout = milliseconds(20000)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return times_.size() >= count; });
  }
  // Returns a copy so the caller can read it while the timer thread keeps appending.
  std::vector<Clock::time_point> times() {
    std::lock_guard lock(mutex_);
    return times_;
  }
  std::vector<std::thread::id> threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return times_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Clock::time_point> times_;
  std::vector<std::thread::id> threads_;
};

class SilenceTimerTest : public ::testing::Test {
 protected:
  dispatch::ScopedSwitch on{true};
  // Each test's timer is a local, destroyed before the fixture, so handlers capturing this never
  // outlive log.
  TickLog log;
};

TEST_F(SilenceTimerTest, TicksOnItsOwnThreadNeverBeforeStartPlusKIntervals) {
  const milliseconds interval(20);
  THIMMTimer timer(interval);
  timer.onTimer.link([this](const TData&) { log.record(); });
  const auto start = Clock::now();
  timer.start();
  ASSERT_TRUE(log.waitForTicks(5));
  timer.stop();
  const auto times = log.times();
  // Only a lower bound is checked, since scheduling can delay ticks but must not advance them:
  // with 20 ms, tick 5 may not come before start + 100 ms.
  for (std::size_t k = 0; k < 5; ++k) EXPECT_GE(times[k], start + (k + 1) * interval) << "tick " << k + 1;
  for (auto id : log.threads()) EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(SilenceTimerTest, TicksFallingDueDuringAHandlerAreSkippedNotCaughtUp) {
  const milliseconds interval(40);
  THIMMTimer timer(interval);
  std::atomic<int> calls{0};
  timer.onTimer.link([&](const TData&) {
    // Only the first call sleeps, for 140 ms; that tick, due at 40 ms, ends near 180 ms, past the
    // ticks due at 80, 120 and 160 ms.
    if (calls++ == 0) std::this_thread::sleep_for(interval * 7 / 2);  // first tick ends at ~4.5 intervals
    log.record();
  });
  const auto start = Clock::now();
  timer.start();
  ASSERT_TRUE(log.waitForTicks(2));
  timer.stop();
  // The ticks due at 2, 3 and 4 intervals fell inside the first handler; the next one keeps the
  // phase at 5 intervals.
  EXPECT_GE(log.times()[1], start + 5 * interval);
}

TEST_F(SilenceTimerTest, StartWhileRunningKeepsThePhase) {
  const milliseconds interval(80);
  THIMMTimer timer(interval);
  timer.onTimer.link([this](const TData&) { log.record(); });
  timer.start();
  // Restarting the phase at every call would keep every tick from coming: restarted four times an
  // interval, the timer must still tick (waited for, however slowly the machine runs).
  const auto giveUp = Clock::now() + std::chrono::seconds(20);
  // Restarts every 20 ms until two ticks arrive, giving up after 20 s so a stuck timer fails
  // instead of hanging.
  while (log.count() < 2 && Clock::now() < giveUp) {
    timer.start();
    std::this_thread::sleep_for(interval / 4);
  }
  EXPECT_GE(log.count(), 2u);
}

TEST_F(SilenceTimerTest, StopFromInsideAHandlerEndsTheTicks) {
  const milliseconds interval(10);
  THIMMTimer timer(interval);
  timer.onTimer.link([&](const TData&) {
    log.record();
    // The count is read after recording, so stop is called during exactly the second tick; the
    // later sleep shows no third tick follows.
    if (log.count() == 2) timer.stop();
  });
  timer.start();
  ASSERT_TRUE(log.waitForTicks(2));
  std::this_thread::sleep_for(10 * interval);
  EXPECT_EQ(log.count(), 2u);
  EXPECT_FALSE(timer.isRunning());
}

TEST_F(SilenceTimerTest, StopDoesNotWaitForATickThatWaitsForTheStoppersLock) {
  const milliseconds interval(10);
  THIMMTimer timer(interval);
  std::mutex unitLock;
  std::atomic<bool> tickWaiting{false};
  timer.onTimer.link([&](const TData&) {
    tickWaiting = true;
    std::lock_guard lock(unitLock);
    log.record();
  });
  {
    // The lock is held from before start, so the first tick blocks on it. If stop waited for that
    // tick, it would deadlock here.
    std::lock_guard lock(unitLock);
    timer.start();
    while (!tickWaiting) std::this_thread::sleep_for(milliseconds(1));
    timer.stop();  // must return although the tick in progress waits for unitLock
  }
  // The blocked tick finishes once the scope releases unitLock, giving exactly one recorded tick.
  ASSERT_TRUE(log.waitForTicks(1));
  std::this_thread::sleep_for(10 * interval);
  EXPECT_EQ(log.count(), 1u);
}

TEST_F(SilenceTimerTest, StartAfterStopTicksAgain) {
  const milliseconds interval(10);
  THIMMTimer timer(interval);
  timer.onTimer.link([this](const TData&) { log.record(); });
  timer.start();
  ASSERT_TRUE(log.waitForTicks(1));
  timer.stop();
  // Ticks may arrive before stop returns, so the baseline is read here and two ticks beyond it are
  // required.
  const auto stoppedAt = log.count();
  timer.start();
  EXPECT_TRUE(log.waitForTicks(stoppedAt + 2));
}

// A handler that takes 50 ms, started and waited for until a tick is inside it.
struct SlowTick {
  std::atomic<bool> entered{false};
  std::atomic<bool> finished{false};

  // Returns only once a tick is inside the 50 ms handler, so the caller acts on a timer mid-tick.
  void startInside(THIMMTimer& timer, TickLog& log) {
    timer.onTimer.link([this, &log](const TData&) {
      entered = true;
      std::this_thread::sleep_for(milliseconds(50));
      finished = true;
      log.record();
    });
    timer.start();
    while (!entered) std::this_thread::sleep_for(milliseconds(1));
  }
};

TEST_F(SilenceTimerTest, DestructorWaitsForTheTickInProgress) {
  SlowTick tick;
  {
    // The 5 ms interval makes a tick arrive quickly; leaving the scope must block until the
    // handler has finished.
    THIMMTimer timer(milliseconds(5));
    tick.startInside(timer, log);
  }
  EXPECT_TRUE(tick.finished);
}

TEST_F(SilenceTimerTest, EndWaitsForTheTickInProgressAndNoStartRevivesIt) {
  SlowTick tick;
  THIMMTimer timer(milliseconds(5));
  tick.startInside(timer, log);
  timer.end();
  EXPECT_TRUE(tick.finished);
  const std::size_t ticks = log.count();
  // After end, start must neither set the timer running nor bring any tick within the next 30 ms.
  timer.start();
  EXPECT_FALSE(timer.isRunning());
  std::this_thread::sleep_for(milliseconds(30));
  EXPECT_EQ(log.count(), ticks);
  timer.end();  // again: nothing left to wait for
}

TEST_F(SilenceTimerTest, NeverStartedTimerIsDestroyedAtOnce) {
  // Stop on a timer that was never started must return at once and leave it not running.
  THIMMTimer timer(milliseconds(1000));
  timer.stop();
  EXPECT_FALSE(timer.isRunning());
}

}  // namespace
