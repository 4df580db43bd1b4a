#pragma once
// The benchmark's command line: --runs N (timed uploads of each kind, default 5); --program-only
// (uploads through the program alone, no bare writer and no comparison: for profilers); --paced-gap
// (the adapter model: the simulator paced at the line rate and passing its replies on at 1-ms
// ticks as an FTDI bridge does, the program on a port seen as such a bridge against a bare writer
// on the same model, both against the image's line time; default 1 run of each, about 70 s apiece).

#include <optional>
#include <string>
#include <vector>

struct BenchOptions {
  int runs = 5;
  bool programOnly = false;
  bool pacedGap = false;
};

// Nothing (with `error` set) for an unknown option or a bad count; `--help` gives the usage in
// `error` too.
std::optional<BenchOptions> parseBenchOptions(const std::vector<std::string>& arguments, std::string& error);
