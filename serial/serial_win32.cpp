// Win32 serial backend: "\\.\COMn" opened without sharing for overlapped transfers, the line
// settings as a DCB laid over the present one and read back, WaitCommEvent(EV_RXCHAR) beside an
// event of our own for the receive wait, and a send queue that a writer thread of the port hands to
// the driver, one WriteFile at a time. Every name reaches Windows through the ...W functions.

#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "CommRate.h"
#include "LineSpeed.h"
#include "SerialBackend.h"
#include "WindowsPortError.h"
#include "elements/WindowsText.h"

namespace {

// A kernel handle that closes itself. Files say "none" with INVALID_HANDLE_VALUE, events with
// null; both count as none here.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() noexcept { reset(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void reset(HANDLE handle = nullptr) noexcept {
    if (valid()) CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

// Auto-reset for the wake-up: repeated signals before a wait collapse into one.
HANDLE newEvent(bool manualReset) { return CreateEventW(nullptr, manualReset ? TRUE : FALSE, FALSE, nullptr); }

// Opens the device for reading and writing, without sharing, for overlapped transfers, and checks
// that it is a communications device.
HANDLE openDevice(const std::string& devicePath, PortOutcome& outcome) {
  const std::wstring path = wideFromUtf8(devicePath);
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    outcome = {portErrorFromWindows(code, PortStep::Open), windowsErrorText(code)};
    return handle;
  }
  DCB present{};
  present.DCBlength = sizeof present;
  if (!GetCommState(handle, &present)) {
    outcome = {PortError::NotATerminal, devicePath + " is not a serial port: " + windowsErrorText(GetLastError())};
    CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
  }
  outcome = {};
  return handle;
}

BYTE parityCode(Parity parity) {
  switch (parity) {
    case Parity::Odd: return ODDPARITY;
    case Parity::Even: return EVENPARITY;
    case Parity::Mark: return MARKPARITY;
    case Parity::Space: return SPACEPARITY;
    case Parity::None: break;
  }
  return NOPARITY;
}

BYTE stopBitsCode(StopBits stopBits) {
  switch (stopBits) {
    case StopBits::OneAndHalf: return ONE5STOPBITS;
    case StopBits::Two: return TWOSTOPBITS;
    case StopBits::One: break;
  }
  return ONESTOPBIT;
}

// The line parameters over the present DCB, at the given rate.
void layOver(DCB& dcb, const SerialLineSettings& s, std::uint32_t rate) {
  dcb.BaudRate = rate;
  dcb.fBinary = s.rawBytes ? TRUE : FALSE;
  dcb.fParity = s.parityCheck ? TRUE : FALSE;
  dcb.fOutxCtsFlow = s.ctsOutputFlow ? TRUE : FALSE;
  dcb.fOutxDsrFlow = s.dsrOutputFlow ? TRUE : FALSE;
  dcb.fDtrControl = s.dtrAsserted ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
  dcb.fDsrSensitivity = s.dsrSensitivity ? TRUE : FALSE;
  dcb.fTXContinueOnXoff = s.continueSendingAfterXoff ? TRUE : FALSE;
  dcb.fOutX = s.xonXoffOutput ? TRUE : FALSE;
  dcb.fInX = s.xonXoffInput ? TRUE : FALSE;
  dcb.fErrorChar = s.errorReplacement ? TRUE : FALSE;
  dcb.fNull = s.discardNullBytes ? TRUE : FALSE;
  dcb.fRtsControl = s.rtsAsserted ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
  dcb.fAbortOnError = s.abortOnLineError ? TRUE : FALSE;
  dcb.XonLim = s.xonLimit;
  dcb.XoffLim = s.xoffLimit;
  dcb.ByteSize = s.dataBits;
  dcb.Parity = parityCode(s.parity);
  dcb.StopBits = stopBitsCode(s.stopBits);
  dcb.XonChar = static_cast<char>(s.xonChar);
  dcb.XoffChar = static_cast<char>(s.xoffChar);
  dcb.EvtChar = static_cast<char>(s.eventChar);
}

// What must have stuck: the speed within a UART's tolerance, the framing and the flow control.
bool lineParametersHeld(const DCB& held, const SerialLineSettings& s) {
  return rateWithinTolerance(held.BaudRate, s.baudRate) && held.ByteSize == s.dataBits &&
         held.Parity == parityCode(s.parity) && held.StopBits == stopBitsCode(s.stopBits) &&
         (held.fOutxCtsFlow != 0) == s.ctsOutputFlow && (held.fOutxDsrFlow != 0) == s.dsrOutputFlow &&
         (held.fOutX != 0) == s.xonXoffOutput && (held.fInX != 0) == s.xonXoffInput;
}

DWORD millisecondsOf(std::chrono::microseconds limit) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(limit).count();
  return static_cast<DWORD>(std::clamp<long long>(ms, 0, INFINITE - 1));
}

// How often a wait for input looks at the receive queue itself, in case the notification for
// what arrived is late or lost: at most this much delay, and about ten cheap queries a second on an
// idle line.
constexpr std::chrono::microseconds kQueueLookInterval = std::chrono::milliseconds(100);

// What the receive queue says now: input, a line that cannot be asked any more, or nothing yet.
std::optional<WaitResult> inputInQueue(ReceivingLine& line) {
  const auto queued = line.queuedCount();
  if (!queued) return WaitResult::LineGone;
  if (*queued > 0) return WaitResult::InputReady;
  return std::nullopt;
}

// How long a write may run past its own time limit (which the driver enforces) before it is
// cancelled here.
constexpr DWORD kWriteCancelMargin = 1000;

// With abort-on-error set, a line error (framing, break, overrun) makes the driver refuse every
// transfer with ERROR_OPERATION_ABORTED until its error state is cleared. A send refused so is lost,
// never sent again; clearing the state lets the sends after it go out.
void clearLineErrorAfter(HANDLE port, DWORD failure) {
  if (failure != ERROR_OPERATION_ABORTED) return;
  DWORD errors = 0;
  COMSTAT status{};
  ClearCommError(port, &errors, &status);
}

// Wait endings in a row that bring no input (a wait refused, or a notification for bytes already
// taken) before the next wait is armed only after one look interval: a driver that keeps refusing
// the wait is then looked at ten times a second instead of being asked again at once, for ever.
// Two such endings in a row are ordinary (a notification left recorded for bytes already read).
constexpr int kIdleEndingsBeforeBackOff = 3;

// How long a transfer or wait that was cancelled, or woken for the close, may take to end. A driver
// that takes longer is taken to hold it for good: its state (the OVERLAPPED, the event, the bytes)
// is then let go of, not freed, so that a late completion writes to memory that is still ours, and
// nothing waits for it any more.
constexpr DWORD kCloseWaitLimit = 300;

// How long the close waits for the port's writer thread to end once told to: the writer's own waits
// end within kCloseWaitLimit then. A writer that a driver holds inside a call for longer is let go
// of (it keeps what it uses alive itself) and the close goes on.
constexpr DWORD kWriterEndLimit = 2 * kCloseWaitLimit;

// A read returns at once with what is queued (the port's read time limits); one that has not ended
// after this long is cancelled.
constexpr DWORD kReadLimit = kWriteCancelMargin;

// The most bytes that wait in the send queue behind the write in flight: the send queue asked of
// the driver. A page (256 bytes) fits many times over; a sender that finds it full waits for room.
constexpr std::size_t kMostQueuedBytes = 4096;

// A sender held until its bytes are written: the end of its bytes in the count of all bytes taken
// in, and whether a failed write lost them.
struct WrittenWaiter {
  std::uint64_t end;
  PortError lost = PortError::None;
};

// A read's or a write's state, which the driver writes to or reads from until the transfer has
// ended. Held apart so that a transfer whose end the driver never delivers, even when cancelled,
// can be let go of; a port then hands the driver no further transfer of that kind.
struct Transfer {
  OwnedHandle done{newEvent(true)};
  OVERLAPPED overlapped{};
  std::string bytes;

  OVERLAPPED* armed() {
    overlapped = {};
    overlapped.hEvent = done.get();
    ResetEvent(done.get());
    return &overlapped;
  }
};

enum class TransferEnd { Ended, HeldByDriver };

// Waits for a transfer that the driver took, up to `limit` or until `closing` is set; a transfer
// not ended by then is cancelled and given kCloseWaitLimit more. `cancelled` tells whether it was.
TransferEnd awaitTransfer(HANDLE port, Transfer& transfer, HANDLE closing, DWORD limit, bool& cancelled) {
  const std::array<HANDLE, 2> watched{transfer.done.get(), closing};
  cancelled = WaitForMultipleObjects(2, watched.data(), FALSE, limit) != WAIT_OBJECT_0;
  if (!cancelled) return TransferEnd::Ended;
  CancelIoEx(port, &transfer.overlapped);
  if (WaitForSingleObject(transfer.done.get(), kCloseWaitLimit) == WAIT_OBJECT_0) return TransferEnd::Ended;
  return TransferEnd::HeldByDriver;
}

}  // namespace

// The receive wait's state, which the driver writes to until the wait has ended. Held apart so that
// a close that cannot see a stuck driver end the wait can let go of it instead of freeing it.
struct PendingWait {
  OwnedHandle done{newEvent(true)};
  OVERLAPPED overlapped{};
  DWORD mask = 0;
};

// The send queue. A USB serial driver completes a write only with its USB transfer (at the next
// 1-ms frame), so holding each one-byte send until then would leave the line idle most of the
// time. Senders put their bytes in line and go on; the writer thread hands everything that has
// gathered meanwhile to the driver in one WriteFile as soon as the one before has completed. One
// write in flight, each sender's bytes contiguous and in call order. Shared by the port and its
// writer thread, so that a writer held inside a driver call can be let go of by the close.
// Threads: the writer runs writerLoop; senders and the close take the mutex.
struct SendQueue {
  explicit SendQueue(HANDLE port) : port(port) {}

  const HANDLE port;
  std::mutex mutex;
  std::condition_variable bytesQueued;   // the writer waits for bytes or the stop
  std::condition_variable queueMoved;    // senders wait for room or for their bytes' write to end
  std::string queued;                    // taken in, not yet handed to the driver
  std::size_t inFlight = 0;              // bytes of the write the driver has
  std::uint64_t takenIn = 0;             // bytes taken in since the open
  std::uint64_t ended = 0;               // of those, bytes whose write has ended (or were dropped)
  std::vector<WrittenWaiter*> writtenWaiters;
  bool stopping = false;
  // The driver's own time limit for a write of n bytes, as set with the port's time limits.
  DWORD writeLimitConstant = 0;
  DWORD writeLimitPerByte = 0;
  // Set once when the port is about to close: wakes the writer out of its wait for a write's
  // completion, and a read under way gives up.
  OwnedHandle closing{newEvent(true)};
  OwnedHandle writerEnded{newEvent(true)};
  // The writer's own. Null once a write was let go of: the driver holds it, and gets no more.
  std::unique_ptr<Transfer> write = std::make_unique<Transfer>();

  // How long a write of `bytes` may take: the driver's limit, then the margin before it is
  // cancelled here (under the mutex).
  DWORD writeWaitLimit(std::size_t bytes) const {
    const long long limit = static_cast<long long>(writeLimitConstant) +
                            static_cast<long long>(writeLimitPerByte) * static_cast<long long>(bytes);
    return static_cast<DWORD>(std::clamp<long long>(limit, 0, 24LL * 3600 * 1000) + kWriteCancelMargin);
  }
  void writerLoop() noexcept;
  // One WriteFile of all `bytes`; true when all of them were written.
  bool writeOnce(std::string& bytes, DWORD waitLimit, PortError& error) noexcept;
};

struct SerialBackend::Impl {
  std::string devicePath;
  OwnedHandle port;
  OwnedHandle wake{newEvent(false)};
  // The receive thread's wait and reads; the wait may stay pending between calls (a gathering
  // wait that ran out of time) and is finished by close(). The read is null once one was let go of.
  std::unique_ptr<PendingWait> wait = std::make_unique<PendingWait>();
  bool waitPending = false;
  int idleWaitEndings = 0;  // in a row; see kIdleEndingsBeforeBackOff
  std::unique_ptr<Transfer> read = std::make_unique<Transfer>();

  std::shared_ptr<SendQueue> sends;
  std::thread writer;

  void stopWriter() noexcept;
};

void SendQueue::writerLoop() noexcept {
  std::unique_lock lock(mutex);
  for (;;) {
    bytesQueued.wait(lock, [this] { return stopping || !queued.empty(); });
    if (stopping) break;
    std::string batch;
    batch.swap(queued);
    inFlight = batch.size();
    const DWORD waitLimit = writeWaitLimit(batch.size());
    lock.unlock();
    queueMoved.notify_all();  // room again
    PortError error = PortError::None;
    const bool whole = writeOnce(batch, waitLimit, error);
    lock.lock();
    inFlight = 0;
    if (!whole) {
      // The device's stream has a hole here: what waits behind it goes too, and the upload ends
      // by the device's silence as after any lost send. Senders held for their bytes are told.
      queued.clear();
      for (WrittenWaiter* waiter : writtenWaiters)
        if (waiter->end > ended) waiter->lost = error == PortError::None ? PortError::TimedOut : error;
    }
    ended = takenIn - queued.size();
    queueMoved.notify_all();
  }
  lock.unlock();
  SetEvent(writerEnded.get());
}

bool SendQueue::writeOnce(std::string& bytes, DWORD waitLimit, PortError& error) noexcept {
  if (!write) {
    error = PortError::Failed;  // the driver still holds an earlier write
    return false;
  }
  Transfer& transfer = *write;
  transfer.bytes.swap(bytes);  // the driver reads them from here until the write has ended
  if (!WriteFile(port, transfer.bytes.data(), static_cast<DWORD>(transfer.bytes.size()), nullptr, transfer.armed()) &&
      GetLastError() != ERROR_IO_PENDING) {
    const DWORD refusal = GetLastError();
    clearLineErrorAfter(port, refusal);
    error = portErrorFromWindows(refusal, PortStep::Line);
    return false;
  }
  // The driver ends the write at its time limit; the wait here only guards against a driver that
  // does not, and ends at once when the port is being closed.
  bool cancelled = false;
  if (awaitTransfer(port, transfer, closing.get(), waitLimit, cancelled) == TransferEnd::HeldByDriver) {
    static_cast<void>(write.release());
    error = PortError::TimedOut;
    return false;
  }
  DWORD written = 0;
  if (!GetOverlappedResult(port, &transfer.overlapped, &written, TRUE)) {
    const DWORD failure = GetLastError();
    if (!cancelled) clearLineErrorAfter(port, failure);
    if (failure != ERROR_OPERATION_ABORTED) error = portErrorFromWindows(failure, PortStep::Line);
  }
  return written == transfer.bytes.size();
}

void SerialBackend::Impl::stopWriter() noexcept {
  {
    std::lock_guard lock(sends->mutex);
    sends->stopping = true;
  }
  sends->bytesQueued.notify_all();
  sends->queueMoved.notify_all();
  SetEvent(sends->closing.get());
  if (!writer.joinable()) return;
  if (WaitForSingleObject(sends->writerEnded.get(), kWriterEndLimit) == WAIT_OBJECT_0)
    writer.join();
  else
    writer.detach();  // held inside a driver call: it keeps the send queue alive by itself
}

SerialBackend::SerialBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SerialBackend::~SerialBackend() noexcept { close(); }

std::unique_ptr<SerialBackend> SerialBackend::open(const std::string& devicePath, const std::vector<std::string>&,
                                                   PortOutcome& outcome) {
  auto impl = std::make_unique<Impl>();
  impl->devicePath = devicePath;
  impl->port.reset(openDevice(devicePath, outcome));
  if (!impl->port.valid()) return nullptr;
  impl->sends = std::make_shared<SendQueue>(impl->port.get());
  if (!impl->wake.valid() || !impl->wait->done.valid() || !impl->read->done.valid() || !impl->sends->closing.valid() ||
      !impl->sends->writerEnded.valid() || !impl->sends->write->done.valid()) {
    outcome = windowsFailure(GetLastError(), PortStep::Open, "cannot create the port's events");
    return nullptr;
  }
  try {
    impl->writer = std::thread([sends = impl->sends] { sends->writerLoop(); });
  } catch (const std::system_error& failure) {
    outcome = {PortError::Failed, std::string("cannot start the port's writer thread: ") + failure.what()};
    return nullptr;
  }
  return std::unique_ptr<SerialBackend>(new SerialBackend(std::move(impl)));
}

PortOutcome SerialBackend::tryOpen(const std::string& devicePath, const std::vector<std::string>&) {
  PortOutcome outcome;
  OwnedHandle trial(openDevice(devicePath, outcome));
  return outcome;
}

bool SerialBackend::reportsUnknownUart(const std::string&) {
  // Windows lists only ports that a driver has claimed.
  return false;
}

void SerialBackend::raiseCurrentThreadPriority() noexcept {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
}

bool SerialBackend::isOpen() const noexcept { return impl_ && impl_->port.valid(); }

PortOutcome SerialBackend::discardQueues() {
  if (!PurgeComm(impl_->port.get(), PURGE_RXCLEAR | PURGE_TXCLEAR))
    return windowsFailure(GetLastError(), PortStep::Open, "cannot discard the queues");
  return {};
}

void SerialBackend::requestQueueSizes(std::size_t receive, std::size_t send) noexcept {
  SetupComm(impl_->port.get(), static_cast<DWORD>(receive), static_cast<DWORD>(send));
}

PortOutcome SerialBackend::applyLineParameters(const SerialLineSettings& settings) {
  const HANDLE port = impl_->port.get();
  DCB present{};
  present.DCBlength = sizeof present;
  if (!GetCommState(port, &present)) return windowsFailure(GetLastError(), PortStep::Open, "cannot read the settings");
  DCB wanted = present;
  layOver(wanted, settings, settings.baudRate);
  PortOutcome outcome;
  if (!SetCommState(port, &wanted)) {
    const DWORD refusal = GetLastError();
    const std::optional<std::uint32_t> standard = rateToRetryAfterRefusal(settings.baudRate, refusal);
    if (!standard) return windowsFailure(refusal, PortStep::Open, "the driver refuses the line settings");
    layOver(wanted, settings, *standard);
    if (!SetCommState(port, &wanted))
      return windowsFailure(GetLastError(), PortStep::Open, "the driver refuses the line settings");
    outcome.detail = "the driver refuses " + std::to_string(settings.baudRate) + " bit/s; using the standard " +
                     std::to_string(*standard) + " bit/s instead";
  }
  DCB held{};
  held.DCBlength = sizeof held;
  if (!GetCommState(port, &held)) return windowsFailure(GetLastError(), PortStep::Open, "cannot read the settings back");
  if (!lineParametersHeld(held, settings))
    return {PortError::SettingsRefused,
            "the driver did not keep the line settings (speed read back: " + std::to_string(held.BaudRate) + " bit/s)"};
  return outcome;
}

PortOutcome SerialBackend::applyTimeLimits(const SerialLineSettings& settings) {
  COMMTIMEOUTS wanted{};
  wanted.ReadIntervalTimeout = settings.readIntervalLimit;
  wanted.ReadTotalTimeoutMultiplier = settings.readTotalMultiplier;
  wanted.ReadTotalTimeoutConstant = settings.readTotalConstant;
  wanted.WriteTotalTimeoutMultiplier = static_cast<DWORD>(settings.writeTotalPerByte.count());
  wanted.WriteTotalTimeoutConstant = static_cast<DWORD>(settings.writeTotalConstant.count());
  if (!SetCommTimeouts(impl_->port.get(), &wanted))
    return windowsFailure(GetLastError(), PortStep::Open, "the driver refuses the time limits");
  {
    std::lock_guard lock(impl_->sends->mutex);
    impl_->sends->writeLimitConstant = wanted.WriteTotalTimeoutConstant;
    impl_->sends->writeLimitPerByte = wanted.WriteTotalTimeoutMultiplier;
  }
  COMMTIMEOUTS held{};
  if (!GetCommTimeouts(impl_->port.get(), &held))
    return windowsFailure(GetLastError(), PortStep::Open, "cannot read the time limits back");
  const bool kept = held.ReadIntervalTimeout == wanted.ReadIntervalTimeout &&
                    held.ReadTotalTimeoutMultiplier == wanted.ReadTotalTimeoutMultiplier &&
                    held.ReadTotalTimeoutConstant == wanted.ReadTotalTimeoutConstant &&
                    held.WriteTotalTimeoutMultiplier == wanted.WriteTotalTimeoutMultiplier &&
                    held.WriteTotalTimeoutConstant == wanted.WriteTotalTimeoutConstant;
  if (!kept) return {PortError::SettingsRefused, "the driver did not keep the time limits"};
  return {};
}

PortOutcome SerialBackend::applyWatchedConditions(const SerialLineSettings& settings) {
  if (!settings.watchReceivedCharacters) return {PortError::SettingsRefused, "received characters must be watched"};
  if (!SetCommMask(impl_->port.get(), EV_RXCHAR))
    return windowsFailure(GetLastError(), PortStep::Open, "the driver refuses the watched condition");
  DWORD held = 0;
  if (!GetCommMask(impl_->port.get(), &held))
    return windowsFailure(GetLastError(), PortStep::Open, "cannot read the watched condition back");
  if (held != EV_RXCHAR) return {PortError::SettingsRefused, "the driver did not keep the watched condition"};
  return {};
}

WriteResult SerialBackend::write(std::string_view bytes, std::chrono::milliseconds timeLimit, WriteHold hold) {
  SendQueue& self = *impl_->sends;
  std::unique_lock lock(self.mutex);
  // Room in the queue; a send larger than the whole queue goes in once the queue is empty.
  const auto room = [&] {
    return self.stopping || self.queued.empty() || self.queued.size() + bytes.size() <= kMostQueuedBytes;
  };
  if (!room() && !self.queueMoved.wait_for(lock, timeLimit, room)) return {};  // ran out of time: nothing sent
  if (self.stopping) return {0, PortError::LineGone};
  const bool writerIdle = self.queued.empty();
  // Every write ends within its own limit (or is cancelled, and let go of, a moment after it), and
  // a failed one drops what waits behind it: this sender's bytes are written by the time the writes
  // ahead of them and its own have had their limits. Past that, the writer is held inside a driver
  // call, and the sender is let go of with nothing written.
  const auto writtenBy = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(self.writeWaitLimit(self.inFlight) + kCloseWaitLimit) +
                         std::chrono::milliseconds(self.writeWaitLimit(self.queued.size() + bytes.size()) + kCloseWaitLimit);
  self.queued.append(bytes);
  self.takenIn += bytes.size();
  if (writerIdle) self.bytesQueued.notify_one();
  if (hold == WriteHold::UntilQueued) return {bytes.size(), PortError::None};

  WrittenWaiter waiter{self.takenIn};
  self.writtenWaiters.push_back(&waiter);
  self.queueMoved.wait_until(lock, writtenBy, [&] {
    return self.stopping || self.ended >= waiter.end || waiter.lost != PortError::None;
  });
  std::erase(self.writtenWaiters, &waiter);
  if (waiter.lost != PortError::None) return {0, waiter.lost == PortError::TimedOut ? PortError::None : waiter.lost};
  if (self.stopping && self.ended < waiter.end) return {0, PortError::LineGone};
  if (self.ended < waiter.end) return {};  // held past every limit
  return {bytes.size(), PortError::None};
}

WaitResult SerialBackend::waitForInput(std::chrono::microseconds limit) {
  Impl& self = *impl_;
  const HANDLE port = self.port.get();
  const bool unlimited = limit == kNoLimit;
  const auto deadline = std::chrono::steady_clock::now() + (unlimited ? std::chrono::microseconds::zero() : limit);
  // What is left of the wait, at most one look interval.
  const auto nextSlice = [&] {
    if (unlimited) return kQueueLookInterval;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    return std::clamp(left, std::chrono::microseconds::zero(), kQueueLookInterval);
  };
  const auto timeIsUp = [&] { return !unlimited && std::chrono::steady_clock::now() >= deadline; };
  // Every way out with input goes through the queue, whose query also clears the driver's error
  // state. Bytes there are input; a queue that cannot be asked is a line gone.
  const auto lookAtQueue = [&]() -> std::optional<WaitResult> {
    const auto found = inputInQueue(*this);
    if (found) self.idleWaitEndings = 0;
    return found;
  };
  for (;;) {
    if (!self.waitPending) {
      if (self.idleWaitEndings >= kIdleEndingsBeforeBackOff) {
        switch (WaitForSingleObject(self.wake.get(), millisecondsOf(nextSlice()))) {
          case WAIT_OBJECT_0: return WaitResult::Stopped;
          case WAIT_TIMEOUT: break;
          default: return WaitResult::LineGone;
        }
        if (const auto found = lookAtQueue()) return *found;
        if (timeIsUp()) return WaitResult::Quiet;
      }
      PendingWait& wait = *self.wait;
      wait.overlapped = {};
      wait.overlapped.hEvent = wait.done.get();
      ResetEvent(wait.overlapped.hEvent);
      wait.mask = 0;
      const bool endedAtOnce = WaitCommEvent(port, &wait.mask, &wait.overlapped) != FALSE;
      if (endedAtOnce || GetLastError() != ERROR_IO_PENDING) {
        // Ended at once: a notification left recorded, perhaps for bytes a read has already taken;
        // or refused: with abort-on-error set, a framing error, a break or an overrun makes the
        // driver refuse every request until its error state is cleared. Either way the queue tells
        // (and its query clears that state); only a port that cannot be asked any more is gone.
        if (const auto found = lookAtQueue()) return *found;
        ++self.idleWaitEndings;
        if (timeIsUp()) return WaitResult::Quiet;
        continue;
      }
      self.waitPending = true;
      // A notification covers only bytes that arrive once the wait is armed: bytes that came just
      // before it are looked for now, the wait staying armed for the next ones.
      if (const auto found = lookAtQueue()) return *found;
    }
    const std::array<HANDLE, 2> watched{self.wake.get(), self.wait->done.get()};
    switch (WaitForMultipleObjects(2, watched.data(), FALSE, millisecondsOf(nextSlice()))) {
      case WAIT_OBJECT_0: return WaitResult::Stopped;
      case WAIT_TIMEOUT: {
        // No notification in this slice of the wait. A notification can come late (under load)
        // or, should a driver fail to send it, not at all, so the queue itself is looked at: bytes
        // there are input.
        if (const auto found = lookAtQueue()) return *found;
        if (timeIsUp()) return WaitResult::Quiet;
        break;
      }
      case WAIT_OBJECT_0 + 1: {
        self.waitPending = false;
        // The event is set, so asking with a wait returns at once. Wine can leave the wait's status
        // at "pending" for good: when its wait ends before the call that armed it has returned,
        // that call stores "pending" last. Asked without a wait, that reads as unfinished; a
        // query that may wait takes the set event as the end. Whether the wait brought a
        // notification, one for bytes already taken, or failed on a line error, the queue tells.
        DWORD ignored = 0;
        GetOverlappedResult(port, &self.wait->overlapped, &ignored, TRUE);
        if (const auto found = lookAtQueue()) return *found;
        ++self.idleWaitEndings;
        if (timeIsUp()) return WaitResult::Quiet;
        break;
      }
      default: return WaitResult::LineGone;
    }
  }
}

void SerialBackend::interruptWait() noexcept { SetEvent(impl_->wake.get()); }

// The writer gives up its write under way (cancelled) and what waits behind it; senders return.
void SerialBackend::abandonWrites() noexcept { impl_->stopWriter(); }

std::optional<std::size_t> SerialBackend::queuedCount() {
  DWORD errors = 0;
  COMSTAT status{};
  // Also clears the line-error state, so that transfers aborted by a line error can go on.
  if (!ClearCommError(impl_->port.get(), &errors, &status)) return std::nullopt;
  return static_cast<std::size_t>(status.cbInQue);
}

namespace {

// One overlapped read of what is queued (the read time limits make it return at once), given up
// when the port is about to close. Nothing on failure, with the system's code in `error`; a read
// that the driver holds even after it was cancelled is let go of (`read` becomes null).
std::optional<std::string> readOnce(HANDLE port, std::unique_ptr<Transfer>& read, HANDLE closing, std::size_t maxBytes,
                                    DWORD& error) {
  if (!read) {
    error = ERROR_OPERATION_ABORTED;
    return std::nullopt;
  }
  Transfer& transfer = *read;
  transfer.bytes.assign(maxBytes, '\0');
  if (!ReadFile(port, transfer.bytes.data(), static_cast<DWORD>(maxBytes), nullptr, transfer.armed()) &&
      GetLastError() != ERROR_IO_PENDING) {
    error = GetLastError();
    return std::nullopt;
  }
  bool cancelled = false;
  if (awaitTransfer(port, transfer, closing, kReadLimit, cancelled) == TransferEnd::HeldByDriver) {
    static_cast<void>(read.release());
    error = ERROR_OPERATION_ABORTED;
    return std::nullopt;
  }
  DWORD got = 0;
  if (!GetOverlappedResult(port, &transfer.overlapped, &got, TRUE)) {
    error = GetLastError();
    return std::nullopt;
  }
  return transfer.bytes.substr(0, got);
}

}  // namespace

std::optional<std::string> SerialBackend::read(std::size_t maxBytes) {
  if (maxBytes == 0) return std::string();
  const HANDLE port = impl_->port.get();
  const HANDLE closing = impl_->sends->closing.get();
  DWORD error = ERROR_SUCCESS;
  if (auto bytes = readOnce(port, impl_->read, closing, maxBytes, error)) return bytes;
  // A read refused for the driver's error state (a line error with abort-on-error set) goes on
  // once the queue query has cleared that state; any other failure, or a second one, is final.
  const bool closingNow = WaitForSingleObject(closing, 0) == WAIT_OBJECT_0;
  if (closingNow || !impl_->read || error != ERROR_OPERATION_ABORTED || !queuedCount()) return std::nullopt;
  return readOnce(port, impl_->read, closing, maxBytes, error);
}

void SerialBackend::close() noexcept {
  if (!impl_ || !impl_->port.valid()) return;
  // Bytes still queued are dropped with the driver's below; a write in flight is cancelled.
  impl_->stopWriter();
  const HANDLE port = impl_->port.get();
  // An empty mask ends a pending WaitCommEvent (Wine: with an error), which must have ended before
  // its state goes away. A driver that does not end it so is asked to cancel it (Wine ignores
  // that for the wait, hence the mask first); writes and reads under way are cancelled with it.
  SetCommMask(port, 0);
  CancelIoEx(port, nullptr);
  bool waitEnded = !impl_->waitPending;
  if (!waitEnded) waitEnded = WaitForSingleObject(impl_->wait->done.get(), kCloseWaitLimit) == WAIT_OBJECT_0;
  // Unsent bytes are dropped, nothing waits for them.
  PurgeComm(port, PURGE_RXABORT | PURGE_TXABORT | PURGE_RXCLEAR | PURGE_TXCLEAR);
  // Closing the handle ends whatever the driver still holds of it.
  impl_->port.reset();
  if (!waitEnded) waitEnded = WaitForSingleObject(impl_->wait->done.get(), kCloseWaitLimit) == WAIT_OBJECT_0;
  // A wait that a stuck driver has not ended even so: its state is let go of, never freed, so that
  // a late completion writes to memory that is still ours. The window does not wait for it.
  if (!waitEnded) static_cast<void>(impl_->wait.release());
  impl_->waitPending = false;
}
