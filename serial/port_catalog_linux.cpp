#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "BrlttyPresence.h"
#include "GatherGap.h"
#include "PortCatalog.h"
#include "elements/Cp1251.h"
#include "PortName.h"
#include "SerialBackend.h"
#include "TtyListing.h"
#include "UsbListing.h"
#include "UsbSerialBridges.h"
#include "UucpLockFile.h"

namespace {

// "ttyS" and a number: a slot of the 8250 driver, present whether or not a UART sits behind it.
bool isSerialSlot(const std::string& name) {
  return name.size() > 4 && name.compare(0, 4, "ttyS") == 0 &&
         std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An FTDI port's latency timer in milliseconds, where the driver exposes it.
std::optional<std::chrono::milliseconds> latencyTimerOf(const std::filesystem::path& device) {
  std::ifstream file(device / "latency_timer");
  int milliseconds = -1;
  if (!(file >> milliseconds) || milliseconds < 0 || milliseconds > 255) return std::nullopt;
  return std::chrono::milliseconds(milliseconds);
}

// "process 1234 (minicom)": the command name from /proc, where it can be read.
std::string describeProcess(long pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
  std::string command;
  std::getline(file, command);
  return "process " + std::to_string(pid) + (command.empty() ? std::string() : " (" + command + ")");
}

// The process holding an flock on the file, from /proc/locks, whose lines read
// "1: FLOCK  ADVISORY  WRITE 1234 00:05:87 0 EOF" (the file as major:minor:inode, the first two
// in hexadecimal); waiters are marked "->" and skipped.
std::optional<long> flockHolderOf(const std::string& devicePath) {
  struct stat file{};
  if (::stat(devicePath.c_str(), &file) != 0) return std::nullopt;
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
                static_cast<unsigned long long>(file.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string id, kind, advisory, mode, where;
    long pid = 0;
    if (!(fields >> id >> kind) || kind != "FLOCK") continue;
    if (!(fields >> advisory >> mode >> pid >> where)) continue;
    if (where == wanted && pid > 0) return pid;
  }
  return std::nullopt;
}

// A prepared tree's stand-in for "/": the folder that holds its listing root.
std::filesystem::path preparedMachineRoot(const std::string& listingRoot) {
  std::filesystem::path root = std::filesystem::path(listingRoot).lexically_normal();
  if (!root.has_filename()) root = root.parent_path();  // "/tmp/tree/sys/" names the folder "sys" too
  return root.parent_path();
}

std::string portlessBridgeNote(const UsbDeviceEntry& device, std::string_view family) {
  return "USB serial adapter " + usbIdText(device.vendor, device.product) + " (" + std::string(family) +
         ") has no port: brltty, installed here, may have claimed it for a Braille display "
         "(sudo apt remove brltty, then plug the adapter in again)";
}

}  // namespace

std::string PortCatalog::defaultListingRoot() { return "/sys/class/tty"; }
std::string PortCatalog::defaultDeviceRoot() { return "/dev"; }
std::vector<std::string> PortCatalog::defaultLockDirectories() { return {"/run/lock", "/var/lock"}; }

std::optional<CatalogPort> PortCatalog::portFor(std::string_view portName) {
  for (const CatalogPort& port : tableCopy())
    if (sameNameIgnoringCase(port.name, portName)) return port;
  return std::nullopt;
}

std::string PortCatalog::accessDeniedText(const std::string& devicePath) {
  return cp1251FromUtf8("Нет доступа к ") + devicePath + cp1251FromUtf8(": нужна группа dialout.");
}

PortOutcome PortCatalog::tryOpen(const std::string& devicePath) const {
  if (accessDeniedTo(devicePath)) return {PortError::AccessDenied, std::system_category().message(EACCES)};
  return SerialBackend::tryOpen(devicePath, lockDirectories_);
}

std::unique_ptr<SerialBackend> PortCatalog::open(const std::string& devicePath, PortOutcome& outcome) const {
  if (accessDeniedTo(devicePath)) {
    outcome = {PortError::AccessDenied, std::system_category().message(EACCES)};
    return nullptr;
  }
  return SerialBackend::open(devicePath, lockDirectories_, outcome);
}

std::chrono::microseconds PortCatalog::gatherGapFor(const CatalogPort& port) const {
  if (port.usbBridge) {
    const std::filesystem::path device = std::filesystem::path(listingRoot_) / port.entry / "device";
    return gatherGapForLatency(latencyTimerOf(device).value_or(kUnknownBridgeLatency));
  }
  // The CDC ACM driver names its ports so; everything else is taken for a UART (pseudo terminals
  // of a prepared tree too).
  if (port.entry.rfind("ttyACM", 0) == 0) return kCdcGatherGap;
  return kUartGatherGap;
}

std::optional<std::string> PortCatalog::latencyAdviceFor(const CatalogPort&) const { return std::nullopt; }

std::vector<PortCatalog::PresentPort> PortCatalog::presentPorts() const {
  // The running system through libudev; a prepared tree (tests, the demo) by walking its folder.
  const std::vector<TtyEntry> entries = listingRoot_ == defaultListingRoot()
                                            ? ttyEntriesFromUdev(devRoot_)
                                            : ttyEntriesFromFolder(listingRoot_, devRoot_);
  std::vector<PresentPort> present;
  for (const TtyEntry& entry : entries) present.push_back({entry.name, "", entry.devicePath, entry.name, entry.usbBridge});
  return present;
}

std::vector<PortCatalog::PortlessAdapter> PortCatalog::portlessAdapters() const {
  const bool runningSystem = listingRoot_ == defaultListingRoot();
  const std::filesystem::path machineRoot = runningSystem ? "/" : preparedMachineRoot(listingRoot_);
  const std::vector<UsbDeviceEntry> devices =
      runningSystem ? usbDevicesFromUdev() : usbDevicesFromFolder((machineRoot / "usb").string(), listingRoot_);
  std::vector<PortlessAdapter> adapters;
  for (const UsbDeviceEntry& device : devices) {
    if (device.hasTty) continue;
    if (const auto family = usbSerialBridgeFamily(device.vendor, device.product))
      adapters.push_back({"usb " + device.name, portlessBridgeNote(device, *family)});
  }
  // Installed software is looked for only when some bridge has no port.
  if (!adapters.empty() && !brlttyInstalledUnder(machineRoot.string())) adapters.clear();
  return adapters;
}

PortOutcome PortCatalog::trial(const PresentPort& port) const {
  if (isSerialSlot(port.entry) && SerialBackend::reportsUnknownUart(port.devicePath)) return {PortError::NotFound, ""};
  return tryOpen(port.devicePath);
}

std::string PortCatalog::holderOf(const std::string& devicePath) const {
  if (const auto owner = liveLockOwner(lockDirectories_, devicePath))
    return describeProcess(*owner) + " by its lock file";
  if (const auto holder = flockHolderOf(devicePath)) return describeProcess(*holder);
  return {};
}
