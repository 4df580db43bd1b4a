#pragma once
// The machine's hardware-backed terminals (tty class entries with a parent device; pseudo
// terminals and virtual consoles have none), as the port catalog lists them on Linux. Two sources
// give the same facts: libudev's enumeration of the running system, and a walk of a folder laid out
// like the sysfs tty class (the tests' prepared trees, which libudev cannot be pointed at).
// Thread: any; each call reads the system afresh.

#include <string>
#include <vector>

struct TtyEntry {
  std::string name;        // "ttyUSB0"
  std::string devicePath;  // the device node: "/dev/ttyUSB0"
  // A USB serial bridge (on the usb-serial bus, or driven by a bridge driver).
  bool usbBridge = false;
};

// The entries in listing order: ttyUSB*, then ttyACM*, then the rest, each group by name, then
// number.
std::vector<TtyEntry> ttyEntriesFromUdev(const std::string& devRoot);
std::vector<TtyEntry> ttyEntriesFromFolder(const std::string& listingRoot, const std::string& devRoot);
void sortForListing(std::vector<TtyEntry>& entries);
