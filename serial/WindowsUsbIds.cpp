/*
 * Parses the device tree's texts by hand, ignoring case. In an instance ID, the hardware part
 * between the backslashes is searched for VID_ and PID_ followed by four hex digits, and the part
 * after it is kept as a serial number only when it holds no '&'. A location path is split at '#',
 * and its USBROOT(n) and USB(n) steps build the bus place.
 */
#include "WindowsUsbIds.h"

#include <cctype>
#include <charconv>

namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// The four hex digits after `key` ("VID_") in `part`.
std::optional<std::uint16_t> hexAfter(std::string_view part, std::string_view key) {
  // Every position is tried, so the key may sit anywhere in the part, and the bound keeps four
  // digits after it in range. The first match decides: bad digits there give nullopt without
  // searching further.
  for (std::size_t at = 0; at + key.size() + 4 <= part.size(); ++at) {
    if (!startsWithIgnoringCase(part.substr(at), key)) continue;
    const std::string_view digits = part.substr(at + key.size(), 4);
    std::uint16_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

// The number inside "NAME(n)" at the start of `step`.
std::optional<unsigned> numberOfStep(std::string_view step, std::string_view name) {
  // Requiring '(' right after the name keeps "USBROOT(0)" from matching the name USB. The size
  // check rejects empty parentheses such as "USB()".
  if (!startsWithIgnoringCase(step, name) || step.size() < name.size() + 3 || step[name.size()] != '(' ||
      step.back() != ')')
    return std::nullopt;
  const std::string_view digits = step.substr(name.size() + 1, step.size() - name.size() - 2);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

bool isUsbDeviceInstance(std::string_view instanceId) {
  // The search starts at index 4, past "USB\", so the slash found ends the hardware part. "&MI_"
  // there marks a single interface of a composite device.
  const std::size_t slash = instanceId.find('\\', 4);
  const std::string_view hardware = instanceId.substr(0, slash);
  return startsWithIgnoringCase(instanceId, "USB\\VID_") && hardware.find("&MI_") == std::string_view::npos &&
         hardware.find("&mi_") == std::string_view::npos;
}

std::optional<PortAdapter> adapterFromInstanceId(std::string_view instanceId) {
  if (!isUsbDeviceInstance(instanceId)) return std::nullopt;
  const std::size_t slash = instanceId.find('\\', 4);
  // For "USB\VID_0403&PID_6001\A5069RR4", the slash is at index 21 and the hardware part is the 17
  // characters "VID_0403&PID_6001".
  const std::string_view hardware = instanceId.substr(4, slash == std::string_view::npos ? slash : slash - 4);
  const auto vendor = hexAfter(hardware, "VID_");
  const auto product = hexAfter(hardware, "PID_");
  if (!vendor || !product) return std::nullopt;
  PortAdapter adapter;
  adapter.vendor = *vendor;
  adapter.product = *product;
  if (slash != std::string_view::npos) {
    const std::string_view instance = instanceId.substr(slash + 1);
    // The system's own instance numbers ("5&2a3b4c5d&0&4") hold '&'; a device's serial number does not.
    if (!instance.empty() && instance.find('&') == std::string_view::npos) adapter.serialNumber = instance;
  }
  return adapter;
}

std::string usbPathFromLocationPath(std::string_view locationPath) {
  std::string path;
  bool underRoot = false;
  for (std::size_t begin = 0; begin <= locationPath.size();) {
    std::size_t end = locationPath.find('#', begin);
    if (end == std::string_view::npos) end = locationPath.size();
    const std::string_view step = locationPath.substr(begin, end - begin);
    begin = end + 1;
    if (const auto root = numberOfStep(step, "USBROOT")) {
      // Root hubs are counted from 0 here but bus numbers from 1, so USBROOT(0) starts "1-". A
      // later USBROOT step starts the path over.
      path = std::to_string(*root + 1) + "-";
      underRoot = true;
    } else if (const auto port = numberOfStep(step, "USB"); port && underRoot) {
      // Ports after the first are joined with dots, so USB(4) then USB(1) gives "1-4.1". USB steps
      // before any root are skipped.
      if (path.back() != '-') path += '.';
      path += std::to_string(*port);
    }
  }
  // A root with no port after it leaves only "1-", which names no device and gives "".
  return underRoot && path.back() != '-' ? path : std::string();
}
