#pragma once
// Tells, without polling, when the machine's ports may have changed (a terminal came or went), so
// that the list can be made again. Linux: libudev's monitor of the tty subsystem for the running
// system; for a prepared tree (tests, the demo), the kernel's notifications of entries made or
// removed in its folder. Windows: nothing here (the window hears the system's device notices).
// A watcher that cannot be set up watches nothing; opening the list still lists again.
//
// Threads: made and destroyed on the user-interface thread; `changed` runs on the watcher's own
// thread, once per burst of changes at most, and must not block.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class PortWatcher {
 public:
  PortWatcher(const std::string& listingRoot, std::function<void()> changed);
  ~PortWatcher() noexcept;  // stops the watcher's thread and waits for it
  PortWatcher(const PortWatcher&) = delete;
  PortWatcher& operator=(const PortWatcher&) = delete;

  bool watching() const;
  // Tells once more when `delay` has passed (any thread); a later request replaces an earlier one.
  void tellAgainAfter(std::chrono::milliseconds delay);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
