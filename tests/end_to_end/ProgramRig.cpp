/*
 * Sets up the end-to-end rig: one pseudo terminal per simulated device, a prepared port tree whose
 * ttyUSB<index> entries link to the terminals' slave ends, and the tree's catalog that the program
 * runs against. The constructor fixes the port view (late plug-ins, denied access) before any
 * simulator starts. PortHeldElsewhere takes the exclusive flock another program would hold.
 */
#include "ProgramRig.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <utility>

#include "serial/PortCatalog.h"

// The terminals come first because the tree needs their slave paths; index i in lines_, paths and
// devices_ always names the same device.
ProgramRig::ProgramRig(std::vector<DeviceSettings> devices, Timing timing, Ports ports) : timing_(timing) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    lines_.push_back(std::make_unique<PseudoTerminal>());
    paths.push_back(lines_.back()->slavePath());
  }
  tree_ = std::make_unique<PreparedPortTree>(paths, ports.bridge);
  catalog_ = tree_->catalog();
  // Removed here, before run, so the program's first listing cannot see these ports until plugIn.
  for (const std::size_t index : ports.pluggedInLater) unplug(index);
  for (const std::size_t index : ports.accessDenied) catalog_->denyAccessTo(devicePath(index));
  for (std::size_t i = 0; i < devices.size(); ++i) {
    devices_.push_back(std::make_unique<DeviceSimulator>(*lines_[i], std::move(devices[i])));
    devices_.back()->start();
  }
}

ProgramRig::~ProgramRig() noexcept {
  // The simulators run on the terminals' master ends, so they are stopped here while lines_ still
  // holds those terminals.
  for (auto& device : devices_) device->stop();
}

std::string ProgramRig::devicePath(std::size_t index) const {
  return tree_->root() + "/dev/ttyUSB" + std::to_string(index);
}

void ProgramRig::plugIn(std::size_t index) {
  tree_->plugIn("ttyUSB" + std::to_string(index), lines_.at(index)->slavePath());
}

void ProgramRig::unplug(std::size_t index) { tree_->unplug("ttyUSB" + std::to_string(index)); }

int ProgramRig::run(const std::function<void(TClassSimpleForm_24C8870&)>& session, SessionStart start) {
  return runProgram(catalog_, timing_, session, start);
}

void ProgramRig::holdTrialOf(std::size_t index, std::function<void()> whileTrying) {
  catalog_->holdTrialOf(devicePath(index), std::move(whileTrying));
}

PortHeldElsewhere::PortHeldElsewhere(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on the line. If the open fails, fd_ stays negative and
  // holding() reports false.
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // If another holder already has the lock, the descriptor is closed and fd_ reset, so holding()
  // reports false.
  if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

PortHeldElsewhere::~PortHeldElsewhere() noexcept {
  if (fd_ >= 0) ::close(fd_);
}

std::string firmwareFileBytes() {
  std::ifstream file(FIRMWARE_IMAGE_PATH, std::ios::binary);
  // Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }
