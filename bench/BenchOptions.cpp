/*
 * Turns the benchmark's arguments into BenchOptions. Flags set booleans, and --runs N or --runs=N
 * sets a checked count. The first bad argument stops parsing, leaving a message plus the usage in
 * error.
 */
#include "BenchOptions.h"

#include <charconv>

namespace {
const char* const kUsage =
    "usage: upload-bench [--runs N] [--program-only | --paced-gap]\n"
    "  --runs N        timed uploads through the program and of the bare writer, N of each (default 5),\n"
    "                  taken in alternating order\n"
    "  --program-only  N uploads through the program alone, no bare writer (to run under a profiler)\n"
    "  --paced-gap     instead: the adapter model (simulator paced at the line rate, its replies passed\n"
    "                  on at 1-ms ticks as an FTDI bridge does): the program on a port seen as that\n"
    "                  bridge against a bare writer on the same model, N of each (default 1; each\n"
    "                  takes about 70 s), both against the image's line time\n";
constexpr int kMostRuns = 100;

std::optional<int> runCount(const std::string& text) {
  int value = 0;
  // from_chars must consume the whole text, and the value must lie between 1 and 100. So "12x",
  // "0" and "101" are rejected, as is a leading '+' or space.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMostRuns)
    return std::nullopt;
  return value;
}
}  // namespace

std::optional<BenchOptions> parseBenchOptions(const std::vector<std::string>& arguments, std::string& error) {
  BenchOptions options;
  bool runsGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::optional<std::string> value;
    if (argument == "--program-only") {
      options.programOnly = true;
      continue;
    }
    if (argument == "--paced-gap") {
      options.pacedGap = true;
      continue;
    }
    // A trailing "--runs" with no value after it falls through to the unknown-option branch.
    if (argument == "--runs" && i + 1 < arguments.size()) {
      value = arguments[++i];
    } else if (argument.rfind("--runs=", 0) == 0) {
      value = argument.substr(7);
    } else {
      // --help gives the bare usage, on which main exits with 0.
      error = argument == "--help" ? kUsage : "unknown option '" + argument + "'\n" + kUsage;
      return std::nullopt;
    }
    const std::optional<int> runs = runCount(*value);
    if (!runs) {
      error = "--runs takes a number from 1 to " + std::to_string(kMostRuns) + "\n" + kUsage;
      return std::nullopt;
    }
    options.runs = *runs;
    runsGiven = true;
  }
  // --paced-gap falls back to one run only when no --runs was given, whatever the order of the
  // arguments.
  if (options.pacedGap && !runsGiven) options.runs = 1;
  return options;
}
