// The record file on POSIX: O_APPEND, an exclusive flock that every writer takes, one write() of the
// whole line, fsync.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "LockedFile.h"

namespace {

// How long a writer waits for another's lock before giving its record up: far longer than any
// append takes, short enough that a stuck holder cannot hold a record back for ever.
constexpr auto kLockWait = std::chrono::seconds(10);
constexpr auto kLockRetry = std::chrono::milliseconds(5);

std::string reasonOf(const std::string& what, const std::filesystem::path& path, int error) {
  return what + " " + path.string() + ": " + std::strerror(error);
}

class PosixLockedFile final : public LockedFile {
 public:
  explicit PosixLockedFile(int fd) : fd_(fd) {}
  ~PosixLockedFile() override { ::close(fd_); }  // the lock goes with the descriptor

  std::uint64_t size() override {
    struct stat status {};
    return ::fstat(fd_, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
  }

  std::string readAt(std::uint64_t offset, std::size_t length) override {
    std::string bytes(length, '\0');
    std::size_t got = 0;
    while (got < length) {
      const ssize_t n = ::pread(fd_, bytes.data() + got, length - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
  }

  bool append(std::string_view bytes, std::string& error) override {
    const std::uint64_t before = size();
    ssize_t written;
    do {
      written = ::write(fd_, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(bytes.size())) {
      const int reason = written < 0 ? errno : ENOSPC;
      // A part of the line must not stay: the next record would follow a torn one.
      if (written > 0 && ::ftruncate(fd_, static_cast<off_t>(before)) != 0) {}
      error = std::string("cannot write the record: ") + std::strerror(reason);
      return false;
    }
    if (::fsync(fd_) != 0) {
      error = std::string("cannot flush the record to the disk: ") + std::strerror(errno);
      return false;
    }
    return true;
  }

  bool cutTo(std::uint64_t length) override {
    return ::ftruncate(fd_, static_cast<off_t>(length)) == 0 && ::fsync(fd_) == 0;
  }

 private:
  int fd_;
};

void syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::unique_ptr<LockedFile> LockedFile::open(const std::filesystem::path& file, std::string& error) {
  std::error_code folderError;
  std::filesystem::create_directories(file.parent_path(), folderError);
  if (folderError) {
    error = "cannot create the folder " + file.parent_path().string() + ": " + folderError.message();
    return nullptr;
  }
  const bool existed = ::access(file.c_str(), F_OK) == 0;
  const int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = reasonOf("cannot open", file, errno);
    return nullptr;
  }
  auto locked = std::make_unique<PosixLockedFile>(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = file.string() + " is not a plain file";
    return nullptr;
  }
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      error = reasonOf("cannot lock", file, errno);
      return nullptr;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      error = file.string() + " stayed locked by another program";
      return nullptr;
    }
    std::this_thread::sleep_for(kLockRetry);
  }
  // A new file's name must survive a power cut as well as its first line.
  if (!existed) syncFolder(file.parent_path());
  return locked;
}
