// The ports as Windows lists them: the text values of a key under HKEY_LOCAL_MACHINE
// (HARDWARE\DEVICEMAP\SERIALCOMM), in the registry's own enumeration order, each value's data the
// port's name and its value name the driver's device name. A port is listed when the trial open
// without sharing succeeds; "access denied" there means another program holds it.

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "BridgeDriverNames.h"
#include "GatherGap.h"
#include "PortCatalog.h"
#include "PortName.h"
#include "SerialBackend.h"
#include "WindowsPortError.h"
#include "elements/WindowsText.h"
#include "elements/Cp1251.h"

namespace {

class RegistryKey {
 public:
  explicit RegistryKey(const std::string& path) {
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wideFromUtf8(path).c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS)
      key_ = nullptr;
  }
  ~RegistryKey() noexcept {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

struct ListedValue {
  std::string deviceName;  // the value's name: "\Device\Serial0"
  std::string portName;    // its data: "COM1"
};

// The key's values in enumeration order, up to the first that is not plain text or cannot be
// described; a value whose data cannot be read is skipped.
std::vector<ListedValue> portValues(const std::string& keyPath) {
  std::vector<ListedValue> values;
  const RegistryKey key(keyPath);
  if (key.get() == nullptr) return values;
  for (DWORD index = 0;; ++index) {
    std::wstring name(16384, L'\0');  // the longest value name the registry allows
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD type = 0;
    DWORD size = 0;
    if (RegEnumValueW(key.get(), index, name.data(), &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
      break;
    name.resize(nameLength);
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    DWORD dataSize = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &dataSize) !=
        ERROR_SUCCESS)
      continue;
    data.resize(dataSize / sizeof(wchar_t));
    while (!data.empty() && data.back() == L'\0') data.pop_back();
    values.push_back({utf8FromWide(name), utf8FromWide(data)});
  }
  return values;
}

// FTDI's driver keeps each port's latency timer, which the user may change in the port's
// settings, among its device parameters: Enum\FTDIBUS\<device>\<instance>\Device Parameters,
// beside the port's name.
std::optional<std::chrono::milliseconds> ftdiLatencyTimerOf(const std::string& portName) {
  const std::string root = "SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS";
  const RegistryKey devices(root);
  if (devices.get() == nullptr) return std::nullopt;
  const auto subkeyNames = [](HKEY key) {
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
      std::wstring name(256, L'\0');
      DWORD length = static_cast<DWORD>(name.size());
      if (RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      name.resize(length);
      names.push_back(name);
    }
    return names;
  };
  for (const std::wstring& device : subkeyNames(devices.get())) {
    const std::string devicePath = root + "\\" + utf8FromWide(device);
    const RegistryKey instances(devicePath);
    if (instances.get() == nullptr) continue;
    for (const std::wstring& instance : subkeyNames(instances.get())) {
      const RegistryKey parameters(devicePath + "\\" + utf8FromWide(instance) + "\\Device Parameters");
      if (parameters.get() == nullptr) continue;
      wchar_t name[64] = {};
      DWORD nameSize = sizeof name - sizeof(wchar_t);
      if (RegQueryValueExW(parameters.get(), L"PortName", nullptr, nullptr, reinterpret_cast<BYTE*>(name), &nameSize) !=
              ERROR_SUCCESS ||
          !sameNameIgnoringCase(utf8FromWide(name), portName))
        continue;
      DWORD latency = 0;
      DWORD latencySize = sizeof latency;
      if (RegQueryValueExW(parameters.get(), L"LatencyTimer", nullptr, nullptr, reinterpret_cast<BYTE*>(&latency),
                           &latencySize) != ERROR_SUCCESS ||
          latency > 255)
        return std::nullopt;
      return std::chrono::milliseconds(latency);
    }
  }
  return std::nullopt;
}

}  // namespace

std::string PortCatalog::defaultListingRoot() { return "HARDWARE\\DEVICEMAP\\SERIALCOMM"; }
std::string PortCatalog::defaultDeviceRoot() { return "\\\\.\\"; }
std::vector<std::string> PortCatalog::defaultLockDirectories() { return {}; }

std::optional<CatalogPort> PortCatalog::portFor(std::string_view portName) {
  // Any name opens "\\.\" + the name as taken; a listed one brings what the listing knows of it.
  CatalogPort port{std::string(portName), devRoot_ + std::string(portName), "", false, std::string(portName)};
  for (const CatalogPort& listed : tableCopy()) {
    if (!sameNameIgnoringCase(listed.name, portName)) continue;
    port.entry = listed.entry;
    port.usbBridge = listed.usbBridge;
  }
  return port;
}

std::string PortCatalog::accessDeniedText(const std::string& devicePath) {
  // Windows says "access denied" for a port that another program holds, which opens report as
  // held; this sentence is for the case where a test or a policy denies the port outright.
  return cp1251FromUtf8("Нет доступа к ") + devicePath + ".";
}

PortOutcome PortCatalog::tryOpen(const std::string& devicePath) const {
  if (accessDeniedTo(devicePath)) return PortOutcome{portErrorFromWindows(ERROR_ACCESS_DENIED, PortStep::Open), windowsErrorText(ERROR_ACCESS_DENIED)};
  return SerialBackend::tryOpen(devicePath, lockDirectories_);
}

std::unique_ptr<SerialBackend> PortCatalog::open(const std::string& devicePath, PortOutcome& outcome) const {
  if (accessDeniedTo(devicePath)) {
    outcome = PortOutcome{portErrorFromWindows(ERROR_ACCESS_DENIED, PortStep::Open), windowsErrorText(ERROR_ACCESS_DENIED)};
    return nullptr;
  }
  return SerialBackend::open(devicePath, lockDirectories_, outcome);
}

std::chrono::microseconds PortCatalog::gatherGapFor(const CatalogPort& port) const {
  const auto driverDefault = usbBridgeLatencyOf(port.entry);
  // Any other port is gathered as a UART's (COM1 on the board, a PCI card; a CDC device's 1-ms
  // frames under usbser fall within that gap too).
  if (!driverDefault) return kUartGatherGap;
  return gatherGapForLatency(ftdiLatencyTimerOf(port.name).value_or(*driverDefault));
}

std::optional<std::string> PortCatalog::latencyAdviceFor(const CatalogPort& port) const {
  constexpr std::chrono::milliseconds kHighestAdvised{2};
  if (!isFtdiDriver(port.entry)) return std::nullopt;
  const std::optional<std::chrono::milliseconds> set = ftdiLatencyTimerOf(port.name);
  const std::chrono::milliseconds timer = set.value_or(*usbBridgeLatencyOf(port.entry));
  if (timer <= kHighestAdvised) return std::nullopt;
  return port.name + ": the FTDI adapter's latency timer is " + std::to_string(timer.count()) + " ms" +
         (set ? "" : " (the driver's default)") +
         "; 1 ms makes uploads faster: Device Manager, the port's Properties, Port Settings, Advanced, "
         "Latency Timer (msec)";
}

std::vector<PortCatalog::PresentPort> PortCatalog::presentPorts() const {
  std::vector<PresentPort> present;
  for (const ListedValue& value : portValues(listingRoot_))
    present.push_back({value.portName, value.portName, devRoot_ + value.portName, value.deviceName,
                       usbBridgeLatencyOf(value.deviceName).has_value()});
  return present;
}

// Nothing on Windows takes serial bridges from their drivers the way brltty does on Linux.
std::vector<PortCatalog::PortlessAdapter> PortCatalog::portlessAdapters() const { return {}; }

PortOutcome PortCatalog::trial(const PresentPort& port) const {
  PortOutcome outcome = tryOpen(port.devicePath);
  // Windows answers "access denied" for a port that another program holds: not listed.
  if (outcome.error == PortError::AccessDenied) outcome.error = PortError::Busy;
  return outcome;
}

// Windows does not tell which program holds a port.
std::string PortCatalog::holderOf(const std::string&) const { return {}; }
