/*
 * Builds fixtures for the serial tests. PreparedTree creates a throwaway folder with sysfs, dev,
 * lock and USB parts, and its catalog points a PortCatalog at that folder. Free functions read and
 * write the master side of a pseudo terminal with time limits. Recorder collects event values from
 * any thread under one mutex and wakes waiters through a condition variable. HelperProcess forks a
 * child that talks to the parent over two pipes: the child reports readiness on one and exits when
 * the parent closes the other.
 */
#include "SerialRig.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

PreparedTree::PreparedTree() {
  // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array.
  char pattern[] = "/tmp/serial-tree-XXXXXX";
  if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  sysfs_ = root_ + "/sys";
  dev_ = root_ + "/dev";
  locks_ = root_ + "/lock";
  usb_ = root_ + "/usb";
  for (const auto& dir : {sysfs_, dev_, locks_, usb_}) fs::create_directories(dir);
}

PreparedTree::~PreparedTree() noexcept {
  std::error_code ignored;
  // The error_code overload keeps the noexcept destructor from throwing if the tree is partly
  // gone.
  fs::remove_all(root_, ignored);
}

void PreparedTree::addEntry(const std::string& entry, const std::string& target, bool hasDevice) {
  fs::create_directories(sysfs_ + "/" + entry);
  if (hasDevice) fs::create_directories(sysfs_ + "/" + entry + "/device");
  // create_symlink throws if the node already exists, so an entry needs removeEntry before it is
  // added again.
  if (!target.empty()) fs::create_symlink(target, devicePath(entry));
}

void PreparedTree::removeEntry(const std::string& entry) {
  std::error_code ignored;
  // Errors are ignored, so removing an absent entry does nothing.
  fs::remove(devicePath(entry), ignored);
  fs::remove_all(sysfs_ + "/" + entry, ignored);
}

void PreparedTree::setDriver(const std::string& entry, const std::string& driver, std::optional<unsigned> latencyTimerMs,
                             const std::string& subsystem) {
  const std::string device = sysfs_ + "/" + entry + "/device";
  fs::create_directories(root_ + "/drivers/" + driver);
  // The entry's device folder must already exist (from addEntry with hasDevice, or from
  // addUsbPort), or this link creation throws.
  fs::create_directory_symlink(root_ + "/drivers/" + driver, device + "/driver");
  // The temporary stream is flushed and closed at the end of the statement; 16 is written as
  // "16\n".
  if (latencyTimerMs) std::ofstream(device + "/latency_timer") << *latencyTimerMs << "\n";
  if (!subsystem.empty()) {
    fs::create_directories(root_ + "/bus/" + subsystem);
    fs::create_directory_symlink(root_ + "/bus/" + subsystem, device + "/subsystem");
  }
}

void PreparedTree::addUsbDevice(const std::string& busName, std::uint16_t vendor, std::uint16_t product) {
  const std::string device = usb_ + "/" + busName;
  fs::create_directories(device);
  char id[8];
  // Four lowercase hex digits and a newline, e.g. 0x1a2b gives "1a2b\n"; these five characters and
  // the NUL fit in 8 bytes.
  std::snprintf(id, sizeof id, "%04x\n", static_cast<unsigned>(vendor));
  std::ofstream(device + "/idVendor") << id;
  std::snprintf(id, sizeof id, "%04x\n", static_cast<unsigned>(product));
  std::ofstream(device + "/idProduct") << id;
}

void PreparedTree::addUsbPort(const std::string& busName, const std::string& entry, const std::string& target) {
  // For busName "1-1.2" and entry "ttyUSB0" this is usb/1-1.2/1-1.2:1.0/ttyUSB0.
  // create_directories builds every level, so addUsbDevice need not come first.
  const std::string portDevice = usb_ + "/" + busName + "/" + busName + ":1.0/" + entry;
  fs::create_directories(portDevice);
  fs::create_directories(sysfs_ + "/" + entry);
  fs::create_directory_symlink(portDevice, sysfs_ + "/" + entry + "/device");
  if (!target.empty()) fs::create_symlink(target, devicePath(entry));
}

void PreparedTree::installFile(const std::string& relativePath) {
  const fs::path file = fs::path(root_) / relativePath;
  fs::create_directories(file.parent_path());
  // Opening the stream creates an empty file, which is closed when `created` goes out of scope.
  std::ofstream created(file);
}

void PreparedTree::writeLockFile(const std::string& entry, pid_t owner) const {
  std::ofstream file(lockFilePath(entry), std::ios::trunc);
  char text[16];
  // The pid is right-aligned in ten columns plus a newline; 1234 becomes six spaces then "1234\n".
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(owner));
  file << text;
}

std::shared_ptr<PortCatalog> PreparedTree::catalog() const {
  return std::make_shared<PortCatalog>(sysfs_, dev_, std::vector<std::string>{locks_});
}

std::string readFromMaster(int masterFd, std::size_t expected, std::chrono::milliseconds limit) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Stops once `expected` bytes have arrived, at the deadline, at end of file or on a hard read
  // error. It returns whatever it collected, so the caller can compare it.
  while (got.size() < expected) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{masterFd, POLLIN, 0};
    // A timed-out or interrupted poll loops back, and `left` is recomputed so the total wait stays
    // within `limit`.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    // Reading only the bytes still missing leaves any extra bytes for a later read.
    const ssize_t n = ::read(masterFd, buffer, std::min(sizeof buffer, expected - got.size()));
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;
  }
  return got;
}

std::string readUntilQuiet(int masterFd, std::chrono::milliseconds quiet) {
  std::string got;
  while (true) {
    pollfd p{masterFd, POLLIN, 0};
    // Each poll waits a full quiet period. While data keeps arriving, the total time has no bound.
    if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0) return got;
    char buffer[4096];
    const ssize_t n = ::read(masterFd, buffer, sizeof buffer);
    if (n <= 0) return got;
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

void writeToMaster(int masterFd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // On EINTR or EAGAIN the loop retries at once, with no wait.
    const ssize_t n = ::write(masterFd, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR && errno != EAGAIN) throw std::runtime_error("write to master failed");
  }
}

WorkPoint Recorder::point() {
  // The lambda captures `this`, so the Recorder must outlive every copy of the returned point. The
  // notify wakes waitForCount.
  return [this](const TData& value) {
    std::lock_guard lock(mutex_);
    values_.push_back(value);
    changed_.notify_all();
  };
}

bool Recorder::waitForCount(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // The predicate form covers spurious wakeups and returns true at once if enough values are
  // already there; it returns false on timeout.
  return changed_.wait_for(lock, limit, [&] { return values_.size() >= count; });
}

std::vector<std::string> Recorder::texts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const TData& v : values_) out.push_back(v.toStr());
  return out;
}

std::vector<int> Recorder::numbers() const {
  std::lock_guard lock(mutex_);
  std::vector<int> out;
  for (const TData& v : values_) out.push_back(v.toInt());
  return out;
}

std::size_t Recorder::size() const {
  std::lock_guard lock(mutex_);
  return values_.size();
}

HelperProcess HelperProcess::start(const std::string* lockPath) {
  int ready[2], release[2];
  if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Child: only plain system calls from here on.
    ::close(ready[0]);
    ::close(release[1]);
    char status = 'y';
    if (lockPath) {
      // The child keeps this descriptor open until _exit, so the flock lasts as long as the child
      // waits.
      const int fd = ::open(lockPath->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) status = 'n';
    }
    (void)!::write(ready[1], &status, 1);
    char sink;
    // Blocks until the parent closes the write end of `release` and the read sees end of file.
    while (::read(release[0], &sink, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char status = 0;
  // If the child dies first, the read returns 0 and status stays 0, which counts as a failure
  // below.
  while (::read(ready[0], &status, 1) < 0 && errno == EINTR) {
  }
  ::close(ready[0]);
  // Built before the status check, so a throw still closes `release` and reaps the child through
  // the destructor.
  HelperProcess helper(pid, release[1]);
  if (status != 'y') throw std::runtime_error("helper could not take the lock");
  return helper;
}

HelperProcess HelperProcess::idle() { return start(nullptr); }
HelperProcess HelperProcess::holdingLockOn(const std::string& devicePath) { return start(&devicePath); }

pid_t HelperProcess::endedProcessId() {
  pid_t pid;
  {
    // The helper is destroyed at the end of this block and reaped, so the returned pid names a
    // process that has ended.
    HelperProcess helper = idle();
    pid = helper.pid();
  }
  return pid;
}

HelperProcess::HelperProcess(HelperProcess&& other) noexcept : pid_(other.pid_), release_(other.release_) {
  other.pid_ = -1;
  other.release_ = -1;
}

HelperProcess::~HelperProcess() noexcept {
  // Closing `release` lets the child exit. It must come before waitpid, or waitpid would block
  // forever.
  if (release_ >= 0) ::close(release_);
  if (pid_ > 0) {
    int status;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

std::size_t threadCount() {
  std::size_t count = 0;
  // Each entry under /proc/self/task is one thread of this process.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++count;
  return count;
}

std::chrono::nanoseconds processCpuTime() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}
