#include "RecordedFacts.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "elements/Cp1251.h"
#include "identify/hiMultiElementEx_25386E0.h"
#include "serial/PortAdapter.h"

std::string recordedDeviceWord(const std::string& word) {
  return utf8FromCp1251(std::string_view(word).substr(0, kLongestShownWord));
}

AdapterDetails adapterDetailsOf(const CatalogPort& port, const std::string& listingRoot, const std::string& devRoot) {
  // The port as listed (port names on Windows are the same names whatever their letter case), or
  // a path that leads to the same device (a link in /dev/serial/by-id, a selector's find).
  const std::string portKey = sameDeviceKey(port.devicePath);
  const auto samePort = [&](const PortDevice& device) {
    return std::equal(device.entry.begin(), device.entry.end(), port.entry.begin(), port.entry.end(),
                      [](char a, char b) {
                        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                      }) ||
           sameDeviceKey(device.devicePath) == portKey;
  };
  for (const PortDevice& device : portDevices(listingRoot, devRoot)) {
    if (!samePort(device) || !device.adapter) continue;
    const PortAdapter& adapter = *device.adapter;
    return {.usbId = adapterIdText(adapter),
            .maker = adapter.maker,
            .serialNumber = adapter.serialNumber,
            .usbPath = adapter.usbPath};
  }
  return {};
}
