#pragma once
// The machine's USB devices, with whether any tty lies below each, so that the catalog can tell of
// a USB serial bridge that is on the bus but gave no port. Two sources give the same facts, as for
// the ttys (TtyListing.h): libudev's enumeration of the running system, and a walk of a folder
// laid out like /sys/bus/usb/devices beside one laid out like the sysfs tty class (the tests'
// prepared trees).
// Thread: any; each call reads the system afresh.

#include <cstdint>
#include <string>
#include <vector>

struct UsbDeviceEntry {
  std::string name;  // the device's place on the bus: "1-1.2"
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
  // Some tty device has this USB device among its ancestors.
  bool hasTty = false;
};

// The devices by name. Interfaces are not devices here; hubs (the root hubs too) are.
std::vector<UsbDeviceEntry> usbDevicesFromUdev();
// A device is an entry with idVendor and idProduct; a tty of `ttyListingRoot` lies below it when
// its `device` link resolves to a path inside the device's own (resolved) folder.
std::vector<UsbDeviceEntry> usbDevicesFromFolder(const std::string& usbDevicesRoot, const std::string& ttyListingRoot);
