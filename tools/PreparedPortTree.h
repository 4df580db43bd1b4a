#pragma once
// A prepared port tree in a temporary folder: a sysfs root whose entries ttyUSB0, ttyUSB1, ...
// have a `device` entry, a dev root whose entries point at the given terminals, and a lock folder
// of its own. A catalog over it lists the terminals as COM1, COM2, ... in the order given, so the
// tool can be pointed at pseudo terminals (tests, the demo, the benchmark).
// Threads: made and removed on one thread; the catalog it hands out is the tool's.

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PortCatalog;

// Entries that look like the ports of a USB serial bridge: a `device/driver` link to the driver and,
// when given, the FTDI latency_timer attribute. The catalog then gathers received pieces as on
// such a port, on a pseudo terminal.
struct BridgeLook {
  std::string driver = "ftdi_sio";
  std::optional<unsigned> latencyTimerMs = 1;
};

class PreparedPortTree {
 public:
  explicit PreparedPortTree(const std::vector<std::string>& terminalPaths,
                            const std::optional<BridgeLook>& bridge = std::nullopt);
  ~PreparedPortTree() noexcept;
  PreparedPortTree(const PreparedPortTree&) = delete;
  PreparedPortTree& operator=(const PreparedPortTree&) = delete;

  std::shared_ptr<PortCatalog> catalog() const;
  // A port that comes and goes while the tool runs: its sysfs entry and device node made, or
  // taken away (the node first, as the kernel does).
  void plugIn(const std::string& entry, const std::string& terminalPath);
  void unplug(const std::string& entry);
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};
