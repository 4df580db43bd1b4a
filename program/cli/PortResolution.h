#pragma once
// From the PORT words of the command line to the devices to open, judged before any device is
// touched: a device path (links such as /dev/serial/by-id/... followed), a listed name (COM3), or
// a selector by the adapter (serial=A5069RR4, usb=1-1.4). A word that names no port, a path that
// is not a serial terminal, and two words for one device are refused with the reason.

#include <memory>
#include <string>
#include <vector>

#include "program/cli/ExitCode.h"
#include "serial/PortCatalog.h"

struct PortMachine {
  std::string listingRoot;  // the tty class ("/sys/class/tty", or a prepared tree)
  std::string devRoot;
  std::shared_ptr<PortCatalog> catalog;
};

struct ResolvedPorts {
  ExitCode refusal = ExitCode::Success;  // Usage or PortUnusable when a word was refused
  std::string reason;
  std::vector<CatalogPort> ports;  // in the order named; `name` holds the word as given
};

// `mayBeAbsent`: a path that names nothing yet is taken (a device plugged in later, --wait).
ResolvedPorts resolvePorts(const std::vector<std::string>& words, const PortMachine& machine, bool mayBeAbsent = false);
