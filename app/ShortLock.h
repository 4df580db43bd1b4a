#pragma once
// A lock for short critical sections, such as copying a small value in or out: taking it when it is
// free is one atomic exchange, where a mutex costs a library call each way. A thread that finds it
// taken yields until it is free, so a section must stay short and must never wait for a thread that
// may be waiting for this lock.
//
// Threads: any; lock() and unlock() by the same thread, as with a mutex (std::lock_guard fits).

#include <atomic>
#include <thread>

class ShortLock {
 public:
  void lock() noexcept {
    while (taken_.exchange(true, std::memory_order_acquire)) waitUntilFree();
  }
  void unlock() noexcept { taken_.store(false, std::memory_order_release); }

 private:
  void waitUntilFree() const noexcept {
    while (taken_.load(std::memory_order_relaxed)) std::this_thread::yield();
  }

  std::atomic<bool> taken_{false};
};
