#pragma once
// Standard output written by a thread of its own, so that a device's receive thread that tells
// its progress never waits for a terminal or a pipe. A reader that goes away (EPIPE, a hung-up
// terminal's EIO) ends the output, never the uploads: what follows is dropped.
// Threads: write() and flush() on any thread; the writer thread writes.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class Output {
 public:
  explicit Output(int fd);
  // Writes what is queued, then ends the writer thread.
  ~Output() noexcept;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void write(std::string text);
  // Returns once everything queued so far is written, or the output has broken.
  void flush();
  bool isTerminal() const { return terminal_; }
  bool broken() const;

 private:
  void run(std::stop_token stop);

  const int fd_;
  const bool terminal_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<std::string> queue_;
  bool writing_ = false;
  bool broken_ = false;
  std::jthread writer_;
};
