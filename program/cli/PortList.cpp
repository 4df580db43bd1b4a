/*
 * Prints each serial port the catalog lists, with the USB adapter found under the same device key,
 * then the catalog's notes on ports it cannot use. In watch mode it waits on Wakeups, which a
 * signal or the port watcher tells. After each wake it relists and prints removed names with "- ",
 * added ports with "+ " and any new notes, until an interruption ends it.
 */
#include "PortList.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "program/cli/Interruption.h"
#include "program/cli/Wakeups.h"
#include "serial/PortAdapter.h"
#include "serial/PortWatcher.h"

namespace {

// Used only when the watcher cannot watch: take() then returns after this long with nothing told,
// and the loop relists anyway.
constexpr std::chrono::milliseconds kUnwatchedRelistInterval{1000};

// "COM1  /dev/ttyUSB0  0403:6001 FTDI FT232R USB UART serial=A5069RR4 usb=1-1.4"
std::string portLine(const CatalogPort& port, const std::map<std::string, PortDevice>& devices) {
  std::string line = port.name + "  " + port.devicePath;
  const auto device = devices.find(sameDeviceKey(port.devicePath));
  if (device == devices.end() || !device->second.adapter) return line + "  (no USB adapter)";
  const PortAdapter& adapter = *device->second.adapter;
  line += "  " + adapterIdText(adapter);
  if (!adapter.maker.empty()) line += " " + adapter.maker;
  if (!adapter.model.empty()) line += " " + adapter.model;
  if (!adapter.serialNumber.empty()) line += " serial=" + adapter.serialNumber;
  line += " usb=" + adapter.usbPath;
  return line;
}

std::map<std::string, PortDevice> devicesByEntry(const PortMachine& machine) {
  std::map<std::string, PortDevice> devices;
  for (PortDevice& device : portDevices(machine.listingRoot, machine.devRoot))
    devices[sameDeviceKey(device.devicePath)] = device;
  return devices;
}

void print(const std::string& line) {
  // Flushing after every line lets a reader on a pipe see each change as soon as it is printed.
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int listPorts(const PortMachine& machine, bool watch) {
  PortCatalog& catalog = *machine.catalog;
  std::map<std::string, PortDevice> devices = devicesByEntry(machine);
  for (const CatalogPort& port : catalog.ports()) print(portLine(port, devices));
  for (const std::string& note : catalog.takeNotes()) print("not usable: " + note);
  if (!watch) return 0;

  Wakeups wakeups;
  Interruption interruption([&wakeups] { wakeups.tellInterrupted(); });
  PortWatcher watcher(machine.listingRoot, [&wakeups] { wakeups.tellPortsChanged(); });
  // Where the system tells nothing of ports that come and go, the list is read again now and then.
  const std::chrono::milliseconds unwatchedRelist = watcher.watching() ? std::chrono::milliseconds::max()
                                                                       : kUnwatchedRelistInterval;
  for (;;) {
    const Wakeups::Taken taken = wakeups.take(unwatchedRelist);
    // A timeout or any other wake still relists; only an interruption ends the loop.
    if (taken.interrupted) break;
    const ListingChange change = catalog.relist();
    // The devices are read again so that the lines of added ports show the adapters present now.
    devices = devicesByEntry(machine);
    for (const std::string& name : change.removed) print("- " + name);
    for (const CatalogPort& port : catalog.ports())
      if (std::find(change.added.begin(), change.added.end(), port.name) != change.added.end())
        print("+ " + portLine(port, devices));
    for (const std::string& note : catalog.takeNotes()) print("not usable: " + note);
    // While the catalog reports the listing as settling, the watcher is asked to tell again after
    // 500 ms, so a later state still gets listed.
    if (change.settling) watcher.tellAgainAfter(std::chrono::milliseconds(500));
  }
  return static_cast<int>(ExitCode::Interrupted);
}
