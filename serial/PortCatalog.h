#pragma once
// The machine's serial ports as COM names, and what the serial port element needs to know of each.
// On Linux: the tty devices (from libudev; a prepared tree by its folder) that have a `device`
// entry (hardware-backed; pseudo terminals have none), ttyUSB* first, then ttyACM*, then the
// rest, each group in natural order (name, then number); a ttyS* slot without a known UART is
// skipped; the i-th entry that passes the trial open, or that exists but may not be opened for
// lack of permission (so that the user can be told why), is COM<i> (1..255), its device
// <devRoot>/<entry>. The first table is built at the first listing or lookup; a re-list then
// follows the machine: a port that went away leaves, a new one (or one that was held before) is
// trial-opened and gets the next free number (the one it had earlier in the run, when that is
// free), and a listed port keeps its name and is not touched.
// Also on Linux: a known USB serial bridge (UsbSerialBridges.h) that is on the USB bus with no tty
// below it, while brltty is installed (BrlttyPresence.h), is told of in the notes, since brltty
// takes such adapters for Braille displays and the user otherwise sees no port and no reason.
// On Windows: see the constructor; the names are the system's. A port that another program holds
// (access denied at the trial open) is not listed, and any name opens "\\.\" + the name as
// taken, listed or not.
// A port whose trial failed is tried again at a re-list only when the caller says so (a device
// event), or once the re-list's `vainRetryAfter` has passed since that trial: a paired Bluetooth
// port's open takes seconds before it fails, and most re-lists come from the user opening the list.
// Threads: the first table is built once, by the first thread that asks for it (another thread
// that asks meanwhile waits for it, and built() tells any thread whether it is done); after that it
// is re-listed on one thread (the listing worker's). portFor and devicePathFor may be asked on any
// thread meanwhile: they read the table under a lock of its own. The trial opens of one listing run
// together, one thread per port tried.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "serial/SerialBackend.h"

struct CatalogPort {
  std::string name;        // "COM3"
  std::string devicePath;  // "/dev/ttyUSB2"
  std::string entry;       // "ttyUSB2"
  // A USB serial bridge (FTDI, CH340, CP210x, PL2303, ...): received bytes come in USB packets cut
  // by the bridge's latency timer, so one reply of the device may arrive in pieces.
  bool usbBridge = false;
  // What stays the same while the port is present (the entry on Linux, the name on Windows).
  std::string listingKey;
};

// What a re-list changed: names in the list's order.
struct ListingChange {
  std::vector<std::string> added;
  std::vector<std::string> removed;
  // A port that has just appeared could not be opened yet and is tried again at the next re-list.
  bool settling = false;
};

class PortCatalog {
 public:
  static constexpr std::size_t kMostPorts = 255;
  // How long the pieces of one reply are waited for on a bridge whose latency timer is `latency`:
  // 2 x latency + 2 ms, at least 5 ms. A reply cut by the timer reaches the host in packets up to
  // one timer period apart, each packet also waiting for the host's next 1-ms USB frame, and the
  // receive thread itself may wake late on a busy machine (up to 1.4 ms at the 99th percentile
  // under Wine here); a cut reply judged as two replies would end a good upload in the error view.
  // A whole acknowledgement does not wait for it (see ReplyCompleteness.h), so a generous gap costs
  // an upload nothing; only a reply that is cut and never completed, and the identification reply,
  // wait it out.
  static constexpr std::chrono::microseconds gatherGapForLatency(std::chrono::milliseconds latency) {
    return std::max<std::chrono::microseconds>(std::chrono::milliseconds(5), 2 * latency + std::chrono::milliseconds(2));
  }
  // The latency assumed for a bridge that does not tell its own (CH340, CP210x, PL2303).
  static constexpr std::chrono::milliseconds kUnknownBridgeLatency{2};
  // How long a port that appeared after the first listing may fail its trial open (held or denied)
  // before it is judged so: udev sets a new node's group and mode a moment after it appears, and
  // ModemManager probes a new adapter for a few seconds.
  static constexpr std::chrono::seconds kSettlingTime{5};

  // Where ports are listed, where their devices are opened, where lock files live. Linux: the sysfs
  // tty class folder, "/dev" and the UUCP lock folders; a listing root other than the system's is a
  // prepared tree, read as a small machine whose root is the listing root's parent folder: its USB
  // devices in "usb" there (laid out like /sys/bus/usb/devices), its installed programs below it as
  // below "/". Windows: the key under HKEY_LOCAL_MACHINE
  // whose text values name the ports (listed in the registry's own order, each name as the system
  // gives it), the device prefix "\\.\", no lock folders.
  explicit PortCatalog(std::string listingRoot = defaultListingRoot(), std::string devRoot = defaultDeviceRoot(),
                       std::vector<std::string> lockDirectories = defaultLockDirectories());
  static std::string defaultListingRoot();
  static std::string defaultDeviceRoot();
  static std::vector<std::string> defaultLockDirectories();

  const std::vector<CatalogPort>& ports();
  // Lists the machine's ports again (the first table first, if not built yet). A port whose trial
  // failed less than `vainRetryAfter` ago is left untried.
  ListingChange relist(std::chrono::steady_clock::duration vainRetryAfter = {});
  // Why present ports were left out of the listings so far, one line each ("/dev/ttyUSB0 is not
  // listed: ..."), and which adapters gave no port while something that takes them is installed
  // ("USB serial adapter 1a86:7523 (CH340) has no port: ..."), handed out once; a line is not made
  // again while its reason stays the same.
  std::vector<std::string> takeNotes();
  // The listed port of a name, the whole name compared without regard to ASCII letter case.
  std::optional<CatalogPort> portFor(std::string_view portName);
  std::optional<std::string> devicePathFor(std::string_view portName);
  const std::string& listingRoot() const { return listingRoot_; }
  // Where UUCP lock files are looked for and written.
  const std::vector<std::string>& lockDirectories() const { return lockDirectories_; }
  bool built() const;

  // Opens a device of the table, with the same checks as the listing's trial open.
  std::unique_ptr<SerialBackend> open(const std::string& devicePath, PortOutcome& outcome) const;
  // How long the receive thread keeps gathering after a piece of input on this port: for a USB
  // bridge its latency timer (read now, so after the open's low-latency request) or, where it
  // tells none, kUnknownBridgeLatency, made into a gap by gatherGapForLatency; for any other port
  // the gap of its kind (GatherGap.h: a UART's FIFO, a CDC device's USB frames).
  std::chrono::microseconds gatherGapFor(const CatalogPort& port) const;

  // A line for standard error when the port's latency timer makes the device's replies wait in the
  // adapter longer than they need: on Windows, an FTDI port whose timer (as set for the port, or
  // the driver's 16 ms) is above 2 ms, with how to lower it. Nothing elsewhere (Linux asks the
  // driver for its lowest latency at every open).
  std::optional<std::string> latencyAdviceFor(const CatalogPort& port) const;

  // The status-line sentence for a port the user may not open, naming the device and what grants
  // access (Windows-1251 text).
  static std::string accessDeniedText(const std::string& devicePath);

  // Tests: the device answers every open as a device the user has no permission for would (a
  // permission that root, who ignores file modes, cannot be denied otherwise). Before the listing.
  void denyAccessTo(const std::string& devicePath);
  // Tests: the device opens as it would again (any thread).
  void allowAccessTo(const std::string& devicePath);
  // Tests: the trial open of the device first runs `whileTrying` on the trial's own thread, so that
  // a test can keep that trial under way until it lets it go. Before the listing.
  void holdTrialOf(const std::string& devicePath, std::function<void()> whileTrying);

 private:
  // A port the system shows now; `name` is empty where the catalog numbers ports itself.
  struct PresentPort {
    std::string key;  // what stays the same while the port is present: the entry, or the system's name
    std::string name;
    std::string devicePath;
    std::string entry;
    bool usbBridge = false;
  };
  std::vector<PresentPort> presentPorts() const;
  // An adapter on the bus that gave no port, and the line that says what may have taken it.
  struct PortlessAdapter {
    std::string key;  // what stays the same while the adapter is plugged in; never a port's key
    std::string note;
  };
  // Known USB serial bridges with no port where the system shows a likely taker (Linux: brltty
  // installed); none elsewhere.
  std::vector<PortlessAdapter> portlessAdapters() const;
  // Notes for the portless adapters not told of yet; one that has just appeared settles first, as a
  // new port does (its tty may be on its way).
  void notePortlessAdapters(const std::vector<PortlessAdapter>& adapters,
                            std::chrono::steady_clock::time_point now, ListingChange& change);
  // The trial open of a port not listed yet: None or AccessDenied lists it.
  PortOutcome trial(const PresentPort& port) const;
  // The trial opens of the ports, all under way together; their outcomes in the ports' order.
  std::vector<PortOutcome> trialsOf(const std::vector<const PresentPort*>& candidates) const;
  // What the system tells of the program that holds a device ("" when it tells nothing).
  std::string holderOf(const std::string& devicePath) const;
  std::string nextFreeName(const std::string& key) const;
  ListingChange update(std::chrono::steady_clock::duration vainRetryAfter);
  bool accessDeniedTo(const std::string& devicePath) const;
  // The table as it stands, for threads other than the listing's.
  std::vector<CatalogPort> tableCopy();
  void build();
  PortOutcome tryOpen(const std::string& devicePath) const;

  std::string listingRoot_;
  std::string devRoot_;
  std::vector<std::string> lockDirectories_;
  mutable std::mutex accessMutex_;
  std::set<std::string> accessDenied_;  // guarded by accessMutex_
  std::map<std::string, std::function<void()>> trialHolds_;  // by device
  std::once_flag builtOnce_;
  mutable std::mutex builtMutex_;
  bool built_ = false;
  // Changed by the listing's thread under tableMutex_, read there without it.
  mutable std::mutex tableMutex_;
  std::vector<CatalogPort> ports_;
  std::vector<std::string> notes_;
  std::map<std::string, std::string> lastNoteOf_;  // by key: a note is not repeated while it holds
  // Every number a key was given in this run, so that a port plugged in again gets its old name.
  std::map<std::string, std::string> namesGiven_;
  bool listedOnce_ = false;
  std::set<std::string> presentAtLastListing_;  // keys
  std::map<std::string, std::chrono::steady_clock::time_point> settlingUntil_;  // by key
  std::map<std::string, std::chrono::steady_clock::time_point> triedInVainAt_;  // by key
};
