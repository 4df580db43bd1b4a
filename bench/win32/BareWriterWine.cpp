/*
 * Times a bare writer on Windows. It opens COM5 for overlapped I/O, sets 8N1 at 38462 bit/s with
 * no flow control, and identifies the device with VERS. It then writes the image one byte per
 * overlapped write and reads each page's acknowledgement. One manual-reset event and one
 * OVERLAPPED serve every transfer, which works because finish waits for each transfer to end
 * before the next begins. Handle closes the port and the event.
 */
#include <windows.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "bench/win32/WineUploads.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kPageSize = 256;
constexpr DWORD kReplyTimeoutMs = 5000;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("bare writer: " + what + " (error " + std::to_string(GetLastError()) + ")");
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() noexcept {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// One overlapped transfer on `port` with the one event, waited for to its end.
DWORD finish(HANDLE port, OVERLAPPED& overlapped, BOOL started) {
  DWORD done = 0;
  // A transfer that neither completed at once nor is pending throws; otherwise GetOverlappedResult
  // blocks until it ends and gives the byte count.
  if (!started && GetLastError() != ERROR_IO_PENDING) fail("transfer");
  if (!GetOverlappedResult(port, &overlapped, &done, TRUE)) fail("transfer result");
  return done;
}

void writeBytes(HANDLE port, OVERLAPPED& overlapped, const std::uint8_t* bytes, DWORD count) {
  if (finish(port, overlapped, WriteFile(port, bytes, count, nullptr, &overlapped)) != count) fail("short write");
}

// Reads until `count` bytes have come; each read returns what has arrived, or waits for the
// first byte up to the reply time limit.
void readBytes(HANDLE port, OVERLAPPED& overlapped, DWORD count, Clock::time_point& lastReadAt) {
  std::uint8_t buffer[64];
  DWORD got = 0;
  while (got < count) {
    const DWORD n = finish(port, overlapped, ReadFile(port, buffer, count - got, nullptr, &overlapped));
    lastReadAt = Clock::now();
    // Zero bytes means the five-second wait for the first byte ran out.
    if (n == 0) fail("no reply in time");
    got += n;
  }
}

}  // namespace

WineUpload bareWriterUpload(std::span<const std::uint8_t> image) {
  Handle port(CreateFileW(L"\\\\.\\COM5", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED, nullptr));
  if (port.get() == INVALID_HANDLE_VALUE) fail("open COM5");
  DCB line{};
  line.DCBlength = sizeof line;
  if (!GetCommState(port.get(), &line)) fail("GetCommState");
  line.BaudRate = 38462;
  line.ByteSize = 8;
  line.Parity = NOPARITY;
  line.StopBits = ONESTOPBIT;
  line.fBinary = TRUE;
  line.fOutxCtsFlow = line.fOutxDsrFlow = line.fOutX = line.fInX = FALSE;
  line.fDtrControl = DTR_CONTROL_DISABLE;
  line.fRtsControl = RTS_CONTROL_DISABLE;
  if (!SetCommState(port.get(), &line)) fail("SetCommState");
  // With ReadIntervalTimeout and ReadTotalTimeoutMultiplier both at MAXDWORD and a 5000-ms
  // constant, a read returns at once with whatever is buffered. Otherwise it waits up to 5 s for
  // the first byte and returns 0 if none comes.
  COMMTIMEOUTS limits{MAXDWORD, MAXDWORD, kReplyTimeoutMs, 0, 0};
  if (!SetCommTimeouts(port.get(), &limits)) fail("SetCommTimeouts");
  PurgeComm(port.get(), PURGE_RXCLEAR | PURGE_TXCLEAR);

  Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.get();
  Clock::time_point ackReadAt{};
  writeBytes(port.get(), overlapped, reinterpret_cast<const std::uint8_t*>("VERS"), 4);
  readBytes(port.get(), overlapped, 1, ackReadAt);  // the reply's first piece
  // The first byte only proves that a reply began; the pause lets the rest arrive so that the
  // purge drops the whole reply.
  Sleep(100);                                       // the rest of it, then away with it all
  PurgeComm(port.get(), PURGE_RXCLEAR);

  WineUpload measured;
  const std::size_t pages = image.size() / kPageSize;
  const Clock::time_point start = Clock::now();
  for (std::size_t page = 0; page < pages; ++page) {
    const std::uint8_t* bytes = image.data() + page * kPageSize;
    for (std::size_t i = 0; i < kPageSize; ++i) {
      writeBytes(port.get(), overlapped, bytes + i, 1);
      // Recorded for every page after the first: the time from the acknowledgement's read to the
      // next page's first byte written.
      if (i == 0 && page > 0)
        measured.turnaroundMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - ackReadAt).count());
    }
    readBytes(port.get(), overlapped, page + 1 == pages ? 4 : 2, ackReadAt);  // the last one carries "FZ"
  }
  writeBytes(port.get(), overlapped, reinterpret_cast<const std::uint8_t*>("PUSK"), 4);
  // Wall time from the first page byte to PUSK written; the device's receipt of PUSK is not
  // checked here.
  measured.wallMillis = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return measured;
}
