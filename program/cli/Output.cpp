/*
 * Queues text from any thread and writes it to the stream on one writer thread. run() takes one
 * string at a time and writes it without holding the lock. flush() waits on the same condition
 * variable until the queue is empty and writing_ is false, or the stream has broken.
 */
#include "Output.h"

Output::Output(int stream) : stream_(stream), terminal_(takesRedrawnLines(stream)) {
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
    // writing_ covers the string already popped, so flush() cannot return while that string is
    // still being written.
    writing_ = true;
    lock.unlock();
    const bool written = writeWhole(stream_, text);
    lock.lock();
    writing_ = false;
    if (!written) {
      broken_ = true;
      queue_.clear();
    }
    changed_.notify_all();
  }
}
