// The upload benchmark: N uploads through the whole program and N of a bare writer, taken in
// turns (alternating which goes first) on fresh pseudo terminals with fresh unpaced simulators,
// then the medians, their ratio, the per-page turnaround, the UI thread's longest stall, the peak
// memory and the machine.

#include <sys/resource.h>

#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include <QApplication>

#include "app/qt/QtLook.h"
#include "bench/BenchOptions.h"
#include "bench/FloorWriter.h"
#include "bench/MachineInfo.h"
#include "bench/ProgramUpload.h"
#include "bench/Statistics.h"
#include "resources/EmbeddedFirmware.h"

namespace {

// Only kRatioTarget decides the printed verdict for the wall ratio; kRatioAim is printed beside it
// and is never compared.
constexpr double kRatioTarget = 1.5;
constexpr double kRatioAim = 1.2;
// Three measures are each checked against these limits: the median turnaround in the tool, the
// worst UI stall over all runs, and the bench's peak memory.
constexpr double kTurnaroundTargetMicros = 50;
constexpr double kUiStallTargetMillis = 50;
constexpr double kPeakMemoryTargetMegabytes = 80;

// Converts a duration to fractional milliseconds; for example, 1,500,000 ns gives 1.5.
double millis(std::chrono::nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); }

// In the four per-run vectors, index i is run i, and roundRatios relies on that; the two
// turnaround vectors pool every page of every run, so their length is not the run count.
struct Series {
  std::vector<double> wallMillis, processCpuMillis, writerCpuMillis, uiStallMillis;
  std::vector<double> turnaroundMicros, deviceTurnaroundMicros;  // every page of every run

  void add(const UploadMeasurement& m) {
    wallMillis.push_back(millis(m.wall));
    processCpuMillis.push_back(millis(m.processCpu));
    writerCpuMillis.push_back(millis(m.writerCpu));
    uiStallMillis.push_back(m.uiStallMillis);
    turnaroundMicros.insert(turnaroundMicros.end(), m.turnaroundMicros.begin(), m.turnaroundMicros.end());
    deviceTurnaroundMicros.insert(deviceTurnaroundMicros.end(), m.deviceTurnaroundMicros.begin(),
                                  m.deviceTurnaroundMicros.end());
  }
};

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

// ru_maxrss is the whole process's high-water mark so far, so it covers every run and the
// QApplication; read after the loop, it is the bench's peak.
double peakResidentMegabytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Program wall time over the bare writer's, one ratio per round (the two taken side by side).
std::vector<double> roundRatios(const Series& program, const Series& floor) {
  std::vector<double> ratios;
  // Pairs samples by index, so each ratio compares a program run with the floor run of the same
  // round; it stops at the shorter series.
  for (std::size_t i = 0; i < program.wallMillis.size() && i < floor.wallMillis.size(); ++i)
    ratios.push_back(program.wallMillis[i] / floor.wallMillis[i]);
  return ratios;
}

void printReport(const Series& program, const Series& floor, int runs) {
  // This is a ratio of medians, which can differ from the median of the per-round ratios printed
  // below. For walls 10, 12, 20 against 8, 10, 10, the first gives 12 / 10 = 1.2, while the
  // per-round ratios are 1.25, 1.2 and 2.0, with median 1.25.
  const double wallRatio = median(program.wallMillis) / median(floor.wallMillis);
  const std::vector<double> ratios = roundRatios(program, floor);
  const double cpuRatio = median(program.processCpuMillis) / median(floor.processCpuMillis);
  const double writerCpuRatio = median(program.writerCpuMillis) / median(floor.writerCpuMillis);
  const double turnaroundMedian = median(program.turnaroundMicros);
  // The worst run, not the median, is held to the stall target.
  const double worstStall = largest(program.uiStallMillis);
  const double peak = peakResidentMegabytes();

  std::printf("\nmedians of %d runs                          wall ms   CPU ms (process)   CPU ms (writer threads)\n", runs);
  std::printf("  program: click -> PUSK written       %9.1f   %16.1f   %23.1f\n", median(program.wallMillis),
              median(program.processCpuMillis), median(program.writerCpuMillis));
  std::printf("  floor:   first byte -> PUSK written  %9.1f   %16.1f   %23.1f\n", median(floor.wallMillis),
              median(floor.processCpuMillis), median(floor.writerCpuMillis));
  std::printf("  ratio program / floor                %9.2f   %16.2f   %23.2f   (target wall <= %.1f, aim %.1f: %s)\n",
              wallRatio, cpuRatio, writerCpuRatio, kRatioTarget, kRatioAim, verdict(wallRatio <= kRatioTarget));
  // The quartiles and range of the round ratios show how far the comparison moved from one round
  // to the next.
  std::printf("  ratio per round, wall: median %.2f, quartiles %.2f .. %.2f, range %.2f .. %.2f\n", median(ratios),
              percentile(ratios, 25), percentile(ratios, 75), smallest(ratios), largest(ratios));
  std::printf("  (process CPU includes the simulator's thread, the same in both; writer threads: the program's\n"
              "   UI and receive threads, the floor's one writing thread)\n");

  std::printf("\nper-page turnaround, microseconds            median      p99     max   pages\n");
  std::printf("  program, in the tool: ack read -> next page's first byte written\n");
  std::printf("                                        %9.1f %8.1f %7.1f %7zu   (target median <= %.0f: %s)\n",
              turnaroundMedian, percentile(program.turnaroundMicros, 99), largest(program.turnaroundMicros),
              program.turnaroundMicros.size(), kTurnaroundTargetMicros,
              verdict(turnaroundMedian <= kTurnaroundTargetMicros));
  std::printf("  floor, in the writer: the same\n");
  std::printf("                                        %9.1f %8.1f %7.1f %7zu\n", median(floor.turnaroundMicros),
              percentile(floor.turnaroundMicros, 99), largest(floor.turnaroundMicros), floor.turnaroundMicros.size());
  std::printf("  program, the device's view: ack written -> next page's first byte received\n");
  std::printf("                                        %9.1f %8.1f %7.1f %7zu\n", median(program.deviceTurnaroundMicros),
              percentile(program.deviceTurnaroundMicros, 99), largest(program.deviceTurnaroundMicros),
              program.deviceTurnaroundMicros.size());
  std::printf("  floor, the device's view: the same\n");
  std::printf("                                        %9.1f %8.1f %7.1f %7zu\n", median(floor.deviceTurnaroundMicros),
              percentile(floor.deviceTurnaroundMicros, 99), largest(floor.deviceTurnaroundMicros),
              floor.deviceTurnaroundMicros.size());

  std::printf("\nlongest UI event-loop stall during the upload (1-ms timer): worst run %.1f ms, median %.1f ms"
              "   (target <= %.0f: %s)\n",
              worstStall, median(program.uiStallMillis), kUiStallTargetMillis, verdict(worstStall <= kUiStallTargetMillis));
  std::printf("peak resident memory (ru_maxrss, whole bench): %.1f MB   (target <= %.0f: %s)\n", peak,
              kPeakMemoryTargetMegabytes, verdict(peak <= kPeakMemoryTargetMegabytes));
}

// Uploads through the program alone, for a profiler to watch (scripts/callgrind-upload).
int programOnly(std::span<const std::uint8_t> image, int runs) {
  std::printf("\nrun   program wall ms  CPU ms\n");
  try {
    for (int run = 1; run <= runs; ++run) {
      const UploadMeasurement p = measureProgramUpload(image);
      std::printf("%3d   %15.1f %7.1f\n", run, millis(p.wall), millis(p.processCpu));
      // Flushed after each run, so progress shows while a slow run under a profiler is still
      // going; the first exception stops the runs and returns 1.
      std::fflush(stdout);
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "benchmark failed: %s\n", failure.what());
    return 1;
  }
  return 0;
}

// The adapter model: the simulator paced at the line rate and passing its replies on at 1-ms ticks,
// as an FTDI bridge at its lowest latency does (cut wherever a tick falls); the program on a port
// seen as that bridge, against a bare writer on the same model, in turns; both against the time the
// image takes on the wire.
int measureAdapterModel(std::span<const std::uint8_t> image, int runs) {
  // The bound used on the adapter model, tighter than kRatioTarget, which applies to the unpaced
  // runs.
  constexpr double kRatioTargetOnTheModel = 1.01;
  // The image's time on the wire in ms: bytes times line bits per byte times 1000, over the bit
  // rate. A 1000-byte image with B bits per byte at R bit/s takes 1000 × B × 1000 / R ms.
  const double lineMillis =
      static_cast<double>(image.size()) * kLineBitsPerByte * 1000.0 / static_cast<double>(kLineBitsPerSecond);
  std::printf("adapter model: simulator paced at 38462 bit/s, replies passed on at 1-ms ticks; program on a port\n"
              "seen as an FTDI bridge (gather gap 34 ms) against a bare writer, %d run(s) of each\n", runs);
  std::printf("machine: %s\nimage line time: %.1f ms\n\nrun   program wall ms   bare writer wall ms\n",
              machineDescription().c_str(), lineMillis);
  std::fflush(stdout);
  // The floor gets these settings directly; the program gets the same pacing and 1-ms ticks
  // through ProgramUploadLine, whose bridgeGap only changes how the program's port is catalogued.
  DeviceSettings model;
  model.paceAtLineRate = true;
  model.deliveryTick = std::chrono::milliseconds(1);
  std::vector<double> program, writer, programTurns, writerTurns;
  try {
    for (int run = 1; run <= runs; ++run) {
      UploadMeasurement p, w;
      const ProgramUploadLine line{.paced = true, .adapterTicks = true, .bridgeGap = true};
      // As in main, odd rounds run the program first and even rounds run the floor first.
      if (run % 2) {
        p = measureProgramUpload(image, line);
        w = measureFloor(image, model);
      } else {
        w = measureFloor(image, model);
        p = measureProgramUpload(image, line);
      }
      program.push_back(millis(p.wall));
      writer.push_back(millis(w.wall));
      programTurns.insert(programTurns.end(), p.deviceTurnaroundMicros.begin(), p.deviceTurnaroundMicros.end());
      writerTurns.insert(writerTurns.end(), w.deviceTurnaroundMicros.begin(), w.deviceTurnaroundMicros.end());
      std::printf("%3d   %15.1f   %19.1f\n", run, program.back(), writer.back());
      std::fflush(stdout);
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "benchmark failed: %s\n", failure.what());
    return 1;
  }
  // A ratio of the medians of the wall times; the device turnarounds below pool every page of
  // every run of each kind.
  const double ratio = median(program) / median(writer);
  std::printf("\nmedians: program %.1f ms (%.3f x line time), bare writer %.1f ms (%.3f x line time)\n",
              median(program), median(program) / lineMillis, median(writer), median(writer) / lineMillis);
  std::printf("program / bare writer: %.4f   (target <= %.2f: %s)\n", ratio, kRatioTargetOnTheModel,
              verdict(ratio <= kRatioTargetOnTheModel));
  // The device's view: its acknowledgement passed on (the tick's write) -> the next page's first
  // byte received. A whole acknowledgement that waited for a gap would show it here.
  std::printf("device: acknowledgement passed on -> next page's first byte, median us: program %.1f, bare writer %.1f\n",
              median(programTurns), median(writerTurns));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  useClassicLook();
  std::vector<std::string> arguments;
  // mid(1) drops the program's own name, so only options reach the parser.
  for (const QString& argument : QCoreApplication::arguments().mid(1)) arguments.push_back(argument.toStdString());
  std::string error;
  const std::optional<BenchOptions> options = parseBenchOptions(arguments, error);
  if (!options) {
    std::fputs(error.c_str(), stderr);
    // For --help, error holds the usage itself, which starts with "usage", so the exit code is 0;
    // every other parse error starts differently and exits with 2.
    return error.rfind("usage", 0) == 0 ? 0 : 2;
  }

  const auto image = embeddedFirmware();
  // --paced-gap is checked before --program-only, so when both are given only the adapter model
  // runs.
  if (options->pacedGap) return measureAdapterModel(image, options->runs);
  // The page count is integer division by 256, so a tail shorter than a page is left out of the
  // count.
  std::printf("upload benchmark: %zu pages of 256 bytes (%zu bytes), unpaced simulator on pseudo terminals\n",
              image.size() / 256, image.size());
  std::printf("machine: %s\n", machineDescription().c_str());
  if (options->programOnly) return programOnly(image, options->runs);
  std::printf("\nrun   program wall ms  CPU ms  UI thread CPU ms  UI stall ms    floor wall ms  CPU ms   ratio\n");
  std::fflush(stdout);

  Series program, floor;
  try {
    for (int run = 1; run <= options->runs; ++run) {
      // The order alternates, so that neither kind always runs on the heels of the other.
      UploadMeasurement p, f;
      if (run % 2) {
        p = measureProgramUpload(image);
        f = measureFloor(image);
      } else {
        f = measureFloor(image);
        p = measureProgramUpload(image);
      }
      program.add(p);
      floor.add(f);
      // The last column is this round's own ratio, the same value roundRatios later takes from the
      // series.
      std::printf("%3d   %15.1f %7.1f %17.1f %12.1f    %13.1f %7.1f %7.2f\n", run, millis(p.wall),
                  millis(p.processCpu), millis(p.uiCpu), p.uiStallMillis, millis(f.wall), millis(f.processCpu),
                  millis(p.wall) / millis(f.wall));
      std::fflush(stdout);
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "benchmark failed: %s\n", failure.what());
    return 1;
  }
  // The report runs only when every round succeeded; on the first exception, main returns 1 and
  // prints no medians.
  printReport(program, floor, options->runs);
  return 0;
}
