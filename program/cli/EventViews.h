#pragma once
// The views of the devices' event stream: on a terminal one line per device redrawn in place,
// elsewhere plain lines, or JSON Lines (--json); each ends with the summary of every port.
// Threads: deliver() on any device's threads, serialised by the view; summary() once all devices
// have ended.

#include <memory>
#include <string>
#include <vector>

#include "program/cli/DeviceEvent.h"
#include "program/cli/Output.h"

struct PortSummary {
  std::string port;
  DeviceResult result;
};

class EventView : public EventSink {
 public:
  virtual ~EventView() = default;
  virtual void summary(const std::vector<PortSummary>& ports, ExitCode code) = 0;
};

// `ports` as named, in order: the terminal view keeps one line for each.
std::unique_ptr<EventView> makeTerminalView(Output& output, const std::vector<std::string>& ports);
std::unique_ptr<EventView> makePlainView(Output& output);
std::unique_ptr<EventView> makeJsonView(Output& output);

// Seconds the rest of the image takes on the line at 38462 bit/s (10 bits a byte, each page with
// its two-byte acknowledgement), from the pages acknowledged so far.
double secondsLeftOnLine(std::size_t pagesDone);
