// POSIX (Linux) serial backend: termios2 with BOTHER for the exact speed, poll beside an eventfd
// for the receive wait, flock + TIOCEXCL + UUCP lock files for exclusive use.
//
// Only the kernel's own terminal headers are used here: <asm/termbits.h> (struct termios2)
// clashes with glibc's <termios.h>, so that header must not be included in this file.

#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include "SerialBackend.h"
#include "TermiosSpeed.h"
#include "UucpLockFile.h"

namespace {

// The one place where the system's error codes become ours.
PortError errorFromOs(int code) {
  switch (code) {
    case 0: return PortError::None;
    case ENOENT:
    case ENOTDIR: return PortError::NotFound;
    case EBUSY:
    case EWOULDBLOCK: return PortError::Busy;
    case EACCES:
    case EPERM:
    case EROFS: return PortError::AccessDenied;
    case ENOTTY: return PortError::NotATerminal;
    case EINVAL: return PortError::SettingsRefused;
    case EIO:
    case ENXIO:
    case ENODEV:
    case EBADF: return PortError::LineGone;
    case ETIMEDOUT: return PortError::TimedOut;
    default: return PortError::Failed;
  }
}

PortError lastError() { return errorFromOs(errno); }

// The failure of the last system call, with the system's own message for it.
PortOutcome lastFailure() {
  const int code = errno;
  return {errorFromOs(code), std::system_category().message(code)};
}

PortOutcome refused(std::string what) { return {PortError::SettingsRefused, std::move(what)}; }

// A descriptor that closes itself; -1 means none. close is never retried: on Linux the
// descriptor is gone even when close reports EINTR.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() noexcept { reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Wakes a blocked poll: an eventfd (a pipe where there is none). Repeated wake-ups collapse into
// one; the waiter drains it.
class WakeUp {
 public:
  WakeUp() {
    read_.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (read_.valid()) return;
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
      read_.reset(ends[0]);
      write_.reset(ends[1]);
    }
  }
  bool valid() const { return read_.valid(); }
  int pollFd() const { return read_.get(); }
  void signal() noexcept {
    const int fd = write_.valid() ? write_.get() : read_.get();
    if (fd < 0) return;
    const std::uint64_t one = 1;
    // A full pipe or a saturated counter already means "woken".
    while (::write(fd, &one, write_.valid() ? 1 : sizeof one) < 0 && errno == EINTR) {
    }
  }
  void drain() noexcept {
    std::uint64_t sink[8];
    while (true) {
      const ssize_t got = ::read(read_.get(), sink, sizeof sink);
      if (got > 0 && write_.valid()) continue;  // a pipe may hold more
      if (got < 0 && errno == EINTR) continue;
      break;
    }
  }

 private:
  FileDescriptor read_;
  FileDescriptor write_;  // only for the pipe fallback
};

int retryPoll(pollfd* fds, nfds_t count, int timeoutMs) {
  int ready;
  do ready = ::poll(fds, count, timeoutMs); while (ready < 0 && errno == EINTR);
  return ready;
}

constexpr int kOpenFlags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

// Closes that may wait for the driver, each on a thread of its own. A terminal closes only once its
// driver has sent what it still holds, or the tty's closing wait has passed (30 s unless set
// otherwise): a USB device that stopped reading holds its transfers, and with them the close, that
// long. The devices whose close is under way are kept here: the kernel would hold a new open of one
// until that close ends, so such an open is refused at once instead.
// Threads: any; the closing threads only close and strike their device off.
class LingeringCloses {
 public:
  // Never destroyed: a close may still be under way when the program ends.
  static LingeringCloses& instance() {
    static auto* closes = new LingeringCloses;
    return *closes;
  }

  bool underWay(dev_t device) {
    std::lock_guard lock(mutex_);
    return devices_.count(device) > 0;
  }

  // Closes `fd` on a thread of its own; false (fd untouched) when no thread can be started.
  bool handOver(FileDescriptor& fd, dev_t device) noexcept {
    std::lock_guard lock(mutex_);
    const auto entry = devices_.insert(device);
    try {
      std::thread([this, owned = fd.get(), device] {
        FileDescriptor closing(owned);
        closing.reset();
        std::lock_guard lock(mutex_);
        devices_.erase(devices_.find(device));
      }).detach();
    } catch (const std::system_error&) {
      devices_.erase(entry);
      return false;
    }
    fd.release();
    return true;
  }

 private:
  std::mutex mutex_;
  std::multiset<dev_t> devices_;
};

// The device number behind a path or descriptor; nothing for what is no device.
std::optional<dev_t> deviceAt(const std::string& devicePath) {
  struct stat file {};
  if (::stat(devicePath.c_str(), &file) != 0 || !S_ISCHR(file.st_mode)) return std::nullopt;
  return file.st_rdev;
}
std::optional<dev_t> deviceOf(int fd) {
  struct stat file {};
  if (::fstat(fd, &file) != 0 || !S_ISCHR(file.st_mode)) return std::nullopt;
  return file.st_rdev;
}

// Opens the device and takes the advisory lock; checks that it is a terminal and that no live lock
// file names it. The same checks serve the trial open and the real one.
FileDescriptor openChecked(const std::string& devicePath, const std::vector<std::string>& lockDirectories,
                           PortOutcome& outcome) {
  if (const auto device = deviceAt(devicePath); device && LingeringCloses::instance().underWay(*device)) {
    outcome = {PortError::Busy, "its last close is still under way: the device has not taken what was sent to it"};
    return {};
  }
  FileDescriptor fd(::open(devicePath.c_str(), kOpenFlags));
  if (!fd.valid()) {
    outcome = lastFailure();
    return {};
  }
  termios2 present{};
  if (::ioctl(fd.get(), TCGETS2, &present) != 0) {
    outcome = {PortError::NotATerminal, "not a terminal: " + lastFailure().detail};
    return {};
  }
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    outcome = errno == EWOULDBLOCK ? PortOutcome{PortError::Busy, "locked by another program"} : lastFailure();
    return {};
  }
  if (heldByLiveLockFile(lockDirectories, devicePath)) {
    outcome = {PortError::Busy, "another program's lock file names it"};
    return {};
  }
  outcome = {};
  return fd;
}

// Serial-core drivers only: other devices refuse TIOCGSERIAL/TIOCSSERIAL, which is fine.
void requestLowLatency(int fd) {
  serial_struct serial{};
  if (::ioctl(fd, TIOCGSERIAL, &serial) != 0) return;
  if (serial.flags & ASYNC_LOW_LATENCY) return;
  serial.flags |= ASYNC_LOW_LATENCY;
  ::ioctl(fd, TIOCSSERIAL, &serial);
}

// Sets or clears DTR and RTS; a device without modem lines (a pseudo terminal) refuses that,
// which is not an error.
PortOutcome setModemLines(int fd, bool dtr, bool rts) {
  int raise = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
  int lower = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
  for (auto [request, bits] : {std::pair{TIOCMBIC, lower}, std::pair{TIOCMBIS, raise}}) {
    if (bits == 0) continue;
    if (::ioctl(fd, request, &bits) != 0 && errno != ENOTTY && errno != EINVAL) return lastFailure();
  }
  return {};
}

tcflag_t characterSizeFlag(std::uint8_t dataBits) {
  switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

// The line parameters as termios flags over the present ones.
void layOver(termios2& t, const SerialLineSettings& s) {
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT) | CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT) | characterSizeFlag(s.dataBits) | CREAD | CLOCAL | HUPCL;
  t.c_ispeed = s.baudRate;
  t.c_ospeed = s.baudRate;
  if (s.stopBits != StopBits::One) t.c_cflag |= CSTOPB;
  switch (s.parity) {
    case Parity::None: break;
    case Parity::Odd: t.c_cflag |= PARENB | PARODD; break;
    case Parity::Even: t.c_cflag |= PARENB; break;
    case Parity::Mark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case Parity::Space: t.c_cflag |= PARENB | CMSPAR; break;
  }
  if (s.ctsOutputFlow) t.c_cflag |= CRTSCTS;

  t.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC |
                 IXON | IXANY | IXOFF | IMAXBEL | IUTF8);
  if (s.parityCheck) t.c_iflag |= INPCK;
  if (s.xonXoffOutput) t.c_iflag |= IXON;
  if (s.xonXoffInput) t.c_iflag |= IXOFF;
  t.c_cc[VSTART] = s.xonChar;
  t.c_cc[VSTOP] = s.xoffChar;

  if (s.rawBytes) {
    t.c_oflag &= ~(OPOST | OLCUC | ONLCR | OCRNL | ONOCR | ONLRET | OFILL | OFDEL);
    t.c_lflag &= ~(ISIG | ICANON | XCASE | ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT | ECHOKE |
                   FLUSHO | PENDIN | IEXTEN | TOSTOP);
  }
}

ReadBackSpeed speedOf(const termios2& t) { return {t.c_cflag, t.c_ispeed, t.c_ospeed}; }

// What must have stuck after the line parameters were applied, the speed within the tolerance of a
// UART (drivers report the rate they really programmed).
bool lineParametersHeld(const termios2& t, const SerialLineSettings& s) {
  const bool parityOn = (t.c_cflag & PARENB) != 0;
  return speedHeld(speedOf(t), s.baudRate) && (t.c_cflag & CSIZE) == characterSizeFlag(s.dataBits) &&
         ((t.c_cflag & CSTOPB) != 0) == (s.stopBits != StopBits::One) &&
         parityOn == (s.parity != Parity::None) && ((t.c_cflag & CRTSCTS) != 0) == s.ctsOutputFlow &&
         ((t.c_iflag & IXON) != 0) == s.xonXoffOutput && ((t.c_iflag & IXOFF) != 0) == s.xonXoffInput &&
         (!s.rawBytes || ((t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 && (t.c_oflag & OPOST) == 0));
}

// What the driver kept, for the standard-error line of a refused open.
std::string describeHeld(const termios2& t, const SerialLineSettings& s) {
  const ReadBackSpeed speed = speedOf(t);
  if (!speedHeld(speed, s.baudRate))
    return "the driver kept " + std::to_string(outputRateOf(speed)) + " bit/s out, " +
           std::to_string(inputRateOf(speed)) + " bit/s in, for " + std::to_string(s.baudRate);
  return "the driver did not keep the framing or byte handling";
}

PortOutcome applyAndReadBack(int fd, const termios2& wanted, termios2& held) {
  // EINVAL (a setting the driver does not take) is SettingsRefused; other errors keep their kind.
  if (::ioctl(fd, TCSETS2, &wanted) != 0) return lastFailure();
  if (::ioctl(fd, TCGETS2, &held) != 0) return lastFailure();
  return {};
}

// The same settings at the standard rate nearest to the one asked for.
termios2 atNearestStandardRate(termios2 t, std::uint32_t rate) {
  const StandardRate standard = nearestStandardRate(rate);
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= standard.code;  // the input rate follows the output rate
  t.c_ispeed = standard.rate;
  t.c_ospeed = standard.rate;
  return t;
}

}  // namespace

struct SerialBackend::Impl {
  std::string devicePath;
  FileDescriptor port;
  std::optional<dev_t> device;
  WakeUp wake;
  OwnLockFile lockFile;
  std::mutex writeMutex;  // one writer at a time, so each call's bytes stay together
  bool lineStopped = false;  // under writeMutex: the last wait for room ran out its limit
  // Signalled once, never drained: every write's wait for room ends at once from then on.
  WakeUp writesAbandonedWake;
  std::atomic<bool> writesAbandoned{false};
};

SerialBackend::SerialBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SerialBackend::~SerialBackend() noexcept { close(); }

std::unique_ptr<SerialBackend> SerialBackend::open(const std::string& devicePath,
                                                   const std::vector<std::string>& lockDirectories,
                                                   PortOutcome& outcome) {
  auto impl = std::make_unique<Impl>();
  impl->devicePath = devicePath;
  impl->port = openChecked(devicePath, lockDirectories, outcome);
  if (!impl->port.valid()) return nullptr;
  if (!impl->wake.valid() || !impl->writesAbandonedWake.valid()) {
    outcome = lastFailure();
    return nullptr;
  }
  if (impl->lockFile.acquire(lockDirectories, devicePath) != PortError::None) {
    outcome = {PortError::Busy, "another program's lock file names it"};
    return nullptr;
  }
  impl->device = deviceOf(impl->port.get());
  // Keeps other non-root openers out while we hold the port (root is not kept out: the advisory
  // lock covers that case for programs that honour it).
  ::ioctl(impl->port.get(), TIOCEXCL);
  return std::unique_ptr<SerialBackend>(new SerialBackend(std::move(impl)));
}

PortOutcome SerialBackend::tryOpen(const std::string& devicePath, const std::vector<std::string>& lockDirectories) {
  PortOutcome outcome;
  FileDescriptor fd = openChecked(devicePath, lockDirectories, outcome);
  return outcome;
}

bool SerialBackend::reportsUnknownUart(const std::string& devicePath) {
  FileDescriptor fd(::open(devicePath.c_str(), kOpenFlags));
  if (!fd.valid()) return false;
  serial_struct serial{};
  return ::ioctl(fd.get(), TIOCGSERIAL, &serial) == 0 && serial.type == PORT_UNKNOWN;
}

void SerialBackend::raiseCurrentThreadPriority() noexcept {
  // The receive thread's short waits (the gather gap) end when they should, not up to 50 us late.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  const id_t thread = static_cast<id_t>(::gettid());
  errno = 0;
  const int present = ::getpriority(PRIO_PROCESS, thread);
  if (present == -1 && errno != 0) return;
  ::setpriority(PRIO_PROCESS, thread, std::max(present - 2, -20));
}

bool SerialBackend::isOpen() const noexcept { return impl_ && impl_->port.valid(); }

PortOutcome SerialBackend::discardQueues() {
  if (::ioctl(impl_->port.get(), TCFLSH, TCIOFLUSH) != 0) return lastFailure();
  return {};
}

void SerialBackend::requestQueueSizes(std::size_t, std::size_t) noexcept {
  // The tty layer's buffers are fixed; there is nothing to ask for.
}

PortOutcome SerialBackend::applyLineParameters(const SerialLineSettings& settings) {
  const int fd = impl_->port.get();
  termios2 present{};
  if (::ioctl(fd, TCGETS2, &present) != 0) return lastFailure();
  termios2 wanted = present;
  layOver(wanted, settings);
  termios2 held{};
  PortOutcome outcome = applyAndReadBack(fd, wanted, held);
  if (outcome.error == PortError::SettingsRefused) {
    // A driver without custom rates refuses the set itself: one try at the nearest standard rate,
    // judged by the same tolerance.
    const std::string why = outcome.detail;
    const termios2 standard = atNearestStandardRate(wanted, settings.baudRate);
    outcome = applyAndReadBack(fd, standard, held);
    const std::string tried = "the driver refused " + std::to_string(settings.baudRate) + " bit/s (" + why +
                              "); " + std::to_string(standard.c_ospeed) + " bit/s";
    if (outcome.failed()) return refused(tried + " refused too (" + outcome.detail + ")");
    outcome.detail = tried + " taken instead";
  }
  if (outcome.failed()) return outcome;
  if (!lineParametersHeld(held, settings)) return refused(describeHeld(held, settings));
  // After the speed: leaving B0 raises both lines on some drivers.
  if (PortOutcome lines = setModemLines(fd, settings.dtrAsserted, settings.rtsAsserted); lines.failed())
    return {lines.error, "cannot set DTR and RTS: " + lines.detail};
  requestLowLatency(fd);
  return outcome;
}

PortOutcome SerialBackend::applyTimeLimits(const SerialLineSettings& settings) {
  // Reads return at once with what is queued (the descriptor is non-blocking too); the write
  // limit is a deadline of each write call.
  if (!settings.readReturnsAtOnce()) return refused("only reads that return at once are supported");
  const int fd = impl_->port.get();
  termios2 wanted{};
  if (::ioctl(fd, TCGETS2, &wanted) != 0) return lastFailure();
  wanted.c_cc[VMIN] = 0;
  wanted.c_cc[VTIME] = 0;
  termios2 held{};
  if (PortOutcome outcome = applyAndReadBack(fd, wanted, held); outcome.failed()) return outcome;
  if (held.c_cc[VMIN] != 0 || held.c_cc[VTIME] != 0) return refused("the driver did not keep VMIN = VTIME = 0");
  return {};
}

PortOutcome SerialBackend::applyWatchedConditions(const SerialLineSettings& settings) {
  // Received characters are what poll watches (POLLIN); no other condition can be asked for.
  if (!settings.watchReceivedCharacters) return refused("only received characters can be watched");
  return {};
}

// One write per call whatever the hold: the tty driver keeps the bytes and gathers them itself.
WriteResult SerialBackend::write(std::string_view bytes, std::chrono::milliseconds timeLimit, WriteHold) {
  std::lock_guard lock(impl_->writeMutex);
  const int fd = impl_->port.get();
  WriteResult result;
  if (impl_->writesAbandoned.load()) {
    result.error = PortError::Failed;
    return result;
  }
  std::optional<SteadyTime> deadline;  // set at the first wait for room
  while (result.written < bytes.size()) {
    const ssize_t sent = ::write(fd, bytes.data() + result.written, bytes.size() - result.written);
    if (sent > 0) {
      result.written += static_cast<std::size_t>(sent);
      impl_->lineStopped = false;
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN) {
      result.error = lastError();
      return result;
    }
    // The output buffer is full. A line already known to be stopped is not waited for again: the
    // rest of a page would otherwise cost the whole limit byte by byte.
    if (impl_->lineStopped) return result;
    // Wait for room until the time limit, counted from the first wait.
    const auto now = std::chrono::steady_clock::now();
    if (!deadline) deadline = now + timeLimit;
    if (now >= *deadline) {
      impl_->lineStopped = true;
      return result;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
    pollfd watched[2] = {{fd, POLLOUT, 0}, {impl_->writesAbandonedWake.pollFd(), POLLIN, 0}};
    const int ready = retryPoll(watched, 2, static_cast<int>(std::min<long long>(left, 60'000)));
    if (ready < 0) {
      result.error = lastError();
      return result;
    }
    if (watched[1].revents != 0) {
      result.error = PortError::Failed;
      return result;
    }
    if (watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      result.error = PortError::LineGone;
      return result;
    }
  }
  return result;
}

void SerialBackend::abandonWrites() noexcept {
  impl_->writesAbandoned.store(true);
  impl_->writesAbandonedWake.signal();
}

WaitResult SerialBackend::waitForInput(std::chrono::microseconds limit) {
  pollfd watched[2] = {{impl_->port.get(), POLLIN, 0}, {impl_->wake.pollFd(), POLLIN, 0}};
  int ready;
  if (limit == kNoLimit) {
    ready = retryPoll(watched, 2, -1);
  } else {
    // ppoll, not poll: the gather gap is a few milliseconds and wants microseconds. A signal that
    // cuts the wait short does not end it: the rest of the limit is waited for (a gap ended early
    // would hand a reply on cut in two).
    const SteadyTime deadline = std::chrono::steady_clock::now() + limit;
    do {
      const auto left = std::max(std::chrono::nanoseconds::zero(), deadline - std::chrono::steady_clock::now());
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
      const timespec timeout{static_cast<time_t>(seconds.count()), static_cast<long>((left - seconds).count())};
      ready = ::ppoll(watched, 2, &timeout, nullptr);
    } while (ready < 0 && errno == EINTR);
  }
  if (ready < 0) return WaitResult::LineGone;
  if (ready == 0) return WaitResult::Quiet;
  if (watched[1].revents != 0) {
    impl_->wake.drain();
    return WaitResult::Stopped;
  }
  // A hang-up may come together with bytes still queued; the caller reads them before it ends.
  if (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return WaitResult::LineGone;
  return WaitResult::InputReady;
}

void SerialBackend::interruptWait() noexcept { impl_->wake.signal(); }

std::optional<std::size_t> SerialBackend::queuedCount() {
  int count = 0;
  if (::ioctl(impl_->port.get(), FIONREAD, &count) != 0) return std::nullopt;
  return static_cast<std::size_t>(std::max(count, 0));
}

std::optional<std::string> SerialBackend::read(std::size_t maxBytes) {
  std::string bytes(maxBytes, '\0');
  if (maxBytes == 0) return bytes;
  ssize_t got;
  do got = ::read(impl_->port.get(), bytes.data(), maxBytes); while (got < 0 && errno == EINTR);
  if (got < 0) {
    if (errno == EAGAIN) return std::string();
    return std::nullopt;
  }
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

void SerialBackend::close() noexcept {
  if (!impl_ || !impl_->port.valid()) return;
  const int fd = impl_->port.get();
  ::ioctl(fd, TCFLSH, TCIOFLUSH);  // unsent bytes are dropped, nothing waits for them
  ::ioctl(fd, TIOCNXCL);           // the tty may outlive us if others have it open
  ::flock(fd, LOCK_UN);
  // What the driver still holds after the discard (transfers to a device that stopped reading)
  // would hold the close for the tty's closing wait: such a close goes on a thread of its own.
  int stillHeld = 0;
  const bool mayWait = ::ioctl(fd, TIOCOUTQ, &stillHeld) == 0 && stillHeld > 0;
  if (!mayWait || !impl_->device || !LingeringCloses::instance().handOver(impl_->port, *impl_->device))
    impl_->port.reset();
  impl_->lockFile.release();
}
