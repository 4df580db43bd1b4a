#pragma once
// Hold: keeps the calling thread until more than the delay has passed on a steady clock, then
// raises onSleep with the incoming value on the same thread. doStop ends a hold under way at once,
// and any hold that starts after it, without raising onSleep: the program is closing, and the
// thread that holds must not keep the close waiting.
//
// Threads: doSleep on the holding thread (the receive thread); doStop and holding() on any thread.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Points.h"

class THISleep {
 public:
  explicit THISleep(std::chrono::microseconds delay) : delay_(delay) {}

  void doSleep(const TData& value);
  void doStop(const TData& value);

  // True while a hold is under way.
  bool holding() const;

  Event onSleep;

 private:
  std::chrono::microseconds delay_;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopRequested_ = false;
  int holds_ = 0;
};
