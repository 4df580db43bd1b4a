#pragma once
// Standard output written by a thread of its own, so that a device's receive thread that tells
// its progress never waits for a terminal or a pipe. A reader that goes away (EPIPE, a hung-up
// terminal's EIO, a closed pipe on Windows) ends the output, never the uploads: what follows is
// dropped. Text is UTF-8; a Windows console is given it as UTF-16, anything else gets the bytes.
// The stream itself is reached through two functions per system (output_posix.cpp, output_win32.cpp).
// Threads: write() and flush() on any thread; the writer thread writes.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class Output {
 public:
  // `stream`: 1 for standard output, 2 for standard error.
  explicit Output(int stream);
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
  // Whether the stream is a terminal that takes the redrawn view (cursor movement by escape codes).
  static bool takesRedrawnLines(int stream);
  // Writes all of `text`; false once the stream has broken.
  static bool writeWhole(int stream, const std::string& text);

  const int stream_;
  const bool terminal_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<std::string> queue_;
  bool writing_ = false;
  bool broken_ = false;
  std::jthread writer_;
};
