#include "PortList.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <map>

#include "program/cli/Interruption.h"
#include "serial/PortAdapter.h"
#include "serial/PortWatcher.h"

namespace {

// "COM1  /dev/ttyUSB0  0403:6001 FTDI FT232R USB UART serial=A5069RR4 usb=1-1.4"
std::string portLine(const CatalogPort& port, const std::map<std::string, PortDevice>& devices) {
  std::string line = port.name + "  " + port.devicePath;
  const auto device = devices.find(port.entry);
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
  for (PortDevice& device : portDevices(machine.listingRoot, machine.devRoot)) devices[device.entry] = device;
  return devices;
}

void print(const std::string& line) {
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

  Interruption interruption;
  int changed[2];
  if (::pipe2(changed, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  {
    PortWatcher watcher(machine.listingRoot, [&] {
      const unsigned char byte = 1;
      [[maybe_unused]] const ssize_t told = ::write(changed[1], &byte, 1);
    });
    for (;;) {
      pollfd waits[] = {{changed[0], POLLIN, 0}, {interruption.signalled(), POLLIN, 0}};
      if (::poll(waits, 2, -1) < 0) continue;
      if (waits[1].revents & POLLIN) break;
      unsigned char byte = 0;
      while (::read(changed[0], &byte, 1) == 1) {
      }
      const ListingChange change = catalog.relist();
      devices = devicesByEntry(machine);
      for (const std::string& name : change.removed) print("- " + name);
      for (const CatalogPort& port : catalog.ports())
        if (std::find(change.added.begin(), change.added.end(), port.name) != change.added.end())
          print("+ " + portLine(port, devices));
      for (const std::string& note : catalog.takeNotes()) print("not usable: " + note);
      if (change.settling) watcher.tellAgainAfter(std::chrono::milliseconds(500));
    }
  }
  ::close(changed[0]);
  ::close(changed[1]);
  return static_cast<int>(ExitCode::Interrupted);
}
