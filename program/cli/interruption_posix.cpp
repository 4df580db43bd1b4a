#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <system_error>

#include "Interruption.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGHUP, SIGTERM};
std::atomic<int> signalPipe{-1};

extern "C" void tellSignal(int number) {
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  const int fd = signalPipe.load();
  if (fd >= 0) [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
  errno = savedErrno;
}

}  // namespace

Interruption::Interruption() {
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::system_category(), "pipe2");
  signalPipe.store(pipe_[1]);
  struct sigaction action{};
  action.sa_handler = tellSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : kSignals) ::sigaction(number, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

Interruption::~Interruption() noexcept {
  for (const int number : kSignals) ::signal(number, SIG_DFL);
  signalPipe.store(-1);
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

int Interruption::take() {
  unsigned char byte = 0;
  return ::read(pipe_[0], &byte, 1) == 1 ? byte : 0;
}
