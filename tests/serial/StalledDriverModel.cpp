/*
 * Stands in for close() and ioctl() for the one character device that stall() names, matched by
 * device number. On that device, a TIOCOUTQ query reports kBytesInFlight unsent bytes. A close of
 * that device waits until resume() or kClosingWait before the real close runs. Each close is
 * counted while it waits and again once it has ended. One mutex and condition variable guard this
 * shared state, so tests can wait on the counts from any thread.
 */
#include "StalledDriverModel.h"

#include <dlfcn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdarg>
#include <functional>
#include <mutex>
#include <optional>

namespace stalled_driver {
namespace {

// The tty layer's default closing wait (tty_port_init: 30 * HZ).
constexpr std::chrono::seconds kClosingWait{30};
// What the driver reports as unsent: one full-speed bulk packet in flight.
constexpr int kBytesInFlight = 64;

std::mutex mutex;
std::condition_variable changed;
std::optional<dev_t> stalledDevice;
std::size_t waiting = 0;
std::size_t ended = 0;

bool isStalled(int fd) {
  struct stat file {};
  // Anything that is not a character device, or whose fstat fails, is never stalled.
  if (::fstat(fd, &file) != 0 || !S_ISCHR(file.st_mode)) return false;
  std::lock_guard lock(mutex);
  return stalledDevice == file.st_rdev;
}

bool waitUntil(std::chrono::milliseconds limit, const std::function<bool()>& done) {
  std::unique_lock lock(mutex);
  return changed.wait_for(lock, limit, done);
}

}  // namespace

void stall(const std::string& devicePath) {
  struct stat file {};
  // If stat fails, the previous stall setting stays as it was.
  if (::stat(devicePath.c_str(), &file) != 0) return;
  std::lock_guard lock(mutex);
  stalledDevice = file.st_rdev;
}

void resume() {
  {
    std::lock_guard lock(mutex);
    stalledDevice.reset();
  }
  changed.notify_all();
}

std::size_t closesWaiting() {
  std::lock_guard lock(mutex);
  return waiting;
}

std::size_t closesEnded() {
  std::lock_guard lock(mutex);
  return ended;
}

bool waitUntilClosesWaiting(std::size_t count, std::chrono::milliseconds limit) {
  return waitUntil(limit, [count] { return waiting >= count; });
}

bool waitUntilClosesEnded(std::size_t count, std::chrono::milliseconds limit) {
  return waitUntil(limit, [count] { return ended >= count; });
}

}  // namespace stalled_driver

using namespace stalled_driver;

extern "C" int close(int fd) {
  static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "close"));
  if (!isStalled(fd)) return real(fd);
  {
    std::unique_lock lock(mutex);
    ++waiting;
    // Notifying here lets waitUntilClosesWaiting see this close before it blocks.
    changed.notify_all();
    // The wait ends on resume() or after 30 s, and the real close runs in either case.
    changed.wait_for(lock, kClosingWait, [] { return !stalledDevice.has_value(); });
    --waiting;
  }
  const int result = real(fd);
  {
    std::lock_guard lock(mutex);
    ++ended;
  }
  changed.notify_all();
  return result;
}

extern "C" int ioctl(int fd, unsigned long request, ...) {
  static const auto real = reinterpret_cast<int (*)(int, unsigned long, ...)>(dlsym(RTLD_NEXT, "ioctl"));
  va_list arguments;
  va_start(arguments, request);
  // Only one pointer argument is read, whatever the request, and it is passed on unchanged.
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (request == TIOCOUTQ && argument != nullptr && isStalled(fd)) {
    *static_cast<int*>(argument) = kBytesInFlight;
    return 0;
  }
  return real(fd, request, argument);
}
