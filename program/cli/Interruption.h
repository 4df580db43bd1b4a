#pragma once
// SIGINT (Ctrl+C), SIGHUP (the terminal closed) and SIGTERM turned into something a thread can
// wait for: the handler only writes the signal's number to a pipe. SIGPIPE is ignored, so that a
// reader of standard output that goes away ends the output, not the program.
// Threads: made and waited on by the command line's main thread; the handler runs anywhere.

class Interruption {
 public:
  Interruption();
  ~Interruption() noexcept;
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

  // A descriptor that becomes readable when a signal came.
  int signalled() const { return pipe_[0]; }
  // Takes the signal's number (0 when none was waiting).
  int take();

 private:
  int pipe_[2] = {-1, -1};
};
