// Hardware-backed terminals from libudev (the running system) or from a sysfs-like folder.


#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <tuple>

#include "TtyListing.h"
#include "UdevHandles.h"

namespace fs = std::filesystem;

namespace {

// Drivers of USB serial bridges, besides anything on the usb-serial bus.
constexpr std::array kBridgeDrivers = {"ftdi_sio", "ch341-uart", "ch341", "cp210x", "pl2303"};

bool isBridge(const std::string& subsystem, const std::string& driver) {
  return subsystem == "usb-serial" ||
         std::find(kBridgeDrivers.begin(), kBridgeDrivers.end(), driver) != kBridgeDrivers.end();
}

// The last part of what a sysfs link points at ("ftdi_sio" for .../drivers/ftdi_sio), or "".
std::string linkedName(const fs::path& link) {
  std::error_code error;
  const fs::path target = fs::canonical(link, error);
  return error ? std::string() : target.filename().string();
}

struct ListingKey {
  int group;           // 0 ttyUSB, 1 ttyACM, 2 the rest
  std::string prefix;  // the name without its trailing number
  long number;         // the trailing number; -1 without one
};

ListingKey keyOf(const std::string& name) {
  std::size_t digitsAt = name.size();
  while (digitsAt > 0 && name[digitsAt - 1] >= '0' && name[digitsAt - 1] <= '9') --digitsAt;
  std::string prefix = name.substr(0, digitsAt);
  long number = -1;
  if (digitsAt < name.size() && name.size() - digitsAt <= 9) number = std::stol(name.substr(digitsAt));
  const int group = prefix == "ttyUSB" ? 0 : prefix == "ttyACM" ? 1 : 2;
  return {group, std::move(prefix), number};
}

}  // namespace

void sortForListing(std::vector<TtyEntry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const TtyEntry& a, const TtyEntry& b) {
    const ListingKey ka = keyOf(a.name), kb = keyOf(b.name);
    return std::tie(ka.group, ka.prefix, ka.number, a.name) < std::tie(kb.group, kb.prefix, kb.number, b.name);
  });
}

std::vector<TtyEntry> ttyEntriesFromUdev(const std::string& devRoot) {
  std::vector<TtyEntry> entries;
  const UdevPtr<udev> context(udev_new());
  if (!context) return entries;
  const UdevPtr<udev_enumerate> enumeration(udev_enumerate_new(context.get()));
  if (!enumeration || udev_enumerate_add_match_subsystem(enumeration.get(), "tty") < 0 ||
      udev_enumerate_scan_devices(enumeration.get()) < 0)
    return entries;
  for (udev_list_entry* item = udev_enumerate_get_list_entry(enumeration.get()); item;
       item = udev_list_entry_get_next(item)) {
    const UdevPtr<udev_device> tty(udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(item)));
    if (!tty) continue;
    // Hardware-backed: the class entry has a `device` link to its parent (virtual terminals,
    // consoles and pseudo terminals have none).
    std::error_code ignored;
    const fs::path syspath = udevText(udev_device_get_syspath(tty.get()));
    if (!fs::exists(syspath / "device", ignored)) continue;
    const std::string name = udevText(udev_device_get_sysname(tty.get()));
    if (name.empty()) continue;
    const std::string node = udevText(udev_device_get_devnode(tty.get()));
    // The parent is owned by the child device.
    udev_device* parent = udev_device_get_parent(tty.get());
    const bool bridge = parent && isBridge(udevText(udev_device_get_subsystem(parent)), udevText(udev_device_get_driver(parent)));
    entries.push_back({name, node.empty() ? (fs::path(devRoot) / name).string() : node, bridge});
  }
  sortForListing(entries);
  return entries;
}

std::vector<TtyEntry> ttyEntriesFromFolder(const std::string& listingRoot, const std::string& devRoot) {
  std::vector<TtyEntry> entries;
  std::error_code error;
  for (fs::directory_iterator it(listingRoot, error), end; !error && it != end; it.increment(error)) {
    const fs::path device = it->path() / "device";
    std::error_code ignored;
    if (!fs::exists(device, ignored)) continue;
    const std::string name = it->path().filename().string();
    entries.push_back({name, (fs::path(devRoot) / name).string(),
                       isBridge(linkedName(device / "subsystem"), linkedName(device / "driver"))});
  }
  sortForListing(entries);
  return entries;
}
