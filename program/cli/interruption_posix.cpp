#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "Interruption.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGHUP, SIGTERM};
// The byte that tells the reading thread to end; signal numbers are never 0.
constexpr unsigned char kEnd = 0;
std::atomic<int> signalPipe{-1};

// All a signal handler may do: write the signal's number to the pipe.
extern "C" void tellSignal(int number) {
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  const int fd = signalPipe.load();
  if (fd >= 0) [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
  errno = savedErrno;
}

}  // namespace

struct Interruption::Impl {
  int pipe[2] = {-1, -1};
  std::thread reader;
};

Interruption::Interruption(std::function<void()> interrupted) : impl_(std::make_unique<Impl>()) {
  // The reading end blocks (the reader waits on it); the writing end never blocks a handler.
  if (::pipe2(impl_->pipe, O_CLOEXEC) != 0) throw std::system_error(errno, std::system_category(), "pipe2");
  ::fcntl(impl_->pipe[1], F_SETFL, O_NONBLOCK);
  impl_->reader = std::thread([fd = impl_->pipe[0], interrupted = std::move(interrupted)] {
    for (;;) {
      unsigned char byte = kEnd;
      const ssize_t got = ::read(fd, &byte, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got != 1 || byte == kEnd) return;
      interrupted();
    }
  });
  signalPipe.store(impl_->pipe[1]);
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
  // Blocking for the end byte: a pipe full of signal numbers still takes it once the reader drains.
  ::fcntl(impl_->pipe[1], F_SETFL, 0);
  const unsigned char end = kEnd;
  while (::write(impl_->pipe[1], &end, 1) < 0 && errno == EINTR) {
  }
  impl_->reader.join();
  ::close(impl_->pipe[0]);
  ::close(impl_->pipe[1]);
}
