#include "THISleep.h"

void THISleep::doSleep(const TData& value) {
  {
    std::unique_lock lock(mutex_);
    const auto until = std::chrono::steady_clock::now() + delay_;
    ++holds_;
    // wait_until may return early on some clocks; "more than the delay" is checked, not assumed.
    while (!stopRequested_ && std::chrono::steady_clock::now() <= until)
      stopped_.wait_until(lock, until + std::chrono::microseconds(1));
    --holds_;
    if (stopRequested_) return;
  }
  onSleep.fire(value);
}

void THISleep::doStop(const TData&) {
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
  }
  stopped_.notify_all();
}

bool THISleep::holding() const {
  std::lock_guard lock(mutex_);
  return holds_ > 0;
}
