// Preloaded into Wine (LD_PRELOAD) by the Windows line tests. Wine asks a COM port's modem lines
// before it waits for received characters, and a pseudo terminal refuses those requests, which
// makes every WaitCommEvent fail at once. For pseudo terminals this answers them as a line with
// DSR, CTS and carrier up that takes DTR and RTS changes; everything else passes through.
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <termios.h>

#include <cstdarg>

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

// Answers the modem-line requests for pseudo terminals; anything else goes to `real`.
int answerModemRequest(IoctlFunction real, int fd, unsigned long request, void* argument) {
  const bool modemRequest = request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
  if (modemRequest && isPseudoTerminal(fd)) {
    if (request == TIOCMGET && argument != nullptr) *static_cast<int*>(argument) = TIOCM_DSR | TIOCM_CTS | TIOCM_CAR;
    return 0;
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
