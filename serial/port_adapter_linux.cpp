// Adapters of ttys from sysfs: the tty's `device` link leads into the USB device tree, whose first
// ancestor with idVendor is the adapter.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "PortAdapter.h"
#include "TtyListing.h"

namespace fs = std::filesystem;

namespace {

// A missing or unreadable file gives an empty string. Only the first line is kept, without its
// newline.
std::string firstLineOf(const fs::path& file) {
  std::ifstream stream(file);
  std::string line;
  std::getline(stream, line);
  return line;
}

std::optional<std::uint16_t> hexWordOf(const fs::path& file) {
  const std::string text = firstLineOf(file);
  // A text that is empty, longer than four characters, or rejected by stoul gives nullopt.
  if (text.empty() || text.size() > 4) return std::nullopt;
  try {
    return static_cast<std::uint16_t>(std::stoul(text, nullptr, 16));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A few levels up from the tty's device: usb-serial port, interface, then the USB device.
constexpr int kLevelsToAdapter = 4;

// Resolves the tty's device link and climbs at most four folders, stopping at the filesystem root.
// The first folder with a readable idVendor is taken as the USB device. Its other fields are read
// even when absent (giving empty text or product 0), and its folder name becomes the bus place.
std::optional<PortAdapter> adapterOf(const fs::path& ttyClassEntry) {
  std::error_code error;
  fs::path folder = fs::canonical(ttyClassEntry / "device", error);
  for (int level = 0; !error && level < kLevelsToAdapter && folder.has_relative_path(); ++level) {
    if (const auto vendor = hexWordOf(folder / "idVendor")) {
      PortAdapter adapter;
      adapter.vendor = *vendor;
      adapter.product = hexWordOf(folder / "idProduct").value_or(0);
      adapter.maker = firstLineOf(folder / "manufacturer");
      adapter.model = firstLineOf(folder / "product");
      adapter.serialNumber = firstLineOf(folder / "serial");
      adapter.usbPath = folder.filename().string();
      return adapter;
    }
    folder = folder.parent_path();
  }
  return std::nullopt;
}

}  // namespace

PortOutcome inspectPortDevice(const std::string& devicePath, const std::string& listingRoot, PortDevice& device) {
  struct stat file{};
  // stat fails before any open is tried: EACCES becomes AccessDenied, and every other error
  // becomes NotFound.
  if (::stat(devicePath.c_str(), &file) != 0) {
    const int error = errno;
    return {error == EACCES ? PortError::AccessDenied : PortError::NotFound,
            devicePath + ": " + std::system_category().message(error)};
  }
  if (!S_ISCHR(file.st_mode)) return {PortError::NotATerminal, devicePath + " is not a serial terminal"};
  // Read-only and non-blocking: judging a character device this way writes nothing and waits for
  // no carrier; isatty tells a terminal from /dev/null, /dev/zero and the like.
  const int fd = ::open(devicePath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    // EPERM counts as a permission failure, like EACCES. ENXIO and ENODEV count as NotFound, like
    // ENOENT, and any other error is Failed.
    const PortError kind = error == EACCES || error == EPERM ? PortError::AccessDenied
                           : error == EBUSY                  ? PortError::Busy
                           : error == ENOENT || error == ENXIO || error == ENODEV ? PortError::NotFound
                                                                                  : PortError::Failed;
    return {kind, devicePath + ": " + std::system_category().message(error)};
  }
  const bool terminal = ::isatty(fd) == 1;
  ::close(fd);
  if (!terminal) return {PortError::NotATerminal, devicePath + " is not a serial terminal"};

  device.devicePath = devicePath;
  // The key resolves symbolic links, so a link to a tty yields the tty's own entry name.
  device.entry = fs::path(sameDeviceKey(devicePath)).filename().string();
  const fs::path classEntry = fs::path(listingRoot) / device.entry;
  // The whole folder is walked and the last entry with that name wins. With no match, usbBridge
  // keeps whatever value the caller left in device.
  for (const TtyEntry& tty : ttyEntriesFromFolder(listingRoot, "/dev"))
    if (tty.name == device.entry) device.usbBridge = tty.usbBridge;
  device.adapter = adapterOf(classEntry);
  return {};
}

// Opens nothing: each listed tty becomes a device whose adapter is looked up from the listing
// folder.
std::vector<PortDevice> portDevices(const std::string& listingRoot, const std::string& devRoot) {
  std::vector<PortDevice> devices;
  for (const TtyEntry& tty : ttyEntriesFromFolder(listingRoot, devRoot))
    devices.push_back({tty.devicePath, tty.name, tty.usbBridge, adapterOf(fs::path(listingRoot) / tty.name)});
  return devices;
}

std::string sameDeviceKey(const std::string& devicePath) {
  std::error_code error;
  const fs::path resolved = fs::canonical(devicePath, error);
  // A path that cannot be resolved is its own key, unchanged.
  return error ? devicePath : resolved.string();
}
