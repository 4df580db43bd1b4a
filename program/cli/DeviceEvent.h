#pragma once
// One device's run as a stream of events, which every view (terminal, plain lines, JSON Lines)
// is made from.
// Threads: events are delivered from each device's own threads (its runner, its receive thread, its
// silence timer); a sink serialises them itself.

#include <chrono>
#include <cstddef>
#include <string>

#include "program/cli/ExitCode.h"

inline constexpr std::size_t kImagePages = 1016;

struct DeviceEvent {
  enum class Kind {
    Waiting,      // waiting for a device to answer on the port (--wait, --repeat)
    Found,        // the device answered as a Tarvenmolix device
    Progress,     // pages acknowledged so far
    Starting,     // every page taken and "PUSK" sent: the device starts its new firmware
    Done,         // the device counts as done
    Failed,       // with its class, reason and page
    Interrupted,  // stopped by a signal, at its page
  };
  Kind kind = Kind::Progress;
  std::size_t device = 0;  // the port's place on the command line
  std::string port;        // as named on the command line
  std::string designation;
  std::string version;
  std::size_t page = 0;          // pages acknowledged so far
  ExitCode failure = ExitCode::Success;
  std::string reason;            // for Failed: what happened, in words
  std::chrono::steady_clock::duration elapsed{};  // since the device's run (or this cycle) began
  double bytesPerSecond = 0;     // image bytes acknowledged per second of the upload so far
  std::size_t cycle = 1;         // with --repeat: which device on this port
};

// How one port ended.
struct DeviceResult {
  ExitCode code = ExitCode::Success;
  std::string reason;
  std::string designation;
  std::string version;
  std::size_t page = 0;  // pages acknowledged when it ended
  std::chrono::steady_clock::duration elapsed{};
  std::size_t devicesDone = 0;  // with --repeat, devices updated on this port
};

class EventSink {
 public:
  virtual void deliver(const DeviceEvent& event) = 0;

 protected:
  ~EventSink() = default;
};
