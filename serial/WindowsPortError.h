#pragma once
// The one place where Windows error codes become PortError, with the system's own words for them.
// Windows builds only; the codes are plain numbers here so that no Windows header is needed.

#include <string>

#include "serial/SerialBackend.h"

// Where the code came from: the same code means different things at the open and on an open line
// (ERROR_ACCESS_DENIED: another program holds the port; on an open line: the adapter was pulled).
enum class PortStep { Open, Line };

PortError portErrorFromWindows(unsigned long code, PortStep step);
// The system's message for the code, with the code itself ("Access denied. (error 5)").
std::string windowsErrorText(unsigned long code);
PortOutcome windowsFailure(unsigned long code, PortStep step, const std::string& what);
