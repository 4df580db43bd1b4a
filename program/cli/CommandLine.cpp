/*
 * Parses the arguments with CLI11 and runs one of four commands. list and history are handed off
 * whole. identify and write go through runDevices, which resolves the named ports and opens a
 * record writer for a write. It then starts one DeviceRunner thread per port, each reporting into
 * one shared view, waits for them all and folds their results into one exit code. Environment
 * variables can shorten the timings and point the port catalog at another tree. Help, version and
 * parse errors are answered before any port is touched.
 */
#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>

#include "program/cli/DeviceRunner.h"
#include "record/History.h"
#include "record/RecordPlace.h"
#include "record/RecordWriter.h"
#include "program/cli/EventViews.h"
#include "record/Sha256.h"
#include "program/cli/Interruption.h"
#include "program/cli/PortList.h"
#include "program/cli/PortResolution.h"
#include "program/cli/Wakeups.h"
#include "elements/Dispatch.h"
#include "resources/EmbeddedFirmware.h"

namespace {

constexpr const char* kProgram = "tarvenmolix-bootloader";
// The image version that --version shows and that every command-line record gives as the version
// written.
constexpr const char* kImageVersion = "3.2 (MIRT)";

// What the command line asked for.
struct Request {
  std::string command;
  std::vector<std::string> ports;
  bool all = false;
  bool json = false;
  bool wait = false;
  bool repeat = false;
  bool watch = false;
  bool noRecord = false;
};

// Settings that tests shorten, as the window's rigs do, and the machine the ports are looked for
// on (a prepared tree in tests). Not for users: the real values are the defaults.
std::chrono::milliseconds millisecondsFromEnvironment(const char* name, std::chrono::milliseconds fallback) {
  // Unset or empty falls back. "250" gives 250 ms. "25x" (trailing text) or "-5" (negative) also
  // fall back, because end must reach the terminator and the value must not be negative.
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return *end == '\0' && value >= 0 ? std::chrono::milliseconds(value) : fallback;
}

std::string textFromEnvironment(const char* name, const std::string& fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::string(text) : fallback;
}

PortMachine machineFromEnvironment() {
  PortMachine machine;
  machine.listingRoot = textFromEnvironment("TARVENMOLIX_TTY_CLASS", PortCatalog::defaultListingRoot());
  machine.devRoot = textFromEnvironment("TARVENMOLIX_DEV_ROOT", PortCatalog::defaultDeviceRoot());
  std::vector<std::string> locks = PortCatalog::defaultLockDirectories();
  // When the variable is set, its single directory replaces the default list instead of adding to
  // it.
  if (const char* lockDirectory = std::getenv("TARVENMOLIX_LOCK_DIR")) locks = {lockDirectory};
  machine.catalog = std::make_shared<PortCatalog>(machine.listingRoot, machine.devRoot, locks);
  return machine;
}

void tellError(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  std::fflush(stderr);
}

std::string versionText() {
  // Reads the embedded image to show its byte size and SHA-256 after the program's version.
  const std::span<const std::uint8_t> image = embeddedFirmware();
  return std::string(kProgram) + " " + TARVENMOLIX_VERSION + "\nfirmware image " + kImageVersion + ", " +
         std::to_string(image.size()) + " bytes, SHA-256 " + sha256Hex(image) + "\n";
}

// What every record of a write shares.
UpdateRecord runRecordBase() {
  // Fields that do not depend on the port or the outcome. Each caller adds its port, times, result
  // and reason.
  const std::span<const std::uint8_t> image = embeddedFirmware();
  UpdateRecord record;
  record.source = "command line";
  record.toolVersion = TARVENMOLIX_VERSION;
  record.versionWritten = kImageVersion;
  record.imageSha256 = sha256Hex(image);
  record.pagesTotal = static_cast<int>(kImagePages);
  return record;
}

// A write refused before any device was touched is still an attempt a script asked for: each port
// that is not usable gets its record, with the reason it was refused.
void recordRefusedPorts(const std::vector<std::string>& words, const PortMachine& machine, bool mayBeAbsent,
                        RecordWriter& records) {
  for (const std::string& word : words) {
    // Each word is resolved alone, so only the words that are themselves unusable get a record,
    // not every word named with them.
    const ResolvedPorts alone = resolvePorts({word}, machine, mayBeAbsent);
    if (alone.refusal != ExitCode::PortUnusable) continue;
    UpdateRecord record = runRecordBase();
    record.start = record.end = std::chrono::system_clock::now();
    record.port = word;
    record.result = update_result::kFailed;
    // The reason without the word it was refused for: the record's port names it.
    const std::string said = alone.reason.starts_with(word + ": ") ? alone.reason.substr(word.size() + 2) : alone.reason;
    record.reason = "port not usable: " + said;
    records.submit(std::move(record));
  }
}

// The whole rule for several ports: 0 only when all succeeded; 130 once a signal cut anything
// short; otherwise the first port's failure in the order named.
ExitCode overallCode(const std::vector<PortSummary>& ports) {
  const auto interrupted = [](const PortSummary& port) { return port.result.code == ExitCode::Interrupted; };
  // An interruption anywhere wins over every failure. For example, Success, PageRefused,
  // Interrupted gives Interrupted; Success, PageRefused, DeviceSilent gives PageRefused.
  if (std::any_of(ports.begin(), ports.end(), interrupted)) return ExitCode::Interrupted;
  for (const PortSummary& port : ports)
    if (port.result.code != ExitCode::Success) return port.result.code;
  return ExitCode::Success;
}

// Waits for every runner to end; an interruption meanwhile asks them all to stop, and they are
// waited for.
void waitForRunners(std::vector<std::jthread>& runners, Wakeups& wakeups) {
  std::size_t ended = 0;
  bool stopping = false;
  while (ended < runners.size()) {
    const Wakeups::Taken taken = wakeups.take();
    // The stopping flag makes the stop request go to every runner only once, however many
    // interruptions arrive.
    if (taken.interrupted && !stopping) {
      for (std::jthread& runner : runners) runner.request_stop();
      stopping = true;
    }
    // The loop ends only after every runner has reported its end, so after a stop it still waits
    // for each runner to finish.
    ended += taken.runnersEnded;
  }
  // Joined before returning, because the runner lambdas refer to locals of runDevices.
  for (std::jthread& runner : runners) runner.join();
}

int runDevices(const Request& request, const PortMachine& machine) {
  std::vector<std::string> words = request.ports;
  // --all exists only on write. It appends every listed port's device path after any ports named
  // explicitly.
  if (request.all)
    for (const CatalogPort& port : machine.catalog->ports()) words.push_back(port.devicePath);
  if (words.empty()) {
    // With --all, an empty list means no port exists (PortUnusable). Without it, the user named
    // none (Usage).
    tellError(request.all ? "no ports to write to: none is listed" : "name at least one PORT (see --help)");
    return static_cast<int>(request.all ? ExitCode::PortUnusable : ExitCode::Usage);
  }
  // One writer for every port of the run, so that their records join one chain; it outlives the
  // runners and appends what is queued before the run ends.
  std::optional<RecordWriter> records;
  // Records are kept only for write, without --no-record, and only when a record file is available
  // for this run. Otherwise records stays empty and no runner submits anything.
  if (request.command == "write" && !request.noRecord)
    if (const std::optional<std::filesystem::path> file = recordFileForThisRun()) records.emplace(*file, std::cerr);

  // With --wait or --repeat, a port that is not there yet is not refused at resolution.
  const bool mayBeAbsent = request.wait || request.repeat;
  const ResolvedPorts resolved = resolvePorts(words, machine, mayBeAbsent);
  if (resolved.refusal != ExitCode::Success) {
    // Only the unusable-port refusal is recorded, as a write attempt per refused port. Other
    // refusals leave no record.
    if (records && resolved.refusal == ExitCode::PortUnusable) recordRefusedPorts(words, machine, mayBeAbsent, *records);
    tellError(resolved.reason);
    return static_cast<int>(resolved.refusal);
  }

  RunnerSettings settings;
  settings.upload = request.command == "write";
  settings.waitForDevice = request.wait;
  settings.repeat = request.repeat;
  // Each timing keeps the RunnerSettings default unless its environment variable holds a valid
  // number of milliseconds.
  settings.silenceInterval = millisecondsFromEnvironment("TARVENMOLIX_SILENCE_TICK_MS", settings.silenceInterval);
  settings.startHold = millisecondsFromEnvironment("TARVENMOLIX_START_HOLD_MS", settings.startHold);
  settings.retryInterval = millisecondsFromEnvironment("TARVENMOLIX_RETRY_MS", settings.retryInterval);
  settings.catalog = machine.catalog;
  settings.devRoot = machine.devRoot;
  if (records) {
    settings.records = &*records;
    settings.recordBase = runRecordBase();
  }

  Wakeups wakeups;
  Interruption interruption([&wakeups] { wakeups.tellInterrupted(); });
  Output output(1);
  std::vector<std::string> names;
  for (const CatalogPort& port : resolved.ports) names.push_back(port.name);
  // --json wins. Otherwise a terminal gets the view that knows every port's name up front, and
  // anything else gets plain lines.
  const std::unique_ptr<EventView> view = request.json        ? makeJsonView(output)
                                          : output.isTerminal() ? makeTerminalView(output, names)
                                                                : makePlainView(output);

  // Dispatch is switched on before any runner starts and off only after all of them have been
  // joined.
  dispatch::setOn(true);
  // Sized before any thread starts, so no element moves. Each runner writes only its own
  // summaries[i].
  std::vector<PortSummary> summaries(resolved.ports.size());
  std::vector<std::jthread> runners;
  for (std::size_t i = 0; i < resolved.ports.size(); ++i) {
    summaries[i].port = resolved.ports[i].name;
    runners.emplace_back([&, i](std::stop_token stop) {
      DeviceRunner runner(i, resolved.ports[i].name, resolved.ports[i], settings, *view);
      summaries[i].result = runner.run(stop);
      // Told only after the result is stored, so waitForRunners never returns before a summary is
      // filled.
      wakeups.tellRunnerEnded();
    });
  }
  waitForRunners(runners, wakeups);
  dispatch::setOn(false);

  // The summary is printed once, with the exit code it explains, after all runners have ended.
  const ExitCode code = overallCode(summaries);
  view->summary(summaries, code);
  output.flush();
  return static_cast<int>(code);
}

}  // namespace

bool isCommandLine(const std::vector<std::string>& arguments) {
  // An empty argument list or the information switch first belongs to the window path.
  return !arguments.empty() && arguments.front() != "/ih";
}

int runCommandLine(const std::vector<std::string>& arguments, const std::string& typedName) {
  Request request;
  CLI::App app("Updates Tarvenmolix devices on serial ports with the firmware image this program carries.",
               typedName);
  // The exit-code table is shown under the main help and under each device command's help.
  app.footer(std::string(kExitCodeTable));
  app.set_version_flag("--version", [] { return versionText(); }, "Print the program's and the image's version");

  CLI::App* list = app.add_subcommand("list", "List the serial ports as the window lists them, with their adapters");
  list->add_flag("--watch", request.watch, "Go on printing ports that come and go, until interrupted");

  // identify and write share the same options, bound to the same Request fields.
  const auto addDeviceOptions = [&](CLI::App* command) {
    command->add_option("PORT", request.ports,
                        "A device path (/dev/ttyUSB0, /dev/serial/by-id/...), a listed name (COM3), or an "
                        "adapter selector (serial=A5069RR4, usb=1-1.4)");
    command->add_flag("--json", request.json, "JSON Lines events on standard output, one object a line");
    command->add_flag("--wait", request.wait, "Wait for a device to answer on each port (plugged or powered later)");
    command->add_flag("--no-record", request.noRecord,
                      "Leave this command's attempts out of the record of updates (as TARVENMOLIX_NO_RECORD=1)");
    command->footer(std::string(kExitCodeTable));
  };
  CLI::App* identify = app.add_subcommand("identify", "Tell the designation and version of the device on each port");
  addDeviceOptions(identify);
  CLI::App* write = app.add_subcommand(
      "write", "Identify, upload the image, send \"PUSK\" and wait 15 s for each device to start; all ports at once");
  addDeviceOptions(write);
  write->add_flag("--all", request.all, "Every port the list shows");
  write->add_flag("--repeat", request.repeat,
                  "The jig's loop: after a device is done, wait for it to go and the next to answer; until interrupted");
  list->footer(std::string(kExitCodeTable));

  HistoryOptions history;
  std::size_t last = 0;
  CLI::App* historyCommand = app.add_subcommand("history", "Show the record of updates, newest last, or check it");
  historyCommand->add_flag("--check", history.check,
                           "Check that no record was edited, deleted or inserted; name the first that was");
  // PositiveNumber rejects 0, so last staying 0 means --last was not given.
  historyCommand->add_option("--last", last, "Only the newest N records that pass the filters")->check(CLI::PositiveNumber);
  historyCommand->add_option("--port", history.port, "Only the records of this port (COM3, /dev/ttyUSB0)");
  historyCommand->add_option("--designation", history.designation, "Only the records of devices so designated");
  historyCommand->add_option("--result", history.result, "Only the records with this result")
      ->check(CLI::IsMember({update_result::kDone, update_result::kFailed, update_result::kInterrupted}));
  bool csv = false;
  bool json = false;
  historyCommand->add_flag("--csv", csv, "CSV for a spreadsheet (UTF-8 with a byte-order mark)")
      ->excludes(historyCommand->add_flag("--json", json, "JSON Lines, each record as it is stored"));
  historyCommand->add_option("--file", history.file, "The record file to read (default: the user's state folder)");
  historyCommand->footer(std::string(kHistoryExitCodeTable));

  // CLI11's vector form of parse takes the arguments in reverse order.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // Help for the subcommand that was named, or for the whole program when none was.
    const CLI::App* shown = app.get_subcommands().empty() ? &app : app.get_subcommands().front();
    std::fputs(shown->help().c_str(), stdout);
    return static_cast<int>(ExitCode::Success);
  } catch (const CLI::CallForVersion&) {
    try {
      // Version text is printed here too, so an image that cannot be read ends the command as a
      // failure instead of escaping.
      std::fputs(versionText().c_str(), stdout);
    } catch (const FirmwareNotCarried& broken) {
      tellError(broken.what());
      return static_cast<int>(ExitCode::OtherFailure);
    }
    return static_cast<int>(ExitCode::Success);
  } catch (const CLI::ParseError& error) {
    tellError(std::string(error.what()) + " (see " + typedName + " --help)");
    return static_cast<int>(ExitCode::Usage);
  }

  // Options alone, with no command, are a usage error.
  if (app.get_subcommands().empty()) {
    tellError(std::string("name a command: list, identify, write or history (see ") + typedName + " --help)");
    return static_cast<int>(ExitCode::Usage);
  }
  const PortMachine machine = machineFromEnvironment();
  try {
    if (list->parsed()) return listPorts(machine, request.watch);
    if (historyCommand->parsed()) {
      // history.last is set only when --last was given. The format follows the flags, with the
      // table as the default.
      if (last > 0) history.last = last;
      history.format = csv    ? HistoryOptions::Format::Csv
                       : json ? HistoryOptions::Format::Json
                              : HistoryOptions::Format::Table;
      const int code = runHistory(history, std::cout, std::cerr);
      std::cout.flush();
      return code;
    }
    // Any parsed command other than list and history is identify or write.
    request.command = write->parsed() ? "write" : "identify";
    return runDevices(request, machine);
  } catch (const FirmwareNotCarried& broken) {
    tellError(broken.what());
    return static_cast<int>(ExitCode::OtherFailure);
  } catch (const std::exception& failure) {
    tellError(failure.what());
    return static_cast<int>(ExitCode::OtherFailure);
  }
}
