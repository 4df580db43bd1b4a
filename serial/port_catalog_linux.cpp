#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <tuple>

#include "PortCatalog.h"
#include "elements/Cp1251.h"
#include "PortName.h"
#include "SerialBackend.h"

namespace {

struct TtyEntry {
  std::string name;
  int group;           // 0 ttyUSB, 1 ttyACM, 2 the rest
  std::string prefix;  // the name without its trailing number
  long number;         // the trailing number; -1 without one
};

TtyEntry describe(const std::string& name) {
  std::size_t digitsAt = name.size();
  while (digitsAt > 0 && name[digitsAt - 1] >= '0' && name[digitsAt - 1] <= '9') --digitsAt;
  const std::string prefix = name.substr(0, digitsAt);
  long number = -1;
  if (digitsAt < name.size() && name.size() - digitsAt <= 9) number = std::stol(name.substr(digitsAt));
  const int group = prefix == "ttyUSB" ? 0 : prefix == "ttyACM" ? 1 : 2;
  return {name, group, prefix, number};
}

bool listingOrder(const TtyEntry& a, const TtyEntry& b) {
  return std::tie(a.group, a.prefix, a.number, a.name) < std::tie(b.group, b.prefix, b.number, b.name);
}

bool isSerialSlot(const std::string& name) { return describe(name).prefix == "ttyS"; }

// The last part of what a sysfs link points at ("ftdi_sio" for .../drivers/ftdi_sio), or "".
std::string linkedName(const std::filesystem::path& link) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(link, error);
  return error ? std::string() : target.filename().string();
}

// Drivers of USB serial bridges, besides anything on the usb-serial bus.
constexpr std::array kBridgeDrivers = {"ftdi_sio", "ch341-uart", "ch341", "cp210x", "pl2303"};

bool isUsbBridge(const std::filesystem::path& device) {
  if (linkedName(device / "subsystem") == "usb-serial") return true;
  const std::string driver = linkedName(device / "driver");
  return std::find(kBridgeDrivers.begin(), kBridgeDrivers.end(), driver) != kBridgeDrivers.end();
}

// An FTDI port's latency timer in milliseconds, where the driver exposes it.
std::optional<std::chrono::milliseconds> latencyTimerOf(const std::filesystem::path& device) {
  std::ifstream file(device / "latency_timer");
  int milliseconds = -1;
  if (!(file >> milliseconds) || milliseconds < 0 || milliseconds > 255) return std::nullopt;
  return std::chrono::milliseconds(milliseconds);
}

}  // namespace

std::string PortCatalog::defaultListingRoot() { return "/sys/class/tty"; }
std::string PortCatalog::defaultDeviceRoot() { return "/dev"; }
std::vector<std::string> PortCatalog::defaultLockDirectories() { return {"/run/lock", "/var/lock"}; }

std::optional<CatalogPort> PortCatalog::portFor(std::string_view portName) {
  for (const CatalogPort& port : ports())
    if (sameNameIgnoringCase(port.name, portName)) return port;
  return std::nullopt;
}

std::string PortCatalog::accessDeniedText(const std::string& devicePath) {
  return cp1251FromUtf8("Нет доступа к ") + devicePath + cp1251FromUtf8(": нужна группа dialout.");
}

PortOutcome PortCatalog::tryOpen(const std::string& devicePath) const {
  if (accessDenied_.count(devicePath)) return {PortError::AccessDenied, std::system_category().message(EACCES)};
  return SerialBackend::tryOpen(devicePath, lockDirectories_);
}

std::unique_ptr<SerialBackend> PortCatalog::open(const std::string& devicePath, PortOutcome& outcome) const {
  if (accessDenied_.count(devicePath)) {
    outcome = {PortError::AccessDenied, std::system_category().message(EACCES)};
    return nullptr;
  }
  return SerialBackend::open(devicePath, lockDirectories_, outcome);
}

std::chrono::microseconds PortCatalog::gatherGapFor(const CatalogPort& port) const {
  if (!port.usbBridge) return std::chrono::microseconds::zero();
  const std::filesystem::path device = std::filesystem::path(listingRoot_) / port.entry / "device";
  return gatherGapForLatency(latencyTimerOf(device).value_or(kUnknownBridgeLatency));
}

std::optional<std::string> PortCatalog::latencyAdviceFor(const CatalogPort&) const { return std::nullopt; }

void PortCatalog::build() {
  namespace fs = std::filesystem;
  std::vector<TtyEntry> entries;
  std::error_code error;
  for (fs::directory_iterator it(listingRoot_, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (fs::exists(it->path() / "device", ignored)) entries.push_back(describe(it->path().filename().string()));
  }
  std::sort(entries.begin(), entries.end(), listingOrder);

  for (const TtyEntry& entry : entries) {
    if (ports_.size() == kMostPorts) break;
    const std::string devicePath = (fs::path(devRoot_) / entry.name).string();
    if (isSerialSlot(entry.name) && SerialBackend::reportsUnknownUart(devicePath)) continue;
    // A port the user may not open is listed all the same: picking it says why it does not open.
    const PortError trial = tryOpen(devicePath).error;
    if (trial != PortError::None && trial != PortError::AccessDenied) continue;
    ports_.push_back({"COM" + std::to_string(ports_.size() + 1), devicePath, entry.name,
                      isUsbBridge(fs::path(listingRoot_) / entry.name / "device")});
  }
  std::lock_guard lock(builtMutex_);
  built_ = true;
}
