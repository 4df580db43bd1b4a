/*
 * Turns each PORT word into a device path, inspects that device and builds the CatalogPort to
 * open. It stops at the first refused word and returns its exit code and reason. devicePathOf
 * handles three forms: a serial= or usb= selector matched against the adapters of the present
 * devices, a name with a port number and no slash looked up in the catalog, or the word taken as a
 * path. resolvePorts then refuses two words that lead to the same device key.
 */
#include "PortResolution.h"

#include <filesystem>

#include "serial/PortAdapter.h"
#include "serial/PortName.h"

namespace {

struct Selector {
  std::string key;  // "serial" or "usb"
  std::string value;
};

std::optional<Selector> selectorOf(const std::string& word) {
  for (const char* key : {"serial", "usb"}) {
    const std::string prefix = std::string(key) + "=";
    // rfind at position 0 matches only a prefix at the start: "serial=A5" gives {serial, A5},
    // while "myserial=x" gives nothing.
    if (word.rfind(prefix, 0) == 0) return Selector{key, word.substr(prefix.size())};
  }
  return std::nullopt;
}

// The word as a device path: a selector's match, a listed name's device, or the word itself; a
// listed name also gives the port as the list knows it.
ResolvedPorts devicePathOf(const std::string& word, const PortMachine& machine, std::string& devicePath,
                           std::optional<CatalogPort>& listed) {
  if (const auto selector = selectorOf(word)) {
    if (selector->value.empty()) return {ExitCode::Usage, word + ": the selector needs a value", {}};
    std::vector<std::string> matches;
    for (const PortDevice& device : portDevices(machine.listingRoot, machine.devRoot)) {
      if (!device.adapter) continue;
      const std::string& have = selector->key == "serial" ? device.adapter->serialNumber : device.adapter->usbPath;
      if (have == selector->value) matches.push_back(device.devicePath);
    }
    if (matches.empty()) return {ExitCode::PortUnusable, word + ": no port on an adapter with that " +
                                                             (selector->key == "serial" ? "serial number" : "USB path"), {}};
    // More than one match is refused rather than one being picked; the reason quotes only the
    // first two paths.
    if (matches.size() > 1)
      return {ExitCode::Usage, word + " matches " + std::to_string(matches.size()) +
                                   " ports (" + matches[0] + ", " + matches[1] + "); name one by its path", {}};
    devicePath = matches.front();
    return {};
  }
  // Taken as a listed name only when portNumberFromName gives non-zero and the word has no '/'. A
  // word like COM3 is therefore looked up in the catalog, and any path falls through to be used as
  // it stands.
  if (portNumberFromName(word) != 0 && word.find('/') == std::string::npos) {
    listed = machine.catalog->portFor(word);
    if (!listed) return {ExitCode::PortUnusable, word + ": no such port in the list (see the list command)", {}};
    devicePath = listed->devicePath;
    return {};
  }
  devicePath = word;
  return {};
}

ExitCode refusalOf(const PortOutcome& outcome) {
  return outcome.error == PortError::None ? ExitCode::Success : ExitCode::PortUnusable;
}

}  // namespace

ResolvedPorts resolvePorts(const std::vector<std::string>& words, const PortMachine& machine, bool mayBeAbsent) {
  ResolvedPorts resolved;
  std::vector<std::string> sameDevices;  // each port's sameDeviceKey
  for (const std::string& word : words) {
    std::string devicePath;
    std::optional<CatalogPort> listed;
    if (ResolvedPorts refused = devicePathOf(word, machine, devicePath, listed); refused.refusal != ExitCode::Success)
      return refused;
    PortDevice device;
    const PortOutcome inspected = inspectPortDevice(devicePath, machine.listingRoot, device);
    // With mayBeAbsent, a missing device is still accepted; its entry is the path's last
    // component, so /dev/ttyUSB3 gives ttyUSB3.
    if (inspected == PortError::NotFound && mayBeAbsent) {
      device.entry = std::filesystem::path(devicePath).filename().string();
    } else if (inspected.failed()) {
      return {refusalOf(inspected), word + ": " + inspected.detail, {}};
    }
    const std::string same = sameDeviceKey(devicePath);
    // sameDevices and resolved.ports grow in step, so index i names the earlier word for the same
    // key. Two forms of one device are thus refused.
    for (std::size_t i = 0; i < sameDevices.size(); ++i)
      if (sameDevices[i] == same)
        return {ExitCode::Usage, word + " names the same port as " + resolved.ports[i].name + " (" + same + ")", {}};
    sameDevices.push_back(same);
    // A listed port keeps what the list knows of it (on Windows its driver's name, which tells a
    // USB bridge and its latency timer).
    CatalogPort port = listed.value_or(CatalogPort{word, devicePath, device.entry, device.usbBridge, device.entry});
    // Even a listed port, or one found by a selector, carries the word as given rather than the
    // catalog's name.
    port.name = word;
    resolved.ports.push_back(std::move(port));
  }
  return resolved;
}
