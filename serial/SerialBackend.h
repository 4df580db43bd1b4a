#pragma once
// The operating system's serial port behind one small interface, one implementation file per
// system (serial_linux.cpp, serial_win32.cpp). No OS type appears in this header.
//
// Threads: open, the apply steps and close run on the user-interface thread; waitForInput,
// queuedCount and read on the receive thread; write on any thread (calls are serialised inside,
// so each call's bytes go out as one contiguous run, in call order); interruptWait and
// abandonWrites on any thread. On Windows the port also has a writer thread of its own, which hands
// queued bytes to the driver.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LineSettings.h"

// What went wrong, mapped from the system's own error codes in one place per backend.
enum class PortError {
  None,
  NotFound,         // no such device
  Busy,             // held by another program (lock, exclusive mode or a live lock file)
  AccessDenied,
  NotATerminal,
  SettingsRefused,  // the driver refused the line settings or did not keep them (speed read back)
  LineGone,         // hung up: the device or adapter went away
  TimedOut,
  Failed,           // anything else
};

// A port operation's result with the system's own words for it, kept as a value up to the one
// place that tells the user or writes standard error.
struct PortOutcome {
  PortError error = PortError::None;
  // After a failure: the system's reason (its error message) or what did not hold. After a
  // success: empty, or a note when the result was reached another way than asked.
  std::string detail;

  bool failed() const { return error != PortError::None; }
  friend bool operator==(const PortOutcome& outcome, PortError error) { return outcome.error == error; }
};

// InputReady: bytes are queued. LineGone: the line hung up or failed; bytes may still be queued,
// and are worth reading before the loop ends. Quiet: the time limit passed without input.
enum class WaitResult { InputReady, Stopped, LineGone, Quiet };

// What the receive loop needs of an open port, so that the loop can also be driven over a line
// that a test scripts.
class ReceivingLine {
 public:
  static constexpr std::chrono::microseconds kNoLimit = std::chrono::microseconds::max();

  // Sleeps until input is queued, the line is gone, the limit has passed, or the wait is
  // interrupted (Stopped).
  virtual WaitResult waitForInput(std::chrono::microseconds limit = kNoLimit) = 0;
  // Bytes in the input queue; nothing when the query fails (the line has gone away).
  virtual std::optional<std::size_t> queuedCount() = 0;
  // Returns at once with up to maxBytes of what is queued (possibly nothing); nullopt on failure.
  virtual std::optional<std::string> read(std::size_t maxBytes) = 0;

 protected:
  ~ReceivingLine() = default;
};

// How long a write holds its caller. UntilWritten: until the bytes are written, or the time limit
// has passed. UntilQueued: until they are in line behind the bytes before them; they then go out
// with whatever else waits, in call order. Windows needs the difference: its USB serial drivers
// complete a write only with its USB transfer (the next 1-ms frame), so a caller held for each
// one-byte write would send about a byte per millisecond. Linux's write returns once the driver
// holds the bytes, and its driver gathers them by itself, so both are one write there.
enum class WriteHold { UntilWritten, UntilQueued };

struct WriteResult {
  std::size_t written = 0;
  PortError error = PortError::None;  // None also for a write cut short by its deadline
};

using SteadyTime = std::chrono::steady_clock::time_point;

class SerialBackend final : public ReceivingLine {
 public:
  // Opens the device for reading and writing, exclusively: another holder of the port (advisory
  // lock, exclusive mode, a live UUCP lock file in one of lockDirectories) makes the open fail.
  // While open, the port's own lock file is kept in the first of those directories that takes it.
  static std::unique_ptr<SerialBackend> open(const std::string& devicePath,
                                             const std::vector<std::string>& lockDirectories,
                                             PortOutcome& outcome);
  // The same open and the same checks, the port let go again at once: None when it would open.
  static PortOutcome tryOpen(const std::string& devicePath, const std::vector<std::string>& lockDirectories);
  // True when the device is a UART slot the driver knows no chip for (not a real port).
  static bool reportsUnknownUart(const std::string& devicePath);
  // Best effort: raises the calling thread's scheduling priority one step; refusal is ignored.
  static void raiseCurrentThreadPriority() noexcept;

  ~SerialBackend() noexcept;
  SerialBackend(const SerialBackend&) = delete;
  SerialBackend& operator=(const SerialBackend&) = delete;

  // Drops whatever both driver queues hold.
  PortOutcome discardQueues();
  // Best effort; a refusal is ignored.
  void requestQueueSizes(std::size_t receive, std::size_t send) noexcept;
  // Speed, framing, byte handling, flow control and modem lines, laid over the present settings
  // and read back; a setting that did not stick is SettingsRefused. The speed read back counts as
  // held within the tolerance of a UART (see LineSpeed.h); a driver that refuses the exact rate
  // outright gets one try at the nearest standard rate, told in the outcome's note.
  PortOutcome applyLineParameters(const SerialLineSettings& settings);
  PortOutcome applyTimeLimits(const SerialLineSettings& settings);
  PortOutcome applyWatchedConditions(const SerialLineSettings& settings);

  // Writes all bytes, or those that went out before `timeLimit` had passed since the write first
  // had to wait for room on the line. A write that never waits reads no clock. Held as `hold` says;
  // a queued write reports its bytes as written once they are in line (a later failure loses them
  // and whatever waits behind them: the device's stream is broken there anyway). A line that has
  // stopped taking bytes costs one time limit, not one per write: once a write has run out its
  // limit, later writes wait for nothing until the line takes bytes again. Nothing is ever written
  // twice.
  WriteResult write(std::string_view bytes, std::chrono::milliseconds timeLimit,
                    WriteHold hold = WriteHold::UntilWritten);
  // Wakes a write that waits for the line and makes every later write return at once with nothing
  // written (error Failed): the port is about to close. Any thread.
  void abandonWrites() noexcept;
  WaitResult waitForInput(std::chrono::microseconds limit = kNoLimit) override;
  // Wakes waitForInput (now or, if it is not waiting yet, its next call).
  void interruptWait() noexcept;
  std::optional<std::size_t> queuedCount() override;
  std::optional<std::string> read(std::size_t maxBytes) override;
  // Aborts and discards whatever is queued, lets go of every lock and closes the device.
  void close() noexcept;
  bool isOpen() const noexcept;

 private:
  struct Impl;
  explicit SerialBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};
