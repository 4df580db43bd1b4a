// The record file on Windows: FILE_APPEND_DATA (every write goes to the end), LockFileEx over the
// whole file for every writer, one WriteFile of the whole line, FlushFileBuffers.
#include <windows.h>

#include <chrono>
#include <thread>

#include "LockedFile.h"

namespace {

// As on POSIX: far longer than any append takes, short enough that a stuck holder cannot hold a
// record back for ever.
constexpr auto kLockWait = std::chrono::seconds(10);
// Each try at the lock returns at once and is repeated at this pace, so at most about 2000 tries
// fit in the ten-second wait.
constexpr auto kLockRetry = std::chrono::milliseconds(5);

// Converts in two calls: the first, with no buffer, returns the byte count needed, and the second
// fills a string of that size.
std::string utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

std::string utf8(const std::filesystem::path& path) { return utf8(std::wstring_view(path.native())); }

// FormatMessageW allocates the text itself, which LocalFree releases, and a code with no text
// becomes "error <code>". Trailing line ends and periods are stripped so that the message can end
// a sentence.
std::string systemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = length ? std::wstring(text, length) : L"error " + std::to_wstring(code);
  if (text) LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.')) wide.pop_back();
  return utf8(std::wstring_view(wide));
}

class Win32LockedFile final : public LockedFile {
 public:
  explicit Win32LockedFile(HANDLE handle) : handle_(handle) {}
  ~Win32LockedFile() override {
    if (locked_) {
      OVERLAPPED whole{};
      UnlockFileEx(handle_, 0, MAXDWORD, MAXDWORD, &whole);
    }
    CloseHandle(handle_);
  }

  bool lock(std::string& error, const std::filesystem::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
      OVERLAPPED whole{};
      // Because of LOCKFILE_FAIL_IMMEDIATELY, each try returns at once. The range from offset 0
      // with MAXDWORD in both length words covers every byte the file can reach, including appends
      // past its current end.
      if (LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        locked_ = true;
        return true;
      }
      const DWORD code = GetLastError();
      // Only ERROR_LOCK_VIOLATION and ERROR_IO_PENDING lead to another try; any other code ends
      // the attempt with its message.
      if (code != ERROR_LOCK_VIOLATION && code != ERROR_IO_PENDING) {
        error = "cannot lock " + utf8(file) + ": " + systemMessage(code);
        return false;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        error = utf8(file) + " stayed locked by another program";
        return false;
      }
      std::this_thread::sleep_for(kLockRetry);
    }
  }

  std::uint64_t size() override {
    LARGE_INTEGER size{};
    return GetFileSizeEx(handle_, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
  }

  std::string readAt(std::uint64_t offset, std::size_t length) override {
    std::string bytes(length, '\0');
    std::size_t got = 0;
    while (got < length) {
      OVERLAPPED at{};
      const std::uint64_t position = offset + got;
      // The 64-bit position is split into the two 32-bit halves that OVERLAPPED takes: 0x100000010
      // gives Offset 0x10 and OffsetHigh 1.
      at.Offset = static_cast<DWORD>(position);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
      DWORD n = 0;
      if (!ReadFile(handle_, bytes.data() + got, static_cast<DWORD>(length - got), &n, &at) || n == 0) break;
      got += n;
    }
    bytes.resize(got);
    return bytes;
  }

  bool append(std::string_view bytes, std::string& error) override {
    DWORD written = 0;
    // The handle was opened with FILE_APPEND_DATA, so the system puts the write at the end of the
    // file, and the lock keeps other writers out meanwhile.
    if (!WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
      error = "cannot write the record: " + systemMessage(GetLastError());
      return false;
    }
    if (!FlushFileBuffers(handle_)) {
      error = "cannot flush the record to the disk: " + systemMessage(GetLastError());
      return false;
    }
    return true;
  }

  // The file is open for appending only, which cannot cut it: the torn line is ended instead.
  bool cutTo(std::uint64_t) override { return false; }

 private:
  HANDLE handle_;
  bool locked_ = false;
};

}  // namespace

std::unique_ptr<LockedFile> LockedFile::open(const std::filesystem::path& file, std::string& error) {
  std::error_code folderError;
  std::filesystem::create_directories(file.parent_path(), folderError);
  if (folderError) {
    error = "cannot create the folder " + utf8(file.parent_path()) + ": " + folderError.message();
    return nullptr;
  }
  // The share flags let readers and other writers open the file alongside this handle, so
  // exclusion between writers comes only from the lock. OPEN_ALWAYS creates the file when it is
  // missing.
  const HANDLE handle = CreateFileW(file.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = "cannot open " + utf8(file) + ": " + systemMessage(GetLastError());
    return nullptr;
  }
  auto locked = std::make_unique<Win32LockedFile>(handle);
  // When the lock fails, the unique_ptr is dropped and its destructor closes the handle; locked_
  // is still false, so no unlock is tried.
  if (!locked->lock(error, file)) return nullptr;
  return locked;
}
