#pragma once
// What ends the command line from outside, turned into a call the program can act on: on Linux
// SIGINT (Ctrl+C), SIGHUP (the terminal closed) and SIGTERM; on Windows Ctrl+C, Ctrl+Break and the
// console window closed (or the user logging off). A reader of standard output that goes away ends
// the output, not the program (Linux: SIGPIPE is ignored).
// On Windows the system ends the process once the handler of a closed console returns, so that
// handler holds on, for a few seconds at most, until the Interruption is destroyed: the program
// has then stopped its uploads and released its ports.
// Threads: made and destroyed by the command line's main thread; `interrupted` runs on a thread
// of its own (Linux: the Interruption's; Windows: the one the system starts for the handler) and
// must not block.

#include <functional>
#include <memory>

class Interruption {
 public:
  explicit Interruption(std::function<void()> interrupted);
  ~Interruption() noexcept;
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
