#pragma once
// What stands behind a port's device: the USB adapter it belongs to (vendor:product, maker,
// serial number, place on the bus), so that a port can be named by its adapter rather than by a
// number that moves with hub order, and whether the device is a serial terminal at all.
// Linux: sysfs attributes of the tty's USB parent (port_adapter_linux.cpp); Windows: the system's
// device tree (SetupAPI: the Ports class and each port's USB parent, port_adapter_win32.cpp), best
// effort: a port whose parents tell nothing has no adapter.
// Threads: any; each call reads the system afresh.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serial/SerialBackend.h"

struct PortAdapter {
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
  std::string maker;         // the adapter's manufacturer string, if it gives one
  std::string model;         // its product string
  std::string serialNumber;  // its USB serial number, if it has one
  std::string usbPath;       // its place on the bus: "1-1.4"
};

// A serial device as the command line reaches it.
struct PortDevice {
  std::string devicePath;  // as it is opened: the path given, or the one a selector found
  std::string entry;       // the kernel's name after links are followed ("ttyUSB0"); the name elsewhere
  bool usbBridge = false;
  std::optional<PortAdapter> adapter;
};

// The device behind a path (links followed), judged without writing a byte: NotFound when nothing
// is there, NotATerminal for a regular file, a FIFO, /dev/null or a disk (Windows: anything that
// opens but takes no line settings, such as a file or NUL). `listingRoot` is where the tty class
// lives (a prepared tree in tests).
PortOutcome inspectPortDevice(const std::string& devicePath, const std::string& listingRoot, PortDevice& device);

// The hardware-backed serial devices of the machine with their adapters, in listing order.
std::vector<PortDevice> portDevices(const std::string& listingRoot, const std::string& devRoot);

// What two paths of one device have in common (Linux: the path with links followed; Windows: the
// port's name in capitals, "\\.\com3" and "COM3" alike), so that a device named twice is seen.
std::string sameDeviceKey(const std::string& devicePath);

// "0403:6001", lower-case hex.
std::string adapterIdText(const PortAdapter& adapter);
