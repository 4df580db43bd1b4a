#include <unistd.h>

#include <cerrno>

#include "Output.h"

Output::Output(int fd) : fd_(fd), terminal_(::isatty(fd) == 1) {
  writer_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

Output::~Output() noexcept {
  flush();
  writer_.request_stop();
  writer_.join();
}

void Output::write(std::string text) {
  {
    std::lock_guard lock(mutex_);
    if (broken_) return;
    queue_.push_back(std::move(text));
  }
  changed_.notify_all();
}

void Output::flush() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return broken_ || (queue_.empty() && !writing_); });
}

bool Output::broken() const {
  std::lock_guard lock(mutex_);
  return broken_;
}

void Output::run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, stop, [&] { return !queue_.empty(); });
    if (queue_.empty()) return;  // stopped with nothing left
    std::string text = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    lock.unlock();
    bool failed = false;
    for (std::size_t done = 0; done < text.size() && !failed;) {
      const ssize_t written = ::write(fd_, text.data() + done, text.size() - done);
      if (written > 0) {
        done += static_cast<std::size_t>(written);
      } else if (written < 0 && errno != EINTR) {
        failed = true;  // EPIPE (SIGPIPE is ignored), EIO after a hang-up, or any other end
      }
    }
    lock.lock();
    writing_ = false;
    if (failed) {
      broken_ = true;
      queue_.clear();
    }
    changed_.notify_all();
  }
}
