#pragma once
// One upload through the whole program: the main-window unit on the offscreen platform with its
// real serial port element and units, the port list holding one pseudo terminal as COM1 with a
// fresh unpaced simulator on its other end. COM1 is picked from the list, the device identified,
// "Записать" clicked; timed from the click to the tool's write of "PUSK" having returned, which
// is the step right before onUploadDone. Then "OK" ends the window as the user would.
//
// Threads: the UI thread, inside a running QApplication; the unit's receive and timer threads
// and the simulator's thread do their own parts.

#include <cstdint>
#include <span>

#include "bench/UploadMeasurement.h"

// How the line behaves: the simulator paced at the line rate, its replies passed on at 1-ms ticks
// as an FTDI bridge does, and the port seen by the catalog as an FTDI bridge (so the receive thread
// gathers the pieces of a cut reply, for up to 34 ms).
struct ProgramUploadLine {
  bool paced = false;
  bool adapterTicks = false;
  bool bridgeGap = false;
};

UploadMeasurement measureProgramUpload(std::span<const std::uint8_t> image, ProgramUploadLine line = {});
