/*
 * Creates, checks and removes UUCP-style lock files named LCK.. plus the device's last path part,
 * across a list of lock directories. A lock is live only while its file names a process that still
 * exists. A file naming a dead process is stale and may be removed and replaced. OwnLockFile
 * remembers the path it created, and release removes it only while the file still holds this
 * process's id.
 */
#include "UucpLockFile.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

bool processAlive(pid_t pid) {
  if (pid <= 0) return false;
  // Signal 0 only probes. Success or EPERM, where the process exists but belongs to another user,
  // both mean alive.
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

// The owner's process id: ASCII decimal (HDB and Qt style, leading blanks allowed) or, for a
// four-byte file, the old binary form. Nothing when the file cannot be read or names no process.
std::optional<pid_t> ownerOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  char text[64];
  ssize_t length;
  do length = ::read(fd, text, sizeof text); while (length < 0 && errno == EINTR);
  ::close(fd);
  if (length <= 0) return std::nullopt;
  ssize_t i = 0;
  while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
  long pid = 0;
  bool digits = false;
  // The bound stops a long run of digits from overflowing pid.
  for (; i < length && text[i] >= '0' && text[i] <= '9' && pid < 100000000; ++i, digits = true)
    pid = pid * 10 + (text[i] - '0');
  if (digits) return static_cast<pid_t>(pid);
  // With no leading digits, exactly four bytes are read as a native 32-bit id.
  if (length == 4) {
    std::int32_t binary;
    std::memcpy(&binary, text, sizeof binary);
    return static_cast<pid_t>(binary);
  }
  return std::nullopt;
}

bool liveLockAt(const std::string& path) {
  const auto owner = ownerOf(path);
  return owner && processAlive(*owner);
}

std::string joinPath(const std::string& directory, const std::string& name) {
  return directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name;
}

enum class CreateResult { Created, HeldByOther, NotHere };

CreateResult createIn(const std::string& path) {
  // A second attempt happens only after a stale file was removed. Another EEXIST then gives up on
  // this directory.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // O_EXCL fails if the file exists, so two processes cannot both create it. O_NOFOLLOW refuses
    // a symbolic link at the path.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      char text[16];
      // HDB form: the pid right-aligned in ten characters plus a newline, eleven bytes in all. Pid
      // 4321 becomes six spaces, 4321 and a newline.
      const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
      ssize_t written;
      do written = ::write(fd, text, static_cast<std::size_t>(length)); while (written < 0 && errno == EINTR);
      ::close(fd);
      if (written != length) {
        ::unlink(path.c_str());
        return CreateResult::NotHere;
      }
      return CreateResult::Created;
    }
    if (errno != EEXIST) return CreateResult::NotHere;
    if (liveLockAt(path)) return CreateResult::HeldByOther;
    ::unlink(path.c_str());  // stale: its process is gone
  }
  return CreateResult::NotHere;
}

}  // namespace

std::string lockFileNameFor(const std::string& devicePath) {
  const auto slash = devicePath.find_last_of('/');
  return "LCK.." + (slash == std::string::npos ? devicePath : devicePath.substr(slash + 1));
}

std::optional<long> liveLockOwner(const std::vector<std::string>& directories, const std::string& devicePath) {
  const std::string name = lockFileNameFor(devicePath);
  for (const std::string& directory : directories) {
    const auto owner = ownerOf(joinPath(directory, name));
    if (owner && processAlive(*owner)) return static_cast<long>(*owner);
  }
  return std::nullopt;
}

bool heldByLiveLockFile(const std::vector<std::string>& directories, const std::string& devicePath) {
  return liveLockOwner(directories, devicePath).has_value();
}

PortError OwnLockFile::acquire(const std::vector<std::string>& directories, const std::string& devicePath) {
  release();
  // Every directory is checked for a live lock before any file is created, so a lock in a later
  // directory still blocks.
  if (heldByLiveLockFile(directories, devicePath)) return PortError::Busy;
  const std::string name = lockFileNameFor(devicePath);
  for (const std::string& directory : directories) {
    const std::string path = joinPath(directory, name);
    switch (createIn(path)) {
      case CreateResult::Created: path_ = path; return PortError::None;
      case CreateResult::HeldByOther: return PortError::Busy;
      case CreateResult::NotHere: break;
    }
  }
  return PortError::None;
}

void OwnLockFile::release() noexcept {
  if (path_.empty()) return;
  const auto owner = ownerOf(path_);
  // A file that no longer names this process is left in place.
  if (owner && *owner == ::getpid()) ::unlink(path_.c_str());
  path_.clear();
}
