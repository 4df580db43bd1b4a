// upload-bench-wine: one timed upload on the Windows build, to the device on COM5 (under Wine, a
// pseudo terminal mapped as COM5 with the unpaced simulator on its other end; scripts/bench
// windows sets that up, a fresh simulator for each run).
//   upload-bench-wine program   the whole program: "Записать" clicked -> "PUSK" written
//   upload-bench-wine writer    a bare writer: the image one byte per overlapped WriteFile, each
//                               page's acknowledgement read before the next page
// Prints "wall ms: W" and "turnaround us: T1 T2 ..." (acknowledgement read -> next page's first
// byte written, one per page after the first).

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/win32/WineUploads.h"
#include "resources/EmbeddedFirmware.h"

int main(int argc, char** argv) {
  const std::string mode = argc == 2 ? argv[1] : "";
  if (mode != "program" && mode != "writer") {
    std::fprintf(stderr, "usage: upload-bench-wine program|writer\n");
    return 2;
  }
  try {
    const std::span<const std::uint8_t> image = embeddedFirmware();
    const WineUpload measured = mode == "program" ? programUpload(image) : bareWriterUpload(image);
    std::printf("wall ms: %.1f\n", measured.wallMillis);
    std::printf("turnaround us:");
    for (double micros : measured.turnaroundMicros) std::printf(" %.1f", micros);
    std::printf("\n");
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "upload-bench-wine %s: %s\n", mode.c_str(), failure.what());
    return 1;
  }
  return 0;
}
