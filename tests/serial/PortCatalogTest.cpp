// The port catalog over a prepared tree whose entries point at real pseudo terminals.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <system_error>
#include <string>
#include <vector>

#include "FirstListing.h"
#include "SerialRig.h"
#include "elements/Cp1251.h"
#include "serial/THIComAsync.h"
#include "serial/TtyListing.h"
#include "serial/UsbListing.h"
#include "serial/UsbSerialBridges.h"
#include "tools/PseudoTerminal.h"

namespace {

struct Listed {
  std::string name;
  std::string entry;
};

class PortCatalogTest : public testing::Test {
 protected:
  // One pseudo terminal per named entry.
  std::string terminalFor(const std::string& entry) {
    auto& pty = terminals_[entry];
    pty = std::make_unique<PseudoTerminal>();
    return pty->slavePath();
  }
  std::vector<Listed> listed(PortCatalog& catalog) {
    std::vector<Listed> out;
    for (const CatalogPort& port : catalog.ports()) {
      const auto slash = port.devicePath.find_last_of('/');
      out.push_back({port.name, port.devicePath.substr(slash + 1)});
    }
    return out;
  }

  PreparedTree tree_;
  std::map<std::string, std::unique_ptr<PseudoTerminal>> terminals_;
};

MATCHER_P2(IsPort, name, entry, "") { return arg.name == name && arg.entry == entry; }

TEST_F(PortCatalogTest, OrdersNumbersAndSkipsWhatIsNoUsablePort) {
  for (const char* entry : {"ttyUSB10", "ttyUSB2", "ttyACM1", "ttyACM0", "ttyS1", "ttyAMA0", "ttyUSB0", "rfcomm0"})
    tree_.addEntry(entry, terminalFor(entry));
  tree_.addEntry("tty7", terminalFor("tty7"), /*hasDevice=*/false);  // virtual console: no device
  tree_.addEntry("ttyUSB3", "");                                     // no device node
  tree_.addEntry("ttyACM5", "/dev/null");                            // not a terminal
  // Held by another program at listing time: an advisory lock, and a live lock file.
  const int holder = ::open(tree_.devicePath("ttyUSB0").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  const HelperProcess lockOwner = HelperProcess::idle();
  tree_.writeLockFile("rfcomm0", lockOwner.pid());
  // A stale lock file (its process is gone) holds nothing.
  tree_.writeLockFile("ttyS1", HelperProcess::endedProcessId());

  auto catalog = tree_.catalog();
  EXPECT_FALSE(catalog->built());
  EXPECT_THAT(listed(*catalog),
              testing::ElementsAre(IsPort("COM1", "ttyUSB2"), IsPort("COM2", "ttyUSB10"), IsPort("COM3", "ttyACM0"),
                                   IsPort("COM4", "ttyACM1"), IsPort("COM5", "ttyAMA0"), IsPort("COM6", "ttyS1")));
  EXPECT_TRUE(catalog->built());
  ::close(holder);
}

TEST_F(PortCatalogTest, IsBuiltOnceAndLooksNamesUpWithoutRegardToCase) {
  for (const char* entry : {"ttyUSB0", "ttyUSB1"}) tree_.addEntry(entry, terminalFor(entry));
  auto catalog = tree_.catalog();
  ASSERT_EQ(catalog->ports().size(), 2u);

  // Later changes to the machine do not renumber the run's ports.
  tree_.addEntry("ttyUSB00", terminalFor("ttyUSB00"));
  terminals_.erase("ttyUSB0");
  EXPECT_THAT(listed(*catalog), testing::ElementsAre(IsPort("COM1", "ttyUSB0"), IsPort("COM2", "ttyUSB1")));

  EXPECT_EQ(catalog->devicePathFor("com2"), tree_.devicePath("ttyUSB1"));
  EXPECT_EQ(catalog->devicePathFor("COM1"), tree_.devicePath("ttyUSB0"));
  EXPECT_EQ(catalog->devicePathFor("COM2X"), std::nullopt);
  EXPECT_EQ(catalog->devicePathFor("COM3"), std::nullopt);
}

TEST_F(PortCatalogTest, ListingRaisesEachNameInOrder) {
  dispatch::ScopedSwitch on(true);
  for (const char* entry : {"ttyACM0", "ttyS4", "ttyUSB9"}) tree_.addEntry(entry, terminalFor(entry));
  THIComAsync com(tree_.catalog());
  Recorder names;
  com.onPortListed.link(names.point());
  listPortsAndTakeThemIn(com);
  EXPECT_EQ(names.texts(), (std::vector<std::string>{"COM1", "COM2", "COM3"}));
  com.doListPorts(TData());  // the same table again
  EXPECT_EQ(names.size(), 6u);
}

TEST_F(PortCatalogTest, EmptyOrMissingTreeListsNothing) {
  dispatch::ScopedSwitch on(true);
  THIComAsync com(std::make_shared<PortCatalog>("/nonexistent/sys", "/nonexistent/dev"));
  Recorder names;
  com.onPortListed.link(names.point());
  listPortsAndTakeThemIn(com);
  EXPECT_EQ(names.size(), 0u);
}

// Only where the machine has a ttyS slot without a UART (most PCs have several; a virtual
// machine often has none that is free to touch).
TEST_F(PortCatalogTest, SkipsSerialSlotsWithoutAKnownUart) {
  std::string unknownSlot;
  for (int n = 1; n < 32 && unknownSlot.empty(); ++n) {
    const std::string path = "/dev/ttyS" + std::to_string(n);
    if (::access(path.c_str(), F_OK) == 0 && SerialBackend::reportsUnknownUart(path)) unknownSlot = path;
  }
  if (unknownSlot.empty()) GTEST_SKIP() << "no ttyS slot without a UART on this machine";
  tree_.addEntry("ttyS1", unknownSlot);
  tree_.addEntry("ttyS2", terminalFor("ttyS2"));
  auto catalog = tree_.catalog();
  EXPECT_THAT(listed(*catalog), testing::ElementsAre(IsPort("COM1", "ttyS2")));
}

// A pick of COM1: the open results raised and what the open wrote to standard error.
struct OpenAttempt {
  std::vector<TData> results;
  std::string standardError;
  bool opened = false;
};

OpenAttempt pickCom1(const std::shared_ptr<PortCatalog>& catalog) {
  THIComAsync com(catalog);
  OpenAttempt attempt;
  com.onOpenResult.link([&](const TData& value) { attempt.results.push_back(value); });
  com.PortName.link([] { return TData("COM1"); });
  testing::internal::CaptureStderr();
  com.doOpenPort(TData());
  attempt.standardError = testing::internal::GetCapturedStderr();
  attempt.opened = com.isOpen();
  return attempt;
}

struct GapCase {
  const char* name;
  std::string entry;
  std::string driver;  // empty: no driver link (a pseudo terminal's tree, a UART without one)
  std::optional<unsigned> latencyTimerMs;
  std::string subsystem;
  std::chrono::microseconds gap;
};

class GatherGapTable : public PortCatalogTest, public testing::WithParamInterface<GapCase> {};

TEST_P(GatherGapTable, TheKindOfPortDecidesTheGap) {
  const GapCase& c = GetParam();
  tree_.addEntry(c.entry, terminalFor(c.entry));
  if (!c.driver.empty()) tree_.setDriver(c.entry, c.driver, c.latencyTimerMs, c.subsystem);
  auto catalog = tree_.catalog();
  ASSERT_EQ(catalog->ports().size(), 1u);
  EXPECT_EQ(catalog->gatherGapFor(catalog->ports()[0]), c.gap);
}

using namespace std::chrono_literals;
// A UART: 14 characters of 260 us (its FIFO's highest trigger level), a CDC device: two 1-ms USB
// frames; each with 10 ms for scheduling on a busy machine.
constexpr auto kUartGap = 14 * 259us + 10ms;
constexpr auto kCdcGap = 2ms + 10ms;
INSTANTIATE_TEST_SUITE_P(
    Kinds, GatherGapTable,
    testing::Values(GapCase{"NoDriverGathersAsAUart", "ttyUSB0", "", {}, "", kUartGap},
                    GapCase{"UartGathersItsFifosPieces", "ttyS0", "serial8250", {}, "", kUartGap},
                    GapCase{"AcmGathersUsbFrames", "ttyACM0", "cdc_acm", {}, "", kCdcGap},
                    GapCase{"FtdiAtLowLatency", "ttyUSB0", "ftdi_sio", 1u, "", 5ms},
                    GapCase{"FtdiAtItsDefaultLatency", "ttyUSB0", "ftdi_sio", 16u, "", 34ms},
                    GapCase{"FtdiWithoutTheAttribute", "ttyUSB0", "ftdi_sio", {}, "", 6ms},
                    GapCase{"Ch340", "ttyUSB0", "ch341-uart", {}, "", 6ms},
                    GapCase{"Cp210x", "ttyUSB0", "cp210x", {}, "", 6ms},
                    GapCase{"Pl2303", "ttyUSB0", "pl2303", {}, "", 6ms},
                    GapCase{"AnyDriverOnTheUsbSerialBus", "ttyUSB0", "mos7840", {}, "usb-serial", 6ms}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortCatalogTest, APortWithoutPermissionIsListedAndItsPickSaysWhy) {
  dispatch::ScopedSwitch on(true);
  for (const char* entry : {"ttyUSB0", "ttyUSB1", "ttyUSB2"}) tree_.addEntry(entry, terminalFor(entry));
  const int holder = ::open(tree_.devicePath("ttyUSB2").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);  // held by another program: still not listed
  auto catalog = tree_.catalog();
  catalog->denyAccessTo(tree_.devicePath("ttyUSB0"));
  EXPECT_THAT(listed(*catalog), testing::ElementsAre(IsPort("COM1", "ttyUSB0"), IsPort("COM2", "ttyUSB1")));

  const OpenAttempt attempt = pickCom1(catalog);
  const std::vector<TData>& results = attempt.results;
  const std::string& standardError = attempt.standardError;

  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].toInt(), 0);
  ASSERT_NE(results[0].next(), nullptr);
  EXPECT_EQ(results[0].next()->toStr(),
            cp1251FromUtf8("Нет доступа к ") + tree_.devicePath("ttyUSB0") + cp1251FromUtf8(": нужна группа dialout."));
  EXPECT_FALSE(attempt.opened);
  EXPECT_EQ(standardError, "tarvenmolix-bootloader: cannot open " + tree_.devicePath("ttyUSB0") + ": " +
                               std::system_category().message(EACCES) + "\n");
  ::close(holder);
}

TEST_F(PortCatalogTest, EveryOtherFailedOpenSaysNothingToTheUserButWritesItsReason) {
  dispatch::ScopedSwitch on(true);
  tree_.addEntry("ttyUSB0", terminalFor("ttyUSB0"));
  auto catalog = tree_.catalog();
  ASSERT_EQ(catalog->ports().size(), 1u);
  const int holder = ::open(tree_.devicePath("ttyUSB0").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);  // taken by another program after the listing

  const OpenAttempt attempt = pickCom1(catalog);
  const std::vector<TData>& results = attempt.results;
  const std::string& standardError = attempt.standardError;
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].toInt(), 0);
  EXPECT_EQ(results[0].next(), nullptr);
  EXPECT_THAT(standardError, testing::StartsWith("tarvenmolix-bootloader: cannot open " + tree_.devicePath("ttyUSB0") + ": "));
  EXPECT_EQ(std::count(standardError.begin(), standardError.end(), '\n'), 1);
  ::close(holder);
}

TEST_F(PortCatalogTest, ARelistFollowsThePortsAndKeepsEachNameForTheRun) {
  for (const char* entry : {"ttyUSB0", "ttyUSB1"}) tree_.addEntry(entry, terminalFor(entry));
  auto catalog = tree_.catalog();
  ASSERT_THAT(listed(*catalog), testing::ElementsAre(IsPort("COM1", "ttyUSB0"), IsPort("COM2", "ttyUSB1")));
  // A listed port is not opened again by a re-list: taken by another program now, it stays.
  const int holder = ::open(tree_.devicePath("ttyUSB1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

  struct Step {
    std::vector<std::string> plugged, unplugged;
    std::vector<std::string> added, removed;
  };
  const Step steps[] = {
      {{"ttyACM0"}, {}, {"COM3"}, {}},
      {{}, {"ttyUSB0"}, {}, {"COM1"}},
      // COM1 stays ttyUSB0's for the run: a new port takes the next number no port has had.
      {{"ttyUSB7"}, {}, {"COM4"}, {}},
      {{"ttyUSB0"}, {}, {"COM1"}, {}},
      {{}, {}, {}, {}},
  };
  for (const Step& step : steps) {
    for (const std::string& entry : step.plugged) tree_.addEntry(entry, terminalFor(entry));
    for (const std::string& entry : step.unplugged) tree_.removeEntry(entry);
    const ListingChange change = catalog->relist();
    EXPECT_EQ(change.added, step.added);
    EXPECT_EQ(change.removed, step.removed);
  }
  EXPECT_THAT(listed(*catalog), testing::ElementsAre(IsPort("COM2", "ttyUSB1"), IsPort("COM3", "ttyACM0"),
                                                     IsPort("COM4", "ttyUSB7"), IsPort("COM1", "ttyUSB0")));
  ::close(holder);
}

// Parties that each wait, up to a generous limit, for all of them to have arrived; each records
// whether they all came or its wait ran out.
class Meeting {
 public:
  explicit Meeting(std::size_t parties) : parties_(parties) {}
  void arriveAndWait() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    all_.notify_all();
    met_.push_back(all_.wait_for(lock, 10s, [&] { return arrived_ >= parties_; }));
  }
  std::vector<bool> met() const {
    std::lock_guard lock(mutex_);
    return met_;
  }

 private:
  const std::size_t parties_;
  mutable std::mutex mutex_;
  std::condition_variable all_;
  std::size_t arrived_ = 0;
  std::vector<bool> met_;
};

struct TogetherCase {
  const char* name;
  bool atARelist;  // else at the first listing
};

void PrintTo(const TogetherCase& c, std::ostream* out) { *out << c.name; }

class TrialsTogether : public PortCatalogTest, public testing::WithParamInterface<TogetherCase> {};

// A port whose trial open takes long (a Bluetooth link on Windows takes seconds) holds none of the
// others back: the trials of a listing run together, and their ports keep the listing's order.
TEST_P(TrialsTogether, EachTrialWaitsForTheOtherAndBothPortsAreListedInOrder) {
  const std::vector<std::string> entries = {"ttyUSB0", "ttyUSB1"};
  Meeting meeting(entries.size());
  auto catalog = tree_.catalog();
  for (const std::string& entry : entries)
    catalog->holdTrialOf(tree_.devicePath(entry), [&meeting] { meeting.arriveAndWait(); });
  if (GetParam().atARelist) {
    ASSERT_TRUE(catalog->ports().empty());
    for (const std::string& entry : entries) tree_.addEntry(entry, terminalFor(entry));
    EXPECT_EQ(catalog->relist().added, (std::vector<std::string>{"COM1", "COM2"}));
  } else {
    for (const std::string& entry : entries) tree_.addEntry(entry, terminalFor(entry));
  }
  EXPECT_THAT(listed(*catalog), testing::ElementsAre(IsPort("COM1", "ttyUSB0"), IsPort("COM2", "ttyUSB1")));
  EXPECT_EQ(meeting.met(), (std::vector<bool>{true, true})) << "a trial waited out the other: one after another";
}

INSTANTIATE_TEST_SUITE_P(Listings, TrialsTogether,
                         testing::Values(TogetherCase{"FirstListing", false}, TogetherCase{"Relist", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortCatalogTest, AHeldPortIsListedOnceItsHolderLetsGo) {
  tree_.addEntry("ttyUSB0", terminalFor("ttyUSB0"));
  auto catalog = tree_.catalog();
  {
    const HelperProcess holder = HelperProcess::holdingLockOn(tree_.devicePath("ttyUSB0"));
    EXPECT_TRUE(catalog->ports().empty());
    EXPECT_TRUE(catalog->relist().added.empty());
  }
  EXPECT_EQ(catalog->relist().added, std::vector<std::string>{"COM1"});
}

// Most re-lists come from the user opening the list: a port tried in vain (held, or a paired
// Bluetooth port whose open takes seconds and fails) is tried again only once the re-list's wait
// has passed since, or when the caller says not to wait (the system told of a device event).
TEST_F(PortCatalogTest, APortTriedInVainIsTriedAgainOnlyAfterItsWait) {
  tree_.addEntry("ttyUSB0", terminalFor("ttyUSB0"));
  auto catalog = tree_.catalog();
  std::atomic<int> trials{0};
  catalog->holdTrialOf(tree_.devicePath("ttyUSB0"), [&trials] { ++trials; });
  const HelperProcess holder = HelperProcess::holdingLockOn(tree_.devicePath("ttyUSB0"));
  ASSERT_TRUE(catalog->ports().empty());
  ASSERT_EQ(trials.load(), 1);
  struct Step {
    std::chrono::steady_clock::duration wait;
    int trialsAfter;
  };
  const Step steps[] = {{1h, 1}, {1h, 1}, {0s, 2}, {1h, 2}, {1ns, 3}};
  for (const Step& step : steps) {
    EXPECT_TRUE(catalog->relist(step.wait).added.empty());
    EXPECT_EQ(trials.load(), step.trialsAfter) << "after a re-list that waits " << step.wait.count();
  }
}

// Keeps a trial open under way until the test lets it go (or a generous limit passes).
class TrialHold {
 public:
  void whileTrying() {
    std::unique_lock lock(mutex_);
    trying_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, 30s, [&] { return letGo_; });
    trying_ = false;
  }
  bool waitUntilTrying() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 30s, [&] { return trying_; });
  }
  bool trying() const {
    std::lock_guard lock(mutex_);
    return trying_;
  }
  void letGo() {
    std::lock_guard lock(mutex_);
    letGo_ = true;
    changed_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool trying_ = false;
  bool letGo_ = false;
};

// The program ends while a port is still being tried: the element goes without waiting for that
// trial, which ends on the listing's own thread.
TEST_F(PortCatalogTest, TheElementGoesWithoutWaitingForATrialUnderWay) {
  dispatch::ScopedSwitch on(true);
  tree_.addEntry("ttyUSB0", terminalFor("ttyUSB0"));
  auto catalog = tree_.catalog();
  const auto hold = std::make_shared<TrialHold>();  // the trial may outlive this test's frame
  catalog->holdTrialOf(tree_.devicePath("ttyUSB0"), [hold] { hold->whileTrying(); });
  {
    THIComAsync com(catalog);
    com.doListPorts(TData());
    ASSERT_TRUE(hold->waitUntilTrying()) << "the listing did not start";
  }
  EXPECT_TRUE(hold->trying()) << "the element waited for the trial";
  hold->letGo();
}

TEST_F(PortCatalogTest, ANewPortThatDoesNotOpenYetIsTriedAgainBeforeItIsJudged) {
  dispatch::ScopedSwitch on(true);
  tree_.addEntry("ttyUSB0", terminalFor("ttyUSB0"));
  THIComAsync com(tree_.catalog());
  Recorder names;
  com.onPortListed.link(names.point());
  listPortsAndTakeThemIn(com);
  const std::string terminal = terminalFor("ttyUSB1");
  std::optional<HelperProcess> prober = HelperProcess::holdingLockOn(terminal);
  tree_.addEntry("ttyUSB1", terminal);
  testing::internal::CaptureStderr();
  relistAndTakeIn(com);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // not judged held yet
  EXPECT_EQ(names.texts(), std::vector<std::string>{"COM1"});
  prober.reset();
  relistAndTakeIn(com);
  EXPECT_EQ(names.texts(), (std::vector<std::string>{"COM1", "COM2"}));
}

// The command name the system keeps for a process.
std::string commandOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
  std::string command;
  std::getline(file, command);
  return command;
}

struct HolderCase {
  const char* name;
  bool byLockFile;  // else by an advisory lock on the device
  const char* told;
};

class HeldPortNotes : public PortCatalogTest, public testing::WithParamInterface<HolderCase> {};

TEST_P(HeldPortNotes, NameTheProcessThatHoldsThePort) {
  dispatch::ScopedSwitch on(true);
  tree_.addEntry("ttyUSB0", terminalFor("ttyUSB0"));
  const HelperProcess holder = GetParam().byLockFile ? HelperProcess::idle()
                                                     : HelperProcess::holdingLockOn(tree_.devicePath("ttyUSB0"));
  if (GetParam().byLockFile) tree_.writeLockFile("ttyUSB0", holder.pid());
  THIComAsync com(tree_.catalog());
  testing::internal::CaptureStderr();
  listPortsAndTakeThemIn(com);
  relistAndTakeIn(com);  // told once, not at every re-list
  const std::string standardError = testing::internal::GetCapturedStderr();
  EXPECT_EQ(standardError, "tarvenmolix-bootloader: " + tree_.devicePath("ttyUSB0") + " is not listed: " +
                               GetParam().told + ", held by process " + std::to_string(holder.pid()) + " (" +
                               commandOf(holder.pid()) + ")" + (GetParam().byLockFile ? " by its lock file" : "") +
                               "\n");
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldPortNotes,
                         testing::Values(HolderCase{"LockFile", true, "another program's lock file names it"},
                                         HolderCase{"AdvisoryLock", false, "locked by another program"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortCatalogTest, ThePickedPortGoingAwayIsClosedAndTold) {
  dispatch::ScopedSwitch on(true);
  for (const char* entry : {"ttyUSB0", "ttyUSB1"}) tree_.addEntry(entry, terminalFor(entry));
  THIComAsync com(tree_.catalog());
  Recorder listedNames, removedNames, told;
  com.onPortListed.link(listedNames.point());
  com.onPortRemoved.link(removedNames.point());
  com.onPickedPortRemoved.link(told.point());
  com.PortName.link([] { return TData("COM2"); });
  listPortsAndTakeThemIn(com);
  com.doOpenPort(TData());
  ASSERT_TRUE(com.isOpen());
  const std::string picked = tree_.devicePath("ttyUSB1");
  const std::string terminal = terminals_["ttyUSB1"]->slavePath();

  tree_.removeEntry("ttyUSB0");  // another port: the open one stays as it is
  relistAndTakeIn(com);
  EXPECT_EQ(removedNames.texts(), std::vector<std::string>{"COM1"});
  EXPECT_EQ(told.size(), 0u);
  EXPECT_TRUE(com.isOpen());

  tree_.removeEntry("ttyUSB1");
  relistAndTakeIn(com);
  EXPECT_EQ(removedNames.texts(), (std::vector<std::string>{"COM1", "COM2"}));
  EXPECT_EQ(told.texts(), std::vector<std::string>{cp1251FromUtf8("Порт COM2 отключён.")});
  EXPECT_FALSE(com.isOpen());
  EXPECT_FALSE(com.receiving());
  // Let go of for good: another program may take the terminal now.
  const int other = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);

  // Plugged in again, it is listed under its name again.
  tree_.addEntry("ttyUSB1", terminal);
  relistAndTakeIn(com);
  EXPECT_EQ(listedNames.texts(), (std::vector<std::string>{"COM1", "COM2", "COM2"}));
  EXPECT_EQ(told.size(), 1u);
}

// A USB device of a case: where it is on the bus, its ids, and the port it gave, if any.
struct UsbDeviceSetup {
  const char* busName;
  std::uint16_t vendor, product;
  const char* portEntry;  // nullptr: no port came of it
};

struct PortlessCase {
  const char* name;
  std::vector<UsbDeviceSetup> devices;
  std::vector<std::string> installed;  // files below the tree's root
  std::vector<std::string> toldOf;     // "1a86:7523 (CH340)", in the order of the devices' names
};

void PrintTo(const PortlessCase& c, std::ostream* out) { *out << c.name; }

// The whole line on standard error for an adapter brltty may have taken.
std::string brlttyLineFor(const std::string& adapter) {
  return "tarvenmolix-bootloader: USB serial adapter " + adapter +
         " has no port: brltty, installed here, may have claimed it for a Braille display "
         "(sudo apt remove brltty, then plug the adapter in again)\n";
}

class PortlessAdapterNotes : public PortCatalogTest, public testing::WithParamInterface<PortlessCase> {};

TEST_P(PortlessAdapterNotes, NameTheAdapterAndBrlttyOnceWhileItHasNoPort) {
  dispatch::ScopedSwitch on(true);
  const PortlessCase& c = GetParam();
  for (const UsbDeviceSetup& device : c.devices) {
    tree_.addUsbDevice(device.busName, device.vendor, device.product);
    if (device.portEntry) tree_.addUsbPort(device.busName, device.portEntry, terminalFor(device.portEntry));
  }
  for (const std::string& file : c.installed) tree_.installFile(file);
  THIComAsync com(tree_.catalog());
  Recorder names;
  com.onPortListed.link(names.point());
  testing::internal::CaptureStderr();
  listPortsAndTakeThemIn(com);
  relistAndTakeIn(com);  // told once, not at every listing
  const std::string standardError = testing::internal::GetCapturedStderr();
  std::string expected;
  for (const std::string& adapter : c.toldOf) expected += brlttyLineFor(adapter);
  EXPECT_EQ(standardError, expected);
  // The ports that did come are listed as ever.
  std::vector<std::string> expectedNames;
  for (const UsbDeviceSetup& device : c.devices)
    if (device.portEntry) expectedNames.push_back("COM" + std::to_string(expectedNames.size() + 1));
  EXPECT_EQ(names.texts(), expectedNames);
}

const std::string kBrlttyProgram = "usr/bin/brltty";
INSTANTIATE_TEST_SUITE_P(
    Adapters, PortlessAdapterNotes,
    testing::Values(
        PortlessCase{"Ch340WithoutPort", {{"1-1", 0x1a86, 0x7523, nullptr}}, {kBrlttyProgram}, {"1a86:7523 (CH340)"}},
        PortlessCase{"FtdiWithBrlttyInBin", {{"1-2", 0x0403, 0x6001, nullptr}}, {"bin/brltty"}, {"0403:6001 (FTDI)"}},
        PortlessCase{"Cp210xWithBrlttyRulesOnly",
                     {{"3-1", 0x10c4, 0xea60, nullptr}},
                     {"usr/lib/udev/rules.d/85-brltty.rules"},
                     {"10c4:ea60 (CP210x)"}},
        PortlessCase{"Pl2303WithOlderRulesFolder",
                     {{"1-4", 0x067b, 0x23a3, nullptr}},
                     {"lib/udev/rules.d/85-brltty.rules"},
                     {"067b:23a3 (PL2303)"}},
        PortlessCase{"BridgeWithItsPort", {{"1-1", 0x1a86, 0x7523, "ttyUSB0"}}, {kBrlttyProgram}, {}},
        // Removed: its configuration stays behind until purged, beside other packages' rules.
        PortlessCase{"BrlttyNotInstalled",
                     {{"1-1", 0x1a86, 0x7523, nullptr}},
                     {"etc/brltty.conf", "usr/lib/udev/rules.d/60-serial.rules"},
                     {}},
        PortlessCase{"UnknownVendor", {{"1-1", 0x046d, 0xc52b, nullptr}}, {kBrlttyProgram}, {}},
        PortlessCase{"BridgeVendorsOtherProduct", {{"1-1", 0x10c4, 0xea61, nullptr}}, {kBrlttyProgram}, {}},
        // Told apart by their own folders: the port below 1-10 is not one of 1-1's.
        PortlessCase{"OneOfTwoBridgesWithoutPort",
                     {{"1-1", 0x1a86, 0x7523, nullptr}, {"1-10", 0x1a86, 0x7523, "ttyUSB0"}},
                     {kBrlttyProgram},
                     {"1a86:7523 (CH340)"}},
        PortlessCase{"TwoBridgesWithoutPort",
                     {{"1-1", 0x1a86, 0x55d4, nullptr}, {"2-1", 0x0403, 0x6015, nullptr}},
                     {kBrlttyProgram},
                     {"1a86:55d4 (CH9102)", "0403:6015 (FTDI)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// An adapter that is without a port only since the last listing is not judged at once: plugged in
// a moment ago, its driver may not have made the port yet; brltty takes the port some time after
// the driver made it.
TEST_F(PortCatalogTest, AnAdapterNewlyWithoutPortSettlesBeforeItIsJudged) {
  tree_.installFile(kBrlttyProgram);
  tree_.addUsbDevice("1-1", 0x1a86, 0x7523);
  tree_.addUsbPort("1-1", "ttyUSB0", terminalFor("ttyUSB0"));
  auto catalog = tree_.catalog();
  ASSERT_EQ(catalog->ports().size(), 1u);

  const std::function<void()> ways[] = {
      [&] { tree_.addUsbDevice("2-1", 0x10c4, 0xea60); },  // plugged in, no port yet
      [&] { tree_.removeEntry("ttyUSB0"); },                // its port taken away
  };
  for (const auto& way : ways) {
    way();
    EXPECT_TRUE(catalog->relist().settling);  // looked at again shortly
    EXPECT_THAT(catalog->takeNotes(), testing::IsEmpty());
  }
}

// The running system's USB devices, as libudev enumerates them and as the sysfs folders show them,
// are the same list.
TEST(UsbListingTest, LibudevListsWhatTheSysfsFolderShows) {
  const auto summary = [](const std::vector<UsbDeviceEntry>& devices) {
    std::vector<std::string> lines;
    for (const UsbDeviceEntry& device : devices)
      lines.push_back(device.name + " " + usbIdText(device.vendor, device.product) + (device.hasTty ? " tty" : ""));
    return lines;
  };
  EXPECT_EQ(summary(usbDevicesFromUdev()), summary(usbDevicesFromFolder("/sys/bus/usb/devices", "/sys/class/tty")));
}

// The running system's terminals, as libudev enumerates them and as its sysfs class folder shows
// them, are the same list.
TEST(TtyListingTest, LibudevListsWhatTheSysfsFolderShows) {
  const auto summary = [](const std::vector<TtyEntry>& entries) {
    std::vector<std::string> lines;
    for (const TtyEntry& entry : entries)
      lines.push_back(entry.name + " " + entry.devicePath + (entry.usbBridge ? " bridge" : ""));
    return lines;
  };
  EXPECT_EQ(summary(ttyEntriesFromUdev("/dev")), summary(ttyEntriesFromFolder("/sys/class/tty", "/dev")));
}

}  // namespace
