// The tty subsystem's comings and goings: libudev's monitor, or inotify on a prepared tree's folder;
// either beside an eventfd that ends the watch, in one poll.

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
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

// How soon a watch that could not be set up again is tried once more.
constexpr std::chrono::seconds kReopenRetry{1};

struct PortWatcher::Impl {
  std::function<void()> changed;
  std::string listingRoot;
  // Wakes the poll: to stop, or to take a new time for telling again.
  Descriptor wake{::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};
  std::atomic<bool> stopping{false};
  std::atomic<std::int64_t> tellAgainAt{0};  // steady clock, in nanoseconds; 0: not asked
  UdevPtr<udev> context;
  UdevPtr<udev_monitor> monitor;
  Descriptor folder;  // inotify, for a prepared tree
  int source = -1;    // what the thread polls beside `stop`; -1 while the watch is lost
  std::int64_t reopenAt = 0;      // steady clock, in nanoseconds, while the watch is lost
  std::int64_t watchedAgainAt = 0;  // when the watch was last set up again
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

  bool watchFolder() {
    folder.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!folder.valid() ||
        ::inotify_add_watch(folder.get(), listingRoot.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) < 0)
      return false;
    source = folder.get();
    return true;
  }

  bool watch() {
    const bool set = listingRoot == PortCatalog::defaultListingRoot() ? watchSystem() : watchFolder();
    if (!set) letGo();
    return set;
  }

  void letGo() {
    monitor.reset();
    context.reset();
    folder.reset(-1);
    source = -1;
  }

  struct Drained {
    bool any = false;   // a terminal came or went
    bool lost = false;  // events were lost, or the watch itself is gone
  };

  // Takes what the source holds.
  Drained drain() {
    Drained drained;
    if (monitor) {
      while (const UdevPtr<udev_device> device{udev_monitor_receive_device(monitor.get())}) {
        const std::string action = udevText(udev_device_get_action(device.get()));
        drained.any = drained.any || action == "add" || action == "remove";
      }
      return drained;
    }
    alignas(inotify_event) char events[4096];
    for (ssize_t got; (got = ::read(folder.get(), events, sizeof events)) > 0;) {
      drained.any = true;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
        inotify_event event;
        std::memcpy(&event, events + at, sizeof event);
        // The queue overflowed (events dropped), or the folder went away and its watch with it.
        if (event.mask & (IN_Q_OVERFLOW | IN_IGNORED)) drained.lost = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
      }
    }
    return drained;
  }

  static std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  static int millisecondsUntil(std::int64_t at) {
    const std::int64_t left = at - nowNs();
    return left <= 0 ? 0 : static_cast<int>((left + 999'999) / 1'000'000);
  }

  // Milliseconds until the asked time or the next try to watch again (rounded up), or -1 (no
  // limit) when neither is due.
  int pollLimit() const {
    const std::int64_t at = tellAgainAt.load();
    int limit = at == 0 ? -1 : millisecondsUntil(at);
    if (source < 0) limit = limit < 0 ? millisecondsUntil(reopenAt) : std::min(limit, millisecondsUntil(reopenAt));
    return limit;
  }

  // The watch is lost (a netlink overflow makes the monitor's socket fail; a prepared tree's
  // folder may be replaced): it is set up again, at once or, failing that, every kReopenRetry, and
  // never more often than that (a source that keeps failing is not reopened in a busy loop).
  // Events may have been missed meanwhile, so a change is told now and again once the watch is back.
  void watchAgain() {
    letGo();
    const std::int64_t now = nowNs();
    const std::int64_t retry = std::chrono::nanoseconds(kReopenRetry).count();
    if (watchedAgainAt != 0 && now - watchedAgainAt < retry) {
      reopenAt = watchedAgainAt + retry;
      return;
    }
    if (watch())
      watchedAgainAt = now;
    else
      reopenAt = now + retry;
  }

  void run() {
    while (!stopping.load()) {
      pollfd watched[2] = {{wake.get(), POLLIN, 0}, {source, POLLIN, 0}};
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
      bool tell = false;
      if (source < 0 && nowNs() >= reopenAt) {
        watchAgain();
        tell = source >= 0;
      } else if (source >= 0 && watched[1].revents != 0) {
        const bool failed = (watched[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        const Drained drained = failed ? Drained{} : drain();
        tell = failed || drained.any;
        if (failed || drained.lost) watchAgain();
      }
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
  impl_->listingRoot = listingRoot;
  if (!impl_->wake.valid()) return;
  if (!impl_->watch()) return;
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
