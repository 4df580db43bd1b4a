#pragma once
// Whether brltty is installed: the Braille display daemon whose udev rules take some USB serial
// bridges (CH340, CP210x, FTDI, PL2303 share ids with Braille displays) away from their serial
// driver, so that no ttyUSB port appears for them.
// Any thread: reads the file system afresh.

#include <string>

// True when the system whose root folder is `systemRoot` ("/" for the running one; a prepared
// folder in tests) has brltty's program in bin/ or usr/bin/, or a *brltty*.rules file among udev's
// packaged rules (lib/udev/rules.d, usr/lib/udev/rules.d).
bool brlttyInstalledUnder(const std::string& systemRoot);
