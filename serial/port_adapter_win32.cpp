// Adapters of COM ports from the system's device tree: each device of the Ports class names its
// port ("PortName" among its device parameters); its first parent that is a whole USB device is the
// adapter (an FTDI port's parent is the FTDI bus device, whose parent is the USB device).

#include <windows.h>
#include <cfgmgr32.h>
#include <devguid.h>
#include <setupapi.h>

#include <cwctype>

#include "PortAdapter.h"
#include "PortName.h"
#include "WindowsPortError.h"
#include "WindowsUsbIds.h"
#include "elements/WindowsText.h"

namespace {

constexpr std::string_view kDevicePrefix = "\\\\.\\";
// Parents looked at above a port's device before giving up on finding its USB device.
constexpr int kLevelsToAdapter = 4;

std::string portNameOf(const std::string& devicePath) {
  const bool prefixed = devicePath.size() > kDevicePrefix.size() && devicePath.compare(0, kDevicePrefix.size(), kDevicePrefix) == 0;
  return prefixed ? devicePath.substr(kDevicePrefix.size()) : devicePath;
}

std::string instanceIdOf(DEVINST node) {
  wchar_t id[MAX_DEVICE_ID_LEN + 1] = {};
  return CM_Get_Device_IDW(node, id, MAX_DEVICE_ID_LEN, 0) == CR_SUCCESS ? utf8FromWide(id) : std::string();
}

// A text property of a node; for a list of texts, the first.
std::string nodeText(DEVINST node, ULONG property) {
  wchar_t text[1024] = {};
  ULONG size = sizeof text - 2 * sizeof(wchar_t);
  if (CM_Get_DevNode_Registry_PropertyW(node, property, nullptr, text, &size, 0) != CR_SUCCESS) return {};
  return utf8FromWide(text);
}

std::optional<PortAdapter> adapterAbove(DEVINST port) {
  DEVINST node = port;
  for (int level = 0; level < kLevelsToAdapter; ++level) {
    DEVINST parent = 0;
    if (CM_Get_Parent(&parent, node, 0) != CR_SUCCESS) return std::nullopt;
    node = parent;
    std::optional<PortAdapter> adapter = adapterFromInstanceId(instanceIdOf(node));
    if (!adapter) continue;
    adapter->maker = nodeText(port, CM_DRP_MFG);
    adapter->model = nodeText(node, CM_DRP_DEVICEDESC);
    adapter->usbPath = usbPathFromLocationPath(nodeText(node, CM_DRP_LOCATION_PATHS));
    return adapter;
  }
  return std::nullopt;
}

// The port's name among the device's parameters ("COM5"); "" for a device of the class without one
// (a printer port).
std::string portNameOfDevice(HDEVINFO devices, SP_DEVINFO_DATA& device) {
  const HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE) return {};
  wchar_t name[64] = {};
  DWORD size = sizeof name - sizeof(wchar_t);
  DWORD type = 0;
  const bool read = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) ==
                        ERROR_SUCCESS && type == REG_SZ;
  RegCloseKey(key);
  return read ? utf8FromWide(name) : std::string();
}

}  // namespace

std::vector<PortDevice> portDevices(const std::string&, const std::string& devRoot) {
  std::vector<PortDevice> found;
  const HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) return found;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
    const std::string name = portNameOfDevice(devices, device);
    if (portNumberFromName(name) == 0) continue;
    std::optional<PortAdapter> adapter = adapterAbove(device.DevInst);
    const bool usb = adapter.has_value();
    found.push_back({devRoot + name, name, usb, std::move(adapter)});
  }
  SetupDiDestroyDeviceInfoList(devices);
  return found;
}

PortOutcome inspectPortDevice(const std::string& devicePath, const std::string& listingRoot, PortDevice& device) {
  const std::string name = portNameOf(devicePath);
  const std::string opened = portNumberFromName(name) != 0 ? std::string(kDevicePrefix) + name : devicePath;
  // Opened without sharing, as the port is opened for the update, and only looked at: a handle
  // that takes line settings (GetCommState) is a communications device; nothing is written.
  const HANDLE handle = CreateFileW(wideFromUtf8(opened).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return windowsFailure(GetLastError(), PortStep::Open, devicePath);
  DCB settings{};
  settings.DCBlength = sizeof settings;
  const bool terminal = GetCommState(handle, &settings);
  CloseHandle(handle);
  if (!terminal) return {PortError::NotATerminal, devicePath + " is not a serial port"};

  device.devicePath = devicePath;
  device.entry = sameDeviceKey(devicePath);
  for (PortDevice& listed : portDevices(listingRoot, std::string(kDevicePrefix)))
    if (sameNameIgnoringCase(listed.entry, device.entry)) {
      device.usbBridge = listed.usbBridge;
      device.adapter = std::move(listed.adapter);
    }
  return {};
}

std::string sameDeviceKey(const std::string& devicePath) {
  std::wstring name = wideFromUtf8(portNameOf(devicePath));
  for (wchar_t& letter : name) letter = static_cast<wchar_t>(std::towupper(letter));
  return utf8FromWide(name);
}
