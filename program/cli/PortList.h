#pragma once
// The list command: the ports as the window lists them, one a line, with their adapters, and the
// ports that are present but cannot be used, with why. With --watch it goes on printing the ports
// that come and go until a signal ends it.

#include "program/cli/PortResolution.h"

int listPorts(const PortMachine& machine, bool watch);
