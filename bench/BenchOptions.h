#pragma once
// The benchmark's command line: --runs N (timed uploads of each kind, default 5); --program-only
// (uploads through the program alone, no bare writer and no comparison: for profilers).

#include <optional>
#include <string>
#include <vector>

struct BenchOptions {
  int runs = 5;
  bool programOnly = false;
};

// Nothing (with `error` set) for an unknown option or a bad count; `--help` gives the usage in
// `error` too.
std::optional<BenchOptions> parseBenchOptions(const std::vector<std::string>& arguments, std::string& error);
