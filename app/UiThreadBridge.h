#pragma once
// The window's update queue together with what wakes the UI thread to drain it: a message posted
// through the toolkit only wakes the UI thread, the updates themselves travel in the queue under
// its own mutex. Drains that a wake starts are paced (at most one per 10 ms), so a value changed
// once per byte sent costs the UI thread one update per drain, not one per change. One
// implementation per toolkit.
//
// Threads: created and destroyed on the UI thread; queue().run() from any thread.

#include <chrono>
#include <memory>

#include "app/UiUpdateQueue.h"

class UiThreadBridge {
 public:
  // The least time between two drains that a wake starts. The checksum text changes once per byte
  // sent; drained as fast as the UI thread can, every change would be applied and repainted,
  // taking a core from the receive thread and making it post a wake per change. Paced, the window
  // still shows the latest value well within a screen refresh.
  static constexpr std::chrono::milliseconds kDrainInterval{10};

  UiThreadBridge();  // on the UI thread
  ~UiThreadBridge() noexcept;
  UiThreadBridge(const UiThreadBridge&) = delete;
  UiThreadBridge& operator=(const UiThreadBridge&) = delete;

  UiUpdateQueue& queue() { return *queue_; }

 private:
  struct Waker;  // the toolkit's receiver of wake messages
  std::unique_ptr<Waker> waker_;
  std::unique_ptr<UiUpdateQueue> queue_;
};
