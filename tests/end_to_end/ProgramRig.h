#pragma once
// The whole program in this process, run as a user runs it, with a port list holding the given
// simulated devices as COM1, COM2, ... (each the device simulator on the master of a pseudo
// terminal in this process).

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "program/hiSimpleForm_24C8870.h"
#include "tests/end_to_end/ProgramRun.h"
#include "tests/end_to_end/UserActions.h"
#include "tests/end_to_end/WindowViews.h"
#include "tools/DeviceSimulator.h"
#include "tools/PreparedPortTree.h"
#include "tools/PseudoTerminal.h"

class ProgramRig {
 public:
  using Timing = ProgramTiming;

  // How the catalog sees the ports: as a USB bridge's (gathering received pieces), and which of
  // them the user may not open.
  struct Ports {
    std::optional<BridgeLook> bridge;
    std::vector<std::size_t> accessDenied;
    // Devices whose port is not there when the program starts (see plugIn).
    std::vector<std::size_t> pluggedInLater;
  };

  ProgramRig(std::vector<DeviceSettings> devices, Timing timing, Ports ports = {});
  explicit ProgramRig(std::vector<DeviceSettings> devices) : ProgramRig(std::move(devices), Timing{}) {}
  ~ProgramRig() noexcept;

  // Runs the program with no argument; `session` acts as the user once the message loop runs (and,
  // unless told otherwise, the first listing's ports are in the list) and should end by closing
  // the window (a window left open is closed after it). Returns the exit code.
  int run(const std::function<void(TClassSimpleForm_24C8870&)>& session,
          SessionStart start = SessionStart::AfterListing);

  DeviceSimulator& device(std::size_t index) { return *devices_.at(index); }
  const std::string& terminalPath(std::size_t index) const { return lines_.at(index)->slavePath(); }
  // The device the catalog lists for the port at `index` (a link to its pseudo terminal).
  std::string devicePath(std::size_t index) const;
  // The port of the device at `index` appears in, or goes from, the machine's view (its entry
  // ttyUSB<index>), while the program runs.
  void plugIn(std::size_t index);
  void unplug(std::size_t index);
  // The trial open of the port at `index` first runs `whileTrying` (on the trial's thread). Before run.
  void holdTrialOf(std::size_t index, std::function<void()> whileTrying);
  // The device's end of the line, for bytes the simulator would not send by itself.
  int deviceEnd(std::size_t index) const { return lines_.at(index)->masterFd(); }

 private:
  std::vector<std::unique_ptr<PseudoTerminal>> lines_;
  std::unique_ptr<PreparedPortTree> tree_;
  std::shared_ptr<PortCatalog> catalog_;
  std::vector<std::unique_ptr<DeviceSimulator>> devices_;
  Timing timing_;
};

// Holds a port the way another program would (an exclusive flock) for as long as it lives.
class PortHeldElsewhere {
 public:
  explicit PortHeldElsewhere(const std::string& path);
  ~PortHeldElsewhere() noexcept;
  PortHeldElsewhere(const PortHeldElsewhere&) = delete;
  PortHeldElsewhere& operator=(const PortHeldElsewhere&) = delete;
  bool holding() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The image the build embeds, read from its file.
std::string firmwareFileBytes();
std::string text(const std::vector<std::uint8_t>& bytes);
