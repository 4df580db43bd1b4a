#pragma once
// What the command line's main thread waits for, told by other threads: a device's runner that
// has ended, an interruption (a signal, Ctrl+C, a closed console), ports that may have changed.
// Taking collects everything told since the last take, so nothing told is lost between waits.
// Threads: tell...() on any thread (never blocks for long); take() on the main thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

class Wakeups {
 public:
  struct Taken {
    std::size_t runnersEnded = 0;
    bool interrupted = false;
    bool portsChanged = false;
  };

  void tellRunnerEnded() { tell([this] { ++told_.runnersEnded; }); }
  void tellInterrupted() { tell([this] { told_.interrupted = true; }); }
  void tellPortsChanged() { tell([this] { told_.portsChanged = true; }); }

  // Waits until something is told (or `within` has passed), and takes it all.
  Taken take(std::chrono::milliseconds within = std::chrono::milliseconds::max()) {
    std::unique_lock lock(mutex_);
    const auto anything = [this] { return told_.runnersEnded > 0 || told_.interrupted || told_.portsChanged; };
    if (within == std::chrono::milliseconds::max())
      changed_.wait(lock, anything);
    else
      changed_.wait_for(lock, within, anything);
    const Taken taken = told_;
    told_ = {};
    return taken;
  }

 private:
  template <typename Change>
  void tell(Change change) {
    {
      std::lock_guard lock(mutex_);
      change();
    }
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  Taken told_;
};
