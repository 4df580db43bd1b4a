#pragma once
// The window's update queue together with what wakes the UI thread to drain it: a message posted
// through the toolkit only wakes the UI thread, the updates themselves travel in the queue under
// its own mutex. Drains that a wake starts are paced (DrainPacer), so a value changed once per byte
// sent costs the UI thread one update per drain, not one per change. One implementation per
// toolkit.
//
// Threads: created and destroyed on the UI thread; queue().run() from any thread.

#include <memory>

#include "app/UiUpdateQueue.h"

class UiThreadBridge {
 public:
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
