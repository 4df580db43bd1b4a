// The command line as a script and a technician use it: the real program as a child process, the
// device simulator on pseudo terminals named by path, exit codes and JSON Lines read line by line.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "JsonEvents.h"
#include "ProgramProcess.h"
#include "tools/DeviceSimulator.h"
#include "tools/PseudoTerminal.h"
#include "tools/Sha256.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

// The 15-s start-up hold and the 1-s silence tick, shortened as the window's rigs shorten them.
const std::map<std::string, std::string> kShortTimes = {
    {"TARVENMOLIX_START_HOLD_MS", "50"}, {"TARVENMOLIX_SILENCE_TICK_MS", "200"}, {"TARVENMOLIX_RETRY_MS", "50"}};

// A state folder of the test's own for the record of updates, so that no run writes to the user's.
struct StateFolder {
  // mkdtemp replaces the trailing XXXXXX in place, which is why it writes through path.data(); if
  // it fails the object is never made and no test runs with a folder that does not exist.
  StateFolder() {
    path = (fs::temp_directory_path() / "tarvenmolix-state-XXXXXX").string();
    if (!::mkdtemp(path.data())) throw std::runtime_error("mkdtemp");
  }
  // Removes the record along with the folder, so no case sees another case's records.
  ~StateFolder() { fs::remove_all(path); }
  // `base` with the record going here.
  std::map<std::string, std::string> environment(std::map<std::string, std::string> base = kShortTimes) const {
    base["XDG_STATE_HOME"] = path;
    // The same marker is given to the display variables in the Version test to take them away, so
    // a record-off setting in the environment running the tests does not leave these runs
    // unrecorded.
    base["TARVENMOLIX_NO_RECORD"] = "<unset>";
    return base;
  }
  fs::path recordFile() const { return fs::path(path) / "tarvenmolix-bootloader" / "updates.jsonl"; }
  // One JSON object per line; if the file was never written the stream fails at once and the
  // result is empty, which the record tests report as a count of zero.
  std::vector<nlohmann::json> records() const {
    std::vector<nlohmann::json> found;
    std::ifstream file(recordFile());
    for (std::string line; std::getline(file, line);) found.push_back(nlohmann::json::parse(line));
    return found;
  }
  std::string path;
};

// Every run of this suite records into a folder of its own unless a test names another.
class RecordsAwayFromTheUser : public ::testing::Environment {
 public:
  // Set in this process, before any test runs, so runs given only kShortTimes still find
  // XDG_STATE_HOME pointing at the suite's own folder.
  void SetUp() override { ::setenv("XDG_STATE_HOME", folder_.path.c_str(), 1); }

 private:
  // googletest owns the registered environment and deletes it at the end of the run, and with it
  // this folder.
  StateFolder folder_;
};
// Kept only for the registration: the call made during static initialisation is what puts the
// environment in place before main runs the tests.
const ::testing::Environment* const kRecordsAway = ::testing::AddGlobalTestEnvironment(new RecordsAwayFromTheUser);

// Read afresh on each call; if the file cannot be opened the result is empty, and tookWholeImage
// and the digest checks then fail.
std::vector<std::uint8_t> imageBytes() {
  std::ifstream file(FIRMWARE_IMAGE_PATH, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The qualified call passes the output text, so overload resolution picks the global function that
// takes a string rather than this one.
std::vector<json> jsonLines(const ProgramRunResult& run) { return ::jsonLines(run.out); }

// A device on a pseudo terminal, named by the terminal's path.
struct SimulatedDevice {
  // line is declared before simulator, so the terminal exists before the simulator is built on it,
  // and the simulator is destroyed before the terminal.
  explicit SimulatedDevice(DeviceSettings settings = {}) : simulator(line, std::move(settings)) { simulator.start(); }
  // The path of the terminal's slave side, which is what the program under test is told to open.
  const std::string& path() const { return line.slavePath(); }
  // True only when all three hold: the exact byte count, the same bytes as the image file, and the
  // report's puskReceived flag.
  bool tookWholeImage() const {
    const DeviceReport report = simulator.report();
    return report.image.size() == kEmbeddedImageSize && report.image == imageBytes() && report.puskReceived;
  }
  static constexpr std::size_t kEmbeddedImageSize = 260096;
  PseudoTerminal line;
  DeviceSimulator simulator;
};

struct DeviceCase {
  const char* name;
  // Run on default settings before the simulator is built, so each case changes only what it
  // names.
  std::function<void(DeviceSettings&)> misbehave;
  int exitCode;
  const char* result;
  // Compared with the failed event and with the record; on success the record must say 1016
  // instead.
  std::size_t pagesDone;  // when it failed
  const char* recordResult;
  const char* recordReason;  // how the record's reason begins: the window's words where the cause is the same
};

// Each failure kind has its own exit code: page-refused 5, device-silent 6, port-lost 7, no-device
// 4. The page in the settings is the number of pages acknowledged before the fault, and the reason
// counts the next page from one: wrongChecksumAtPage 3 gives pagesDone 3 and "page 4".
const DeviceCase kDeviceCases[] = {
    {"Good", [](DeviceSettings&) {}, 0, "success", 0, "done", "done: all 1016 pages acknowledged, PUSK sent"},
    {"WrongChecksum", [](DeviceSettings& s) { s.wrongChecksumAtPage = 3; }, 5, "page-refused", 3, "failed",
     "wrong acknowledgement at page 4 (got "},
    {"SilentFromPage", [](DeviceSettings& s) { s.silentFromPage = 2; }, 6, "device-silent", 2, "failed",
     "silence after page 3"},
    {"PulledOut", [](DeviceSettings& s) { s.hangUpAtPage = 2; }, 7, "port-lost", 2, "failed", "port lost at page 3"},
    {"NoAnswer", [](DeviceSettings& s) { s.noAnswerToVers = true; }, 4, "no-device", 0, "failed",
     "no device answered"},
    {"WrongMakerWord", [](DeviceSettings& s) { s.makerWord = "TARVENMOLYX"; }, 4, "no-device", 0, "failed",
     "not a Tarvenmolix device"},
};

class WriteOnePort : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(WriteOnePort, ExitCodeAndEventsTellWhatHappened) {
  DeviceSettings settings;
  GetParam().misbehave(settings);
  SimulatedDevice device(settings);
  // A state folder per case, so the single record found below is this run's and no earlier one's.
  const StateFolder state;

  const ProgramRunResult run = runProgram({"write", "--json", device.path()}, state.environment());
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.out << run.err;

  // Exactly one record of the attempt, whatever its end, with the window's words for the same cause.
  const std::vector<json> records = state.records();
  // Stops here, so records[0] below is never read from an empty vector.
  ASSERT_EQ(records.size(), 1u) << run.err;
  const json& record = records[0];
  EXPECT_EQ(record["source"], "command line");
  EXPECT_EQ(record["port"], device.path());
  EXPECT_EQ(record["result"], GetParam().recordResult);
  EXPECT_THAT(record["reason"].get<std::string>(), ::testing::StartsWith(GetParam().recordReason));
  EXPECT_EQ(record["pagesAcknowledged"], GetParam().exitCode == 0 ? 1016u : GetParam().pagesDone);
  EXPECT_EQ(record["imageSha256"], devicesim::sha256Hex(imageBytes()));
  EXPECT_EQ(record["versionWritten"], "3.2 (MIRT)");
  // Exit code 4 covers both no answer and the wrong maker word; in neither case was a device of
  // the expected kind identified, so there are no before-values to check.
  if (GetParam().exitCode != 4) {
    EXPECT_EQ(record["designationBefore"], "MIRT");
    EXPECT_EQ(record["versionBefore"], "3.1");
  }

  const std::vector<json> events = jsonLines(run);
  ASSERT_FALSE(events.empty());
  // The summary is always the last JSON line, whatever the outcome.
  const json& summary = events.back();
  EXPECT_EQ(summary["event"], "summary");
  EXPECT_EQ(summary["exit_code"], GetParam().exitCode);
  ASSERT_EQ(summary["devices"].size(), 1u);
  EXPECT_EQ(summary["devices"][0]["result"], GetParam().result);
  EXPECT_EQ(summary["devices"][0]["port"], device.path());
  if (GetParam().exitCode == 0) {
    // The whole image arrived and the device's own identification came back in the found event.
    EXPECT_TRUE(device.tookWholeImage());
    ASSERT_EQ(eventsOf(events, "found").size(), 1u);
    EXPECT_EQ(eventsOf(events, "found")[0]["device"], "MIRT");
    EXPECT_EQ(eventsOf(events, "found")[0]["version"], "3.1");
    EXPECT_EQ(eventsOf(events, "done").size(), 1u);
    EXPECT_EQ(eventsOf(events, "progress").back()["pages_done"], 1015);
  } else {
    // A failure gives one failed event carrying the same exit code and page count as the summary,
    // and never a done event.
    const std::vector<json> failed = eventsOf(events, "failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0]["exit_code"], GetParam().exitCode);
    EXPECT_EQ(failed[0]["pages_done"], GetParam().pagesDone);
    EXPECT_FALSE(failed[0]["reason"].get<std::string>().empty());
    EXPECT_TRUE(eventsOf(events, "done").empty());
  }
}

// Each case's name becomes the test name's suffix, so the names must be valid identifiers.
INSTANTIATE_TEST_SUITE_P(Devices, WriteOnePort, ::testing::ValuesIn(kDeviceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Identify, TellsTheDeviceAndSendsNothingButVers) {
  SimulatedDevice device;
  const ProgramRunResult run = runProgram({"identify", device.path()}, kShortTimes);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Without --json the output is plain text, so the test looks for the found line in it.
  EXPECT_THAT(run.out, ::testing::HasSubstr("found MIRT 3.1"));
  // Plain lines when standard output is not a terminal: nothing redrawn.
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  // Waits until the simulator has answered once, so the report below holds everything the program
  // sent.
  ASSERT_TRUE(device.simulator.waitForIdentificationReplies(1, 5s));
  const DeviceReport report = device.simulator.report();
  EXPECT_EQ(std::string(report.received.begin(), report.received.end()), "VERS");
}

TEST(Identify, NothingButVersReachesADeviceOfAnotherKind) {
  DeviceSettings settings;
  settings.makerWord = "OTHERMAKER";
  SimulatedDevice device(settings);
  // A write, not an identify: the program must stop after the one VERS and send nothing more to a
  // device of another kind.
  const ProgramRunResult run = runProgram({"write", device.path()}, kShortTimes);
  EXPECT_EQ(run.exitCode, 4);
  const DeviceReport report = device.simulator.report();
  EXPECT_EQ(std::string(report.received.begin(), report.received.end()), "VERS");
}

// Eight devices at once, three of them misbehaving: each ends on its own, the good ones whole.
TEST(ManyPorts, EightAtOnceEachEndsOnItsOwn) {
  // Held through unique_ptr so growing the vector never moves a device whose simulator is already
  // running on its terminal.
  std::vector<std::unique_ptr<SimulatedDevice>> devices;
  const std::vector<std::pair<std::function<void(DeviceSettings&)>, const char*>> plan = {
      {[](DeviceSettings&) {}, "success"},
      {[](DeviceSettings& s) { s.wrongChecksumAtPage = 5; }, "page-refused"},
      {[](DeviceSettings&) {}, "success"},
      {[](DeviceSettings& s) { s.silentFromPage = 4; }, "device-silent"},
      {[](DeviceSettings&) {}, "success"},
      {[](DeviceSettings& s) { s.hangUpAtPage = 6; }, "port-lost"},
      {[](DeviceSettings&) {}, "success"},
      {[](DeviceSettings&) {}, "success"},
  };
  std::vector<std::string> arguments = {"write", "--json"};
  for (const auto& [misbehave, result] : plan) {
    DeviceSettings settings;
    misbehave(settings);
    devices.push_back(std::make_unique<SimulatedDevice>(settings));
    arguments.push_back(devices.back()->path());
  }
  // One program run for all eight ports, named in plan order.
  const ProgramRunResult run = runProgram(arguments, kShortTimes);
  // Not all succeeded: the code is the first failing port's, in the order named.
  EXPECT_EQ(run.exitCode, 5) << run.err;
  const json summary = jsonLines(run).back();
  ASSERT_EQ(summary["devices"].size(), plan.size());
  // The summary keeps the order the ports were named in, so index i is the device built from
  // plan[i].
  for (std::size_t i = 0; i < plan.size(); ++i) {
    EXPECT_EQ(summary["devices"][i]["port"], devices[i]->path());
    EXPECT_EQ(summary["devices"][i]["result"], plan[i].second) << "port " << i;
    if (std::string(plan[i].second) == "success") EXPECT_TRUE(devices[i]->tookWholeImage()) << "port " << i;
  }
}

// Bad input: a clear message, its exit code, and not one byte to any device.
struct RefusalCase {
  // Each case builds its arguments from the simulated device's port and a scratch folder of its
  // own, where it may make the bad file or link it names.
  const char* name;
  std::function<std::vector<std::string>(const std::string& goodPort, const std::string& scratch)> arguments;
  int exitCode;
  const char* message;
};

// Usage errors end with 2, ports that cannot be used with 3. Every case but NoPort also names the
// good port, so the empty report at the end shows that a single bad argument stops the run before
// any port is used.
const RefusalCase kRefusals[] = {
    {"UnknownCommand", [](auto& port, auto&) { return std::vector<std::string>{"flash", port}; }, 2, "flash"},
    {"UnknownOption", [](auto& port, auto&) { return std::vector<std::string>{"write", "--fast", port}; }, 2, "--fast"},
    {"NoPort", [](auto&, auto&) { return std::vector<std::string>{"write"}; }, 2, "PORT"},
    {"PortNamedTwice", [](auto& port, auto&) { return std::vector<std::string>{"write", port, port}; }, 2, "same port"},
    {"PortNamedTwiceThroughALink",
     [](auto& port, auto& scratch) {
       // A second name for the same terminal, so the check must compare where paths lead, not how
       // they are spelled.
       fs::create_symlink(port, scratch + "/by-id-link");
       return std::vector<std::string>{"write", port, scratch + "/by-id-link"};
     },
     2, "same port"},
    {"NoSuchPath", [](auto& port, auto&) { return std::vector<std::string>{"write", port, "/dev/ttyNOSUCH9"}; }, 3,
     "/dev/ttyNOSUCH9"},
    {"NoSuchListedName", [](auto& port, auto&) { return std::vector<std::string>{"write", port, "COM200"}; }, 3,
     "COM200"},
    {"RegularFile",
     [](auto& port, auto& scratch) {
       // A regular file opens without error, so it must be refused for what it is, not for a
       // failed open.
       std::ofstream(scratch + "/file") << "x";
       return std::vector<std::string>{"write", port, scratch + "/file"};
     },
     3, "not a serial terminal"},
    {"Fifo",
     [](auto& port, auto& scratch) {
       ::mkfifo((scratch + "/fifo").c_str(), 0600);
       // A FIFO is a character stream but not a terminal; it must be refused with the same words
       // as the regular file and /dev/null.
       return std::vector<std::string>{"write", port, scratch + "/fifo"};
     },
     3, "not a serial terminal"},
    {"DevNull", [](auto& port, auto&) { return std::vector<std::string>{"write", port, "/dev/null"}; }, 3,
     "not a serial terminal"},
    {"EmptySelector", [](auto& port, auto&) { return std::vector<std::string>{"write", port, "serial="}; }, 2,
     "serial="},
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, TouchesNoDevice) {
  SimulatedDevice device;
  std::string scratch = (fs::temp_directory_path() / "tarvenmolix-cli-XXXXXX").string();
  ASSERT_NE(::mkdtemp(scratch.data()), nullptr);
  const ProgramRunResult run = runProgram(GetParam().arguments(device.path(), scratch), kShortTimes);
  // Removed straight after the run, before any expectation is checked.
  fs::remove_all(scratch);
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
  EXPECT_THAT(run.err, ::testing::HasSubstr(GetParam().message));
  // The device named among the arguments received nothing.
  EXPECT_TRUE(device.simulator.report().received.empty());
}

INSTANTIATE_TEST_SUITE_P(BadInput, Refusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Refusal, APortHeldByAnotherProgramIsNotUsable) {
  SimulatedDevice device;
  // O_NONBLOCK keeps the open from waiting on the terminal; the exclusive non-blocking flock that
  // follows is the hold that the program must find taken.
  const int holder = ::open(device.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  const ProgramRunResult run = runProgram({"write", "--json", device.path()}, kShortTimes);
  ::close(holder);
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_EQ(jsonLines(run).back()["devices"][0]["result"], "port-unusable");
  EXPECT_TRUE(device.simulator.report().received.empty());
}

// Ctrl+C, a closed terminal and SIGTERM in the middle of two uploads: each is reported as
// interrupted at its page, and both ports are let go.
class Interrupt : public ::testing::TestWithParam<int> {};

TEST_P(Interrupt, StopsEveryUploadAndReleasesThePorts) {
  DeviceSettings paced;
  // Paced at line rate, so the uploads are still running when the signal arrives.
  paced.paceAtLineRate = true;
  SimulatedDevice first(paced), second(paced);
  ProgramProcess program({"write", "--json", first.path(), second.path()}, kShortTimes);
  int progressSeen = 0;
  // The counter moves only on progress events, since && skips the increment for any other line;
  // the signal goes out after the second one, from either device.
  ASSERT_TRUE(program.readUntil([&](const std::string& line) {
    const json event = json::parse(line, nullptr, false);
    return event.value("event", "") == "progress" && ++progressSeen == 2;
  }));
  program.signal(GetParam());
  const ProgramRunResult run = program.finish();
  // 130 for each of the three signals.
  EXPECT_EQ(run.exitCode, 130) << run.err;

  const std::vector<json> events = jsonLines(run);
  const std::vector<json> interrupted = eventsOf(events, "interrupted");
  ASSERT_EQ(interrupted.size(), 2u) << run.out;
  for (const json& event : interrupted) EXPECT_EQ(event["exit_code"], 130);
  // Between them at least one page had been acknowledged, so the signal came in the middle of an
  // upload and not before it.
  EXPECT_GT(interrupted[0]["pages_done"].get<int>() + interrupted[1]["pages_done"].get<int>(), 0);
  EXPECT_EQ(events.back()["exit_code"], 130);
  // Released and unlocked: another program may take each port at once.
  for (const SimulatedDevice* device : {&first, &second}) {
    const int fd = ::open(device->path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
  }
}

// The first four characters of strsignal's description name each case; they differ between these
// three signals, so the test names do not clash.
INSTANTIATE_TEST_SUITE_P(Signals, Interrupt, ::testing::Values(SIGINT, SIGHUP, SIGTERM),
                         [](const auto& info) { return std::string(strsignal(info.param)).substr(0, 4); });

// A scratch folder for links that stand for a port that comes and goes.
struct ScratchFolder {
  ScratchFolder() {
    path = (fs::temp_directory_path() / "tarvenmolix-cli-XXXXXX").string();
    if (!::mkdtemp(path.data())) throw std::runtime_error("mkdtemp");
  }
  ~ScratchFolder() { fs::remove_all(path); }
  std::string path;
};

// Lines that are not JSON parse to a discarded value, which is not an object, so they return false
// before value() is reached; an event with no cycle field counts as cycle 1.
bool isEvent(const std::string& line, const std::string& kind, int cycle = 1) {
  const json event = json::parse(line, nullptr, false);
  return event.is_object() && event.value("event", "") == kind && event.value("cycle", 1) == cycle;
}

TEST(Wait, ADevicePluggedInLaterIsUpdated) {
  ScratchFolder scratch;
  const std::string port = scratch.path + "/port";
  // The port path does not exist yet; --wait makes the program try it again and again.
  ProgramProcess program({"write", "--wait", "--json", port}, kShortTimes);
  ASSERT_TRUE(program.readUntil([](const std::string& line) { return isEvent(line, "waiting"); }));
  SimulatedDevice device;
  // The link appears only after the waiting event, so the device is found while the program is
  // already waiting.
  fs::create_symlink(device.path(), port);
  const ProgramRunResult run = program.finish();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(device.tookWholeImage());
  // Trying the absent port again and again is the wait itself, not a failure to tell.
  EXPECT_THAT(run.err, ::testing::Not(::testing::HasSubstr("cannot open")));
}

// The jig's loop: a device is done, goes, the next one comes and is updated; a stop while it waits
// for the third ends the loop as a success.
TEST(Repeat, UpdatesEachDeviceThatComesUntilStopped) {
  ScratchFolder scratch;
  const std::string port = scratch.path + "/port";
  auto first = std::make_unique<SimulatedDevice>();
  fs::create_symlink(first->path(), port);
  ProgramProcess program({"write", "--repeat", "--json", port}, kShortTimes);
  // Cycle 1 is the default in isEvent, so this is the first device's done event.
  ASSERT_TRUE(program.readUntil([](const std::string& line) { return isEvent(line, "done"); }));
  EXPECT_TRUE(first->tookWholeImage());
  // Removing the link stands for unplugging the device; the program must then wait again, as cycle
  // 2.
  fs::remove(port);
  ASSERT_TRUE(program.readUntil([](const std::string& line) { return isEvent(line, "waiting", 2); }));
  SimulatedDevice second;
  fs::create_symlink(second.path(), port);
  ASSERT_TRUE(program.readUntil([](const std::string& line) { return isEvent(line, "done", 2); }));
  EXPECT_TRUE(second.tookWholeImage());
  fs::remove(port);
  ASSERT_TRUE(program.readUntil([](const std::string& line) { return isEvent(line, "waiting", 3); }));
  // SIGINT while waiting, not during an upload, so the loop ends with 0 here, where Interrupt
  // expects 130 during an upload.
  program.signal(SIGINT);
  const ProgramRunResult run = program.finish();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const json summary = jsonLines(run).back();
  EXPECT_EQ(summary["devices"][0]["devices_done"], 2);
}

// A small machine: two USB adapters whose ttys lead to the simulated devices' terminals, laid out
// as sysfs lays them out (the tty's device inside the USB device's folder, which carries the ids).
struct AdapterMachine {
  // Builds a tty class folder whose entry ttyUSBi has a device link into a USB device folder. For
  // i = 0, sys/ttyUSB0/device leads to usb/1-1.4/1-1.4:1.0/ttyUSB0, two levels below usb/1-1.4,
  // which holds the vendor, product, maker and serial files; dev/ttyUSB0 is a link to the first
  // simulated terminal.
  AdapterMachine(const std::vector<std::string>& terminals) {
    const std::vector<std::pair<const char*, const char*>> adapters = {{"1-1.4", "A5069RR4"}, {"1-1.5", "B7734QX1"}};
    for (std::size_t i = 0; i < terminals.size(); ++i) {
      const std::string entry = "ttyUSB" + std::to_string(i);
      const fs::path usb = fs::path(scratch.path) / "usb" / adapters[i].first;
      const fs::path port = usb / (std::string(adapters[i].first) + ":1.0") / entry;
      fs::create_directories(port);
      std::ofstream(usb / "idVendor") << "0403\n";
      std::ofstream(usb / "idProduct") << "6001\n";
      std::ofstream(usb / "manufacturer") << "FTDI\n";
      std::ofstream(usb / "serial") << adapters[i].second << "\n";
      fs::create_directories(fs::path(scratch.path) / "sys" / entry);
      fs::create_directory_symlink(port, fs::path(scratch.path) / "sys" / entry / "device");
      fs::create_directories(fs::path(scratch.path) / "dev");
      fs::create_symlink(terminals[i], fs::path(scratch.path) / "dev" / entry);
    }
    // An empty lock folder of the machine's own, so the program takes its port locks here.
    fs::create_directories(fs::path(scratch.path) / "lock");
  }
  // Points the program's tty class folder, device root and lock folder into the scratch tree, with
  // the short times kept.
  std::map<std::string, std::string> environment() const {
    std::map<std::string, std::string> values = kShortTimes;
    values["TARVENMOLIX_TTY_CLASS"] = scratch.path + "/sys";
    values["TARVENMOLIX_DEV_ROOT"] = scratch.path + "/dev";
    values["TARVENMOLIX_LOCK_DIR"] = scratch.path + "/lock";
    return values;
  }
  ScratchFolder scratch;
};

TEST(List, TellsEachPortWithItsAdapter) {
  SimulatedDevice first, second;
  AdapterMachine machine({first.path(), second.path()});
  const ProgramRunResult run = runProgram({"list"}, machine.environment());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Ports are listed in ttyUSB order as COM1 and COM2; .* takes up the scratch folder's path in
  // front of /dev/ttyUSB0.
  EXPECT_THAT(run.lines(), ::testing::ElementsAre(
                               ::testing::MatchesRegex("COM1  .*/dev/ttyUSB0  0403:6001 FTDI serial=A5069RR4 usb=1-1.4"),
                               ::testing::MatchesRegex("COM2  .*/dev/ttyUSB1  0403:6001 FTDI serial=B7734QX1 usb=1-1.5")));
  // Listing tries each port without a byte written.
  EXPECT_TRUE(first.simulator.report().received.empty());
}

// A selector names the adapter, whatever number its port got today; only that device is asked.
TEST(List, SelectorsNameTheAdapter) {
  SimulatedDevice first, second;
  AdapterMachine machine({first.path(), second.path()});
  // Serial number, USB path and listed name all lead to the second adapter.
  for (const std::string selector : {"serial=B7734QX1", "usb=1-1.5", "COM2"}) {
    const ProgramRunResult run = runProgram({"identify", "--json", selector}, machine.environment());
    EXPECT_EQ(run.exitCode, 0) << selector << run.err;
    EXPECT_EQ(jsonLines(run).back()["devices"][0]["result"], "success") << selector;
  }
  EXPECT_TRUE(first.simulator.report().received.empty());
  // Three runs, one identification request each, all to the second device and none to the first.
  EXPECT_EQ(second.simulator.report().identificationRequests, 3u);
  // A selector that matches no adapter is a port error, 3, with the selector quoted in the
  // message.
  const ProgramRunResult unknown = runProgram({"identify", "serial=NOSUCH"}, machine.environment());
  EXPECT_EQ(unknown.exitCode, 3);
  EXPECT_THAT(unknown.err, ::testing::HasSubstr("serial=NOSUCH"));
}

// The record names the adapter behind the port, as the list tells it.
TEST(Record, NamesTheAdapterBehindThePort) {
  SimulatedDevice first, second;
  AdapterMachine machine({first.path(), second.path()});
  const StateFolder state;
  // The machine's environment is the base, and the state folder is added on top of it.
  const ProgramRunResult run = runProgram({"write", "serial=B7734QX1"}, state.environment(machine.environment()));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<json> records = state.records();
  ASSERT_EQ(records.size(), 1u);
  // The record keeps the port as it was named on the command line, and the adapter's details
  // separately.
  EXPECT_EQ(records[0]["port"], "serial=B7734QX1");
  EXPECT_EQ(records[0]["adapter"],
            json({{"usbId", "0403:6001"}, {"maker", "FTDI"}, {"serialNumber", "B7734QX1"}, {"usbPath", "1-1.5"}}));
}

TEST(JsonOutput, APipeThatClosesDoesNotStopTheUpload) {
  SimulatedDevice device;
  ProgramProcess program({"write", "--json", device.path()}, kShortTimes);
  ASSERT_TRUE(program.readUntil([](const std::string& line) { return line.find("\"found\"") != std::string::npos; }));
  // Closes the program's output once the device is found; the upload must still run to the end.
  program.closeOutput();
  const ProgramRunResult run = program.finish();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(device.tookWholeImage());
}

TEST(Version, NamesTheImageAndItsDigestWithNoDisplay) {
  // Without a display Qt could not start: the command line must not start it.
  const ProgramRunResult run =
      runProgram({"--version"}, {{"DISPLAY", "<unset>"}, {"WAYLAND_DISPLAY", "<unset>"}, {"QT_QPA_PLATFORM", "<unset>"}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, ::testing::HasSubstr("3.2 (MIRT)"));
  // The digest of the image file, computed here, must appear in the version output.
  EXPECT_THAT(run.out, ::testing::HasSubstr(devicesim::sha256Hex(imageBytes())));
}

// A write refused before any device was touched is recorded as the attempt a script asked for;
// either way of leaving a command out records nothing.
TEST(Record, ARefusedPortIsRecordedAndNoRecordLeavesEveryAttemptOut) {
  SimulatedDevice device;
  {
    const StateFolder state;
    // A path that does not exist: refused with 3 before any device is touched, yet still recorded.
    const ProgramRunResult run = runProgram({"write", "/dev/ttyNOSUCH9"}, state.environment());
    EXPECT_EQ(run.exitCode, 3) << run.err;
    const std::vector<json> records = state.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["source"], "command line");
    EXPECT_EQ(records[0]["port"], "/dev/ttyNOSUCH9");
    EXPECT_EQ(records[0]["result"], "failed");
    EXPECT_THAT(records[0]["reason"].get<std::string>(), ::testing::StartsWith("port not usable: "));
  }
  // One way of leaving the record out: a label for failure messages, the arguments, and extra
  // variables.
  struct LeftOut {
    const char* how;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
  };
  for (const LeftOut& leftOut : {LeftOut{"--no-record", {"write", "--no-record", device.path()}, {}},
                                 LeftOut{"TARVENMOLIX_NO_RECORD=1", {"write", device.path()}, {{"TARVENMOLIX_NO_RECORD", "1"}}},
                                 LeftOut{"refused, --no-record", {"write", "--no-record", "/dev/ttyNOSUCH9"}, {}}}) {
    const StateFolder state;
    std::map<std::string, std::string> environment = state.environment();
    // The case's own variables go on top of the state folder's environment.
    for (const auto& [name, value] : leftOut.environment) environment[name] = value;
    const ProgramRunResult run = runProgram(leftOut.arguments, environment);
    // The three runs end differently, so their exit codes are not compared; only the missing
    // record matters.
    EXPECT_NE(run.exitCode, -1) << leftOut.how;
    // Not even an empty record file may be created.
    EXPECT_FALSE(fs::exists(state.recordFile())) << leftOut.how;
  }
}

// Several devices of one run append through one writer: one record each, one whole chain.
TEST(Record, HistoryShowsChecksAndExportsWhatWasRecorded) {
  const StateFolder state;
  SimulatedDevice good;
  DeviceSettings refusing;
  refusing.wrongChecksumAtPage = 3;
  SimulatedDevice bad(refusing);
  const ProgramRunResult write = runProgram({"write", good.path(), bad.path()}, state.environment());
  // The refusing device gives 5; the good one alone would give 0.
  EXPECT_EQ(write.exitCode, 5) << write.err;
  ASSERT_EQ(state.records().size(), 2u);

  const ProgramRunResult table = runProgram({"history"}, state.environment());
  EXPECT_EQ(table.exitCode, 0) << table.err;
  EXPECT_THAT(table.out, ::testing::HasSubstr(good.path()));
  EXPECT_THAT(table.out, ::testing::HasSubstr("wrong acknowledgement at page 4"));

  // Only the refused attempt passes the filter, as one JSON line.
  const ProgramRunResult failedOnly = runProgram({"history", "--result", "failed", "--json"}, state.environment());
  EXPECT_EQ(failedOnly.exitCode, 0) << failedOnly.err;
  ASSERT_EQ(failedOnly.lines().size(), 1u) << failedOnly.out;
  EXPECT_EQ(json::parse(failedOnly.lines()[0])["port"], bad.path());

  const ProgramRunResult csv = runProgram({"history", "--csv"}, state.environment());
  EXPECT_EQ(csv.exitCode, 0) << csv.err;
  // The CSV begins with the UTF-8 byte order mark, then the header.
  EXPECT_THAT(csv.out, ::testing::StartsWith("\xEF\xBB\xBF" "start (UTC),port,"));
  EXPECT_EQ(csv.lines().size(), 3u) << csv.out;  // the header and the two records

  // Before any edit the two records are intact.
  const ProgramRunResult intact = runProgram({"history", "--check"}, state.environment());
  EXPECT_EQ(intact.exitCode, 0) << intact.err;
  EXPECT_THAT(intact.out, ::testing::HasSubstr("intact: 2 records"));

  // The first record made out to come from the window afterwards: the line after it names the edit.
  std::string lines;
  {
    std::ifstream file(state.recordFile(), std::ios::binary);
    lines.assign(std::istreambuf_iterator<char>(file), {});
  }
  const std::string source = "\"source\":\"command line\"";
  const std::size_t edited = lines.find(source);
  // The edited text must lie before the first newline, so the change is made to the first record.
  ASSERT_LT(edited, lines.find('\n'));
  // Once the first record is changed, the second no longer follows from it, which is the line the
  // check reports.
  lines.replace(edited, source.size(), "\"source\":\"window\"");
  // Written back whole, with truncation, in binary so line endings stay as they were.
  std::ofstream(state.recordFile(), std::ios::binary | std::ios::trunc) << lines;
  const ProgramRunResult broken = runProgram({"history", "--check"}, state.environment());
  EXPECT_EQ(broken.exitCode, 1) << broken.out << broken.err;
  EXPECT_THAT(broken.out, ::testing::HasSubstr("line 2 does not follow"));
}

TEST(Record, BadHistoryOptionsAreUsageErrors) {
  const StateFolder state;
  // A usage error each: --csv with --json, an unknown result, and --last 0.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"history", "--csv", "--json"},
                                                    {"history", "--result", "maybe"},
                                                    {"history", "--last", "0"}}) {
    const ProgramRunResult run = runProgram(arguments, state.environment());
    EXPECT_EQ(run.exitCode, 2) << arguments[1];
  }
  const ProgramRunResult help = runProgram({"history", "--help"}, state.environment());
  EXPECT_EQ(help.exitCode, 0);
  // The history help explains what the check reports when a record does not follow from the one
  // before it.
  EXPECT_THAT(help.out, ::testing::HasSubstr("does not follow from the one before"));
}

TEST(Help, EveryCommandHasHelpWithTheExitCodes) {
  // The general help and the help of every command must each list exit code 130.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"list", "--help"}, {"identify", "--help"}, {"write", "--help"}}) {
    const ProgramRunResult run = runProgram(arguments);
    EXPECT_EQ(run.exitCode, 0) << arguments.front();
    EXPECT_THAT(run.out, ::testing::HasSubstr("130  interrupted")) << arguments.front();
  }
}

}  // namespace
