#pragma once
// The two timed uploads of the Windows benchmark, both to COM5.
//
// Threads: called on the main thread, which is the program's UI thread.

#include <cstdint>
#include <span>
#include <vector>

struct WineUpload {
  double wallMillis = 0;                // first page byte handed over -> "PUSK" written
  std::vector<double> turnaroundMicros;  // acknowledgement read -> next page's first byte written
};

// The whole program with its window: COM5 picked, "Записать" clicked from the message loop; timed
// from the click to "PUSK" written. Throws std::runtime_error when a step fails.
WineUpload programUpload(std::span<const std::uint8_t> image);
// A bare writer on the same port: "VERS", the reply, then each page one byte per overlapped
// WriteFile (one event for all) and its acknowledgement read, then "PUSK".
WineUpload bareWriterUpload(std::span<const std::uint8_t> image);
