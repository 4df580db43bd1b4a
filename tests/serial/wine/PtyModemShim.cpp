// Preloaded into Wine (LD_PRELOAD) by the Windows line tests. Wine asks a COM port's modem lines
// before it waits for received characters, and a pseudo terminal refuses those requests, which
// makes every WaitCommEvent fail at once. For pseudo terminals this answers them as a line with
// DSR, CTS and carrier up that takes DTR and RTS changes; everything else passes through.
//
// With PTY_SHIM_LOSE_RECEIVE_NOTIFICATIONS set it also plays a driver that never tells a waiting
// program about received characters: Wine's wait asks the modem lines and then the input count,
// and that count is answered as zero; anyone else asking the count (the program's queue query)
// gets the true one.
//
// With PTY_SHIM_USB_WRITE_COMPLETION set it also plays the write side of a full-speed USB serial
// driver at its slowest, as Windows drivers for FT232R, CP2102, CH340 and PL2303 behave: a write on
// a pseudo terminal completes only at the next 1-ms boundary after it started, and one write at a
// time (a write waits for the one before it). The figures: such a driver completes a write with
// its USB transfer, and a full-speed host schedules transfers in frames of 1 ms (USB 2.0
// standard, section 8.4.3: a start-of-frame packet every 1.000 ms); an adapter maker's manual says of
// byte-by-byte writers that "it takes 1 ms to send the next byte". The bytes themselves reach the
// far end at once; only the writer is held.
//
// With PTY_SHIM_STALL_WRITES_AFTER=N set it also plays a driver whose line stops taking bytes once
// N bytes have gone to pseudo terminals, and which never ends the request that holds the rest, not
// even when it is cancelled: from then on a write to a pseudo terminal never returns (the thread
// that makes it sleeps for good). A write across the mark takes the bytes up to it.
//
// Two more misbehaviours of real drivers, each counted from the program's first wait (the first
// modem-line query followed by the input count) and each for the number of waits the variable says:
// - PTY_SHIM_REFUSED_WAITS=N: the next N modem-line queries are refused, as a driver with
//   abort-on-error set refuses every request after a framing error, a break or an overrun until
//   the program clears its error state; Wine then fails the wait with ERROR_OPERATION_ABORTED.
// - PTY_SHIM_STRAY_NOTIFICATIONS=N: the next N waits are told of one received byte where none is
//   queued, as a driver that left a notification recorded for bytes a read already took; Wine's
//   wait then ends at once with EV_RXCHAR and nothing to read.
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <termios.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cerrno>
#include <cstdlib>

namespace {

using IoctlFunction = int (*)(int, unsigned long, ...);

bool isPseudoTerminal(int fd) {
  struct stat status {};
  // Unix 98 pseudo-terminal slaves have majors 136..143; the master multiplexer is 5:2.
  if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return false;
  const unsigned major = ::major(status.st_rdev);
  return (major >= 136 && major <= 143) || (major == 5 && ::minor(status.st_rdev) == 2);
}

}  // namespace

namespace {

const bool losingReceiveNotifications = std::getenv("PTY_SHIM_LOSE_RECEIVE_NOTIFICATIONS") != nullptr;

int countFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atoi(value) : 0;
}

// Takes one from `left` while there is any; true when it did.
bool takeOne(std::atomic<int>& left) {
  int now = left.load();
  while (now > 0 && !left.compare_exchange_weak(now, now - 1)) {
  }
  return now > 0;
}

std::atomic<bool> programHasWaited{false};
std::atomic<int> refusedWaitsLeft{countFromEnvironment("PTY_SHIM_REFUSED_WAITS")};
std::atomic<int> strayNotificationsLeft{countFromEnvironment("PTY_SHIM_STRAY_NOTIFICATIONS")};
// Set by a modem-line query on this thread, cleared by the next request: Wine's wait asks the
// input count right after the modem lines, its queue query does not.
thread_local bool modemLinesJustAsked = false;

// Answers the modem-line requests for pseudo terminals, and Wine's wait's input count when
// notifications are being lost; anything else goes to `real`.
int answerModemRequest(IoctlFunction real, int fd, unsigned long request, void* argument) {
  const bool afterModemQuery = modemLinesJustAsked;
  modemLinesJustAsked = false;
  const bool modemRequest = request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
  if (request == TIOCMGET && programHasWaited.load() && isPseudoTerminal(fd) && takeOne(refusedWaitsLeft)) {
    errno = EIO;
    return -1;
  }
  if (modemRequest && isPseudoTerminal(fd)) {
    if (request == TIOCMGET && argument != nullptr) *static_cast<int*>(argument) = TIOCM_DSR | TIOCM_CTS | TIOCM_CAR;
    modemLinesJustAsked = request == TIOCMGET;
    return 0;
  }
  if (afterModemQuery && request == TIOCINQ && isPseudoTerminal(fd)) {
    if (losingReceiveNotifications) {
      if (argument != nullptr) *static_cast<int*>(argument) = 0;
      return 0;
    }
    const bool firstWait = !programHasWaited.exchange(true);
    const int result = real(fd, request, argument);
    if (!firstWait && result == 0 && argument != nullptr && *static_cast<int*>(argument) == 0 &&
        takeOne(strayNotificationsLeft))
      *static_cast<int*>(argument) = 1;
    return result;
  }
  return real(fd, request, argument);
}

void* argumentOf(va_list arguments) { return va_arg(arguments, void*); }

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) {
  static const auto real = reinterpret_cast<IoctlFunction>(dlsym(RTLD_NEXT, "ioctl"));
  va_list arguments;
  va_start(arguments, request);
  void* argument = argumentOf(arguments);
  va_end(arguments);
  return answerModemRequest(real, fd, request, argument);
}

// 32-bit programs built with a 64-bit time_t (32-bit Wine among them) call this name instead.
extern "C" int __ioctl_time64(int fd, unsigned long request, ...) {
  static const auto real = reinterpret_cast<IoctlFunction>(dlsym(RTLD_NEXT, "__ioctl_time64"));
  va_list arguments;
  va_start(arguments, request);
  void* argument = argumentOf(arguments);
  va_end(arguments);
  return answerModemRequest(real, fd, request, argument);
}

namespace {

const bool modellingUsbWrites = std::getenv("PTY_SHIM_USB_WRITE_COMPLETION") != nullptr;
pthread_mutex_t usbWriteOrder = PTHREAD_MUTEX_INITIALIZER;  // one write at a time
constexpr long long kUsbFrameNanoseconds = 1'000'000;

using WriteFunction = ssize_t (*)(int, const void*, size_t);

// Holds the caller until the first frame boundary after `started` (CLOCK_MONOTONIC).
void awaitNextFrame(const timespec& started) {
  const long long startedAt = static_cast<long long>(started.tv_sec) * 1'000'000'000 + started.tv_nsec;
  const long long boundary = (startedAt / kUsbFrameNanoseconds + 1) * kUsbFrameNanoseconds;
  const timespec until{static_cast<time_t>(boundary / 1'000'000'000), static_cast<long>(boundary % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace

namespace {

const long long writesStallAfter = std::getenv("PTY_SHIM_STALL_WRITES_AFTER") != nullptr
                                       ? std::atoll(std::getenv("PTY_SHIM_STALL_WRITES_AFTER"))
                                       : -1;
std::atomic<long long> bytesTaken{0};

// How many of `count` bytes a stalling line still takes; never returns once it takes none.
size_t stallingLineTakes(size_t count) {
  const long long left = writesStallAfter - bytesTaken.load();
  if (left > 0) return std::min<size_t>(count, static_cast<size_t>(left));
  for (;;) pause();
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  static const auto real = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
  if (writesStallAfter >= 0 && count > 0 && isPseudoTerminal(fd)) {
    const ssize_t result = real(fd, buffer, stallingLineTakes(count));
    if (result > 0) bytesTaken += result;
    return result;
  }
  if (!modellingUsbWrites || !isPseudoTerminal(fd)) return real(fd, buffer, count);
  pthread_mutex_lock(&usbWriteOrder);
  timespec started{};
  clock_gettime(CLOCK_MONOTONIC, &started);
  const ssize_t result = real(fd, buffer, count);
  const int writeError = errno;
  awaitNextFrame(started);
  pthread_mutex_unlock(&usbWriteOrder);
  errno = writeError;
  return result;
}
