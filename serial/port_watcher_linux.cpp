// The tty subsystem's comings and goings: libudev's monitor, or inotify on a prepared tree's folder;
// either beside an eventfd that ends the watch, in one poll.

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>

#include "PortCatalog.h"
#include "PortWatcher.h"

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() noexcept {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  void reset(int fd) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace

struct PortWatcher::Impl {
  std::function<void()> changed;
  Descriptor stop{::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};
  udev* context = nullptr;
  udev_monitor* monitor = nullptr;
  Descriptor folder;  // inotify, for a prepared tree
  int source = -1;    // what the thread polls beside `stop`
  std::thread thread;

  ~Impl() {
    if (monitor) udev_monitor_unref(monitor);
    if (context) udev_unref(context);
  }

  bool watchSystem() {
    context = udev_new();
    if (!context) return false;
    monitor = udev_monitor_new_from_netlink(context, "udev");
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0)
      return false;
    source = udev_monitor_get_fd(monitor);
    return source >= 0;
  }

  bool watchFolder(const std::string& root) {
    folder.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!folder.valid() ||
        ::inotify_add_watch(folder.get(), root.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) < 0)
      return false;
    source = folder.get();
    return true;
  }

  // Takes what the source holds; true when a terminal was added or removed.
  bool drain() {
    if (monitor) {
      bool any = false;
      while (udev_device* device = udev_monitor_receive_device(monitor)) {
        const char* action = udev_device_get_action(device);
        const std::string what = action ? action : "";
        any = any || what == "add" || what == "remove";
        udev_device_unref(device);
      }
      return any;
    }
    alignas(inotify_event) char events[4096];
    bool any = false;
    while (::read(folder.get(), events, sizeof events) > 0) any = true;
    return any;
  }

  void run() {
    pollfd watched[2] = {{stop.get(), POLLIN, 0}, {source, POLLIN, 0}};
    while (true) {
      if (::poll(watched, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (watched[0].revents != 0) return;
      if (watched[1].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
      if (drain()) changed();
    }
  }
};

PortWatcher::PortWatcher(const std::string& listingRoot, std::function<void()> changed)
    : impl_(std::make_unique<Impl>()) {
  impl_->changed = std::move(changed);
  if (!impl_->stop.valid()) return;
  const bool set = listingRoot == PortCatalog::defaultListingRoot() ? impl_->watchSystem()
                                                                    : impl_->watchFolder(listingRoot);
  if (!set) return;
  try {
    impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
  } catch (const std::system_error&) {
  }
}

PortWatcher::~PortWatcher() noexcept {
  if (!impl_->thread.joinable()) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(impl_->stop.get(), &one, sizeof one);
  impl_->thread.join();
}

bool PortWatcher::watching() const { return impl_->thread.joinable(); }
