#pragma once
// libudev's handles owned as unique pointers, for the Linux listings (terminals and USB devices)
// and the watcher of terminals that come and go.

#include <libudev.h>

#include <memory>
#include <string>

struct UdevDeleter {
  void operator()(udev* handle) const noexcept { udev_unref(handle); }
  void operator()(udev_enumerate* handle) const noexcept { udev_enumerate_unref(handle); }
  void operator()(udev_device* handle) const noexcept { udev_device_unref(handle); }
  void operator()(udev_monitor* handle) const noexcept { udev_monitor_unref(handle); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

// An attribute or property as text; libudev gives none as a null pointer.
inline std::string udevText(const char* text) { return text ? std::string(text) : std::string(); }
