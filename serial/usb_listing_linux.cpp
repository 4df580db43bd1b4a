// USB devices and whether a tty came of them, from libudev (the running system) or from sysfs-like
// folders.


#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>

#include "UdevHandles.h"
#include "UsbListing.h"

namespace fs = std::filesystem;

namespace {

// A four-digit hexadecimal id as sysfs writes idVendor and idProduct ("1a86").
std::optional<std::uint16_t> usbIdFrom(const std::string& text) {
  // Trailing blanks and newlines are cut. An empty or all-blank text makes find_last_not_of return
  // npos, which wraps to an end of 0 and is rejected below.
  const std::size_t end = text.find_last_not_of(" \t\r\n") + 1;
  std::uint16_t id = 0;
  // Parsed as base 16, so any trailing non-hex character or a value over 0xFFFF fails: "1a86\n"
  // gives 0x1A86 but "1a86x" gives nothing.
  const auto [stop, error] = std::from_chars(text.data(), text.data() + end, id, 16);
  if (end == 0 || error != std::errc() || stop != text.data() + end) return std::nullopt;
  return id;
}

// Empty when the file is missing or unreadable, which usbIdFrom then rejects.
std::string firstLineOf(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

void sortByName(std::vector<UsbDeviceEntry>& devices) {
  std::sort(devices.begin(), devices.end(),
            [](const UsbDeviceEntry& a, const UsbDeviceEntry& b) { return a.name < b.name; });
}

// `inner` is `outer` or lies inside it, compared part by part ("1-1" does not hold "1-10").
bool liesWithin(const fs::path& inner, const fs::path& outer) {
  // std::mismatch walks whole path parts. For /a/1-1 and /a/1-10/tty, the parts differ at 1-1
  // versus 1-10, so stop is not outer's end.
  const auto [stop, ignored] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return stop == outer.end();
}

using UdevEnumerationPtr = UdevPtr<udev_enumerate>;

// Returns null when the enumerator cannot be made, filtered or scanned, and callers then return an
// empty list.
UdevEnumerationPtr scanOfSubsystem(udev* context, const char* subsystem) {
  UdevEnumerationPtr enumeration(udev_enumerate_new(context));
  if (!enumeration || udev_enumerate_add_match_subsystem(enumeration.get(), subsystem) < 0 ||
      udev_enumerate_scan_devices(enumeration.get()) < 0)
    return nullptr;
  return enumeration;
}

// The system paths of every USB device that some tty lies below (its own and every hub above it).
std::set<std::string> usbDevicesAboveTtys(udev* context) {
  std::set<std::string> above;
  const UdevEnumerationPtr ttys = scanOfSubsystem(context, "tty");
  if (!ttys) return above;
  // Every usb_device ancestor of each tty is added, so a hub whose children hold ttys counts too.
  for (udev_list_entry* item = udev_enumerate_get_list_entry(ttys.get()); item; item = udev_list_entry_get_next(item)) {
    const UdevPtr<udev_device> tty(udev_device_new_from_syspath(context, udev_list_entry_get_name(item)));
    if (!tty) continue;
    // Ancestors are owned by the child device.
    for (udev_device* usbDevice = udev_device_get_parent_with_subsystem_devtype(tty.get(), "usb", "usb_device");
         usbDevice; usbDevice = udev_device_get_parent_with_subsystem_devtype(usbDevice, "usb", "usb_device"))
      above.insert(udevText(udev_device_get_syspath(usbDevice)));
  }
  return above;
}

}  // namespace

std::vector<UsbDeviceEntry> usbDevicesFromUdev() {
  std::vector<UsbDeviceEntry> devices;
  const UdevPtr<udev> context(udev_new());
  if (!context) return devices;
  const UdevEnumerationPtr usb = scanOfSubsystem(context.get(), "usb");
  if (!usb) return devices;
  // Built once up front, so each USB device becomes a lookup by system path instead of a fresh tty
  // scan.
  const std::set<std::string> aboveTtys = usbDevicesAboveTtys(context.get());
  for (udev_list_entry* item = udev_enumerate_get_list_entry(usb.get()); item; item = udev_list_entry_get_next(item)) {
    const UdevPtr<udev_device> device(udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(item)));
    // Interfaces and other non-device entries of the usb subsystem are skipped, since only
    // usb_device entries carry idVendor and idProduct.
    if (!device || udevText(udev_device_get_devtype(device.get())) != "usb_device") continue;
    const auto vendor = usbIdFrom(udevText(udev_device_get_sysattr_value(device.get(), "idVendor")));
    const auto product = usbIdFrom(udevText(udev_device_get_sysattr_value(device.get(), "idProduct")));
    // A device lacking either id is left out.
    if (!vendor || !product) continue;
    devices.push_back({udevText(udev_device_get_sysname(device.get())), *vendor, *product,
                       aboveTtys.count(udevText(udev_device_get_syspath(device.get()))) > 0});
  }
  sortByName(devices);
  return devices;
}

std::vector<UsbDeviceEntry> usbDevicesFromFolder(const std::string& usbDevicesRoot, const std::string& ttyListingRoot) {
  std::vector<fs::path> ttyDevices;
  std::error_code error;
  for (fs::directory_iterator it(ttyListingRoot, error), end; !error && it != end; it.increment(error)) {
    std::error_code unresolved;
    // Each tty's device link is resolved to its real folder so it can be compared with canonical
    // USB folders. Ttys without the link are dropped.
    const fs::path device = fs::canonical(it->path() / "device", unresolved);
    if (!unresolved) ttyDevices.push_back(device);
  }
  std::vector<UsbDeviceEntry> devices;
  for (fs::directory_iterator it(usbDevicesRoot, error), end; !error && it != end; it.increment(error)) {
    const auto vendor = usbIdFrom(firstLineOf(it->path() / "idVendor"));
    const auto product = usbIdFrom(firstLineOf(it->path() / "idProduct"));
    std::error_code unresolved;
    // Entries under the root may be links, so the canonical form is needed to compare them with
    // the resolved tty paths.
    const fs::path folder = fs::canonical(it->path(), unresolved);
    if (!vendor || !product || unresolved) continue;
    // A tty anywhere below the folder counts, so hubs above a serial adapter also get hasTty.
    const bool hasTty = std::any_of(ttyDevices.begin(), ttyDevices.end(),
                                    [&](const fs::path& tty) { return liesWithin(tty, folder); });
    devices.push_back({it->path().filename().string(), *vendor, *product, hasTty});
  }
  sortByName(devices);
  return devices;
}
