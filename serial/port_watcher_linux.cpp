// The tty subsystem's comings and goings: libudev's monitor, or inotify on a prepared tree's folder;
// either beside an eventfd that ends the watch, in one poll.

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <thread>

#include "PortCatalog.h"
#include "PortWatcher.h"
#include "UdevHandles.h"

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
  // Wakes the poll: to stop, or to take a new time for telling again.
  Descriptor wake{::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};
  std::atomic<bool> stopping{false};
  std::atomic<std::int64_t> tellAgainAt{0};  // steady clock, in nanoseconds; 0: not asked
  UdevPtr<udev> context;
  UdevPtr<udev_monitor> monitor;
  Descriptor folder;  // inotify, for a prepared tree
  int source = -1;    // what the thread polls beside `stop`
  std::thread thread;

  bool watchSystem() {
    context.reset(udev_new());
    if (!context) return false;
    monitor.reset(udev_monitor_new_from_netlink(context.get(), "udev"));
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor.get()) < 0)
      return false;
    source = udev_monitor_get_fd(monitor.get());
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
      while (const UdevPtr<udev_device> device{udev_monitor_receive_device(monitor.get())}) {
        const std::string action = udevText(udev_device_get_action(device.get()));
        any = any || action == "add" || action == "remove";
      }
      return any;
    }
    alignas(inotify_event) char events[4096];
    bool any = false;
    while (::read(folder.get(), events, sizeof events) > 0) any = true;
    return any;
  }

  static std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  // Milliseconds until the asked time (rounded up), or -1 (no limit) when nothing is asked.
  int pollLimit() const {
    const std::int64_t at = tellAgainAt.load();
    if (at == 0) return -1;
    const std::int64_t left = at - nowNs();
    return left <= 0 ? 0 : static_cast<int>((left + 999'999) / 1'000'000);
  }

  void run() {
    pollfd watched[2] = {{wake.get(), POLLIN, 0}, {source, POLLIN, 0}};
    while (!stopping.load()) {
      const int ready = ::poll(watched, 2, pollLimit());
      if (ready < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (watched[0].revents != 0) {
        std::uint64_t count;
        [[maybe_unused]] const ssize_t ignored = ::read(wake.get(), &count, sizeof count);
        continue;
      }
      if (watched[1].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
      bool tell = watched[1].revents != 0 && drain();
      const std::int64_t at = tellAgainAt.load();
      if (at != 0 && nowNs() >= at) {
        std::int64_t expected = at;
        if (tellAgainAt.compare_exchange_strong(expected, 0)) tell = true;
      }
      if (tell) changed();
    }
  }

  void poke() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wake.get(), &one, sizeof one);
  }
};

PortWatcher::PortWatcher(const std::string& listingRoot, std::function<void()> changed)
    : impl_(std::make_unique<Impl>()) {
  impl_->changed = std::move(changed);
  if (!impl_->wake.valid()) return;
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
  impl_->stopping.store(true);
  impl_->poke();
  impl_->thread.join();
}

void PortWatcher::tellAgainAfter(std::chrono::milliseconds delay) {
  if (!impl_->thread.joinable()) return;
  impl_->tellAgainAt.store(Impl::nowNs() + std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count());
  impl_->poke();
}

bool PortWatcher::watching() const { return impl_->thread.joinable(); }
