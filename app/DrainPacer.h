#pragma once
// When the UI thread drains the window's update queue after a wake: at once, or, when the last
// drain was less than kDrainInterval ago, at the end of that interval, on the toolkit's one-shot
// timer. While a drain is due the queue is not empty, so no further wake is posted meanwhile.
// The toolkits keep only the posting of a wake and the one-shot timer.
//
// Threads: the UI thread only.

#include <chrono>
#include <functional>

class UiUpdateQueue;

class DrainPacer {
 public:
  using Clock = std::chrono::steady_clock;

  // The least time between two drains that a wake starts. The checksum text changes once per byte
  // sent; drained as fast as the UI thread can, every change would be applied and repainted,
  // taking a core from the receive thread and making it post a wake per change. Paced, the window
  // still shows the latest value well within a screen refresh.
  static constexpr std::chrono::milliseconds kDrainInterval{10};

  // `startOneShot(delay)` arms the toolkit's timer to call timerRanOut() once after `delay`; it
  // returns false when no timer could be armed (the drain then happens at once).
  explicit DrainPacer(std::function<bool(std::chrono::milliseconds)> startOneShot);

  void setQueue(UiUpdateQueue* queue) { queue_ = queue; }

  void woken();        // a wake arrived
  void timerRanOut();  // the one-shot timer armed by woken() ran out

 private:
  void drainNow();

  std::function<bool(std::chrono::milliseconds)> startOneShot_;
  UiUpdateQueue* queue_ = nullptr;
  bool drainDue_ = false;
  Clock::time_point lastDrain_{};
};
