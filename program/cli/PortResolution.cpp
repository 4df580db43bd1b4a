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
    if (word.rfind(prefix, 0) == 0) return Selector{key, word.substr(prefix.size())};
  }
  return std::nullopt;
}

// The word as a device path: a selector's match, a listed name's device, or the word itself.
ResolvedPorts devicePathOf(const std::string& word, const PortMachine& machine, std::string& devicePath) {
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
    if (matches.size() > 1)
      return {ExitCode::Usage, word + " matches " + std::to_string(matches.size()) +
                                   " ports (" + matches[0] + ", " + matches[1] + "); name one by its path", {}};
    devicePath = matches.front();
    return {};
  }
  if (portNumberFromName(word) != 0 && word.find('/') == std::string::npos) {
    const auto listed = machine.catalog->devicePathFor(word);
    if (!listed) return {ExitCode::PortUnusable, word + ": no such port in the list (see the list command)", {}};
    devicePath = *listed;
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
  std::vector<std::string> sameDevices;  // each port's device with links followed
  for (const std::string& word : words) {
    std::string devicePath;
    if (ResolvedPorts refused = devicePathOf(word, machine, devicePath); refused.refusal != ExitCode::Success)
      return refused;
    PortDevice device;
    const PortOutcome inspected = inspectPortDevice(devicePath, machine.listingRoot, device);
    if (inspected == PortError::NotFound && mayBeAbsent) {
      device.entry = std::filesystem::path(devicePath).filename().string();
    } else if (inspected.failed()) {
      return {refusalOf(inspected), word + ": " + inspected.detail, {}};
    }
    std::error_code error;
    const std::string same = std::filesystem::canonical(devicePath, error).string();
    for (std::size_t i = 0; i < sameDevices.size(); ++i)
      if (!error && sameDevices[i] == same)
        return {ExitCode::Usage, word + " names the same port as " + resolved.ports[i].name + " (" + same + ")", {}};
    sameDevices.push_back(error ? devicePath : same);
    resolved.ports.push_back({word, devicePath, device.entry, device.usbBridge, device.entry});
  }
  return resolved;
}
