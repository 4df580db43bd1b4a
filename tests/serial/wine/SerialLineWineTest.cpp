// The serial port element on Windows's serial API, under Wine, on a pseudo terminal mapped as the
// prefix's COM5 whose other end the device simulator serves (run-on-mapped-port sets that up; each
// CTest entry picks the cases that fit the simulator's scenario).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <memory>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "elements/Dispatch.h"
#include "elements/THIEventFromData.h"
#include "identify/hiMultiElementEx_25386E0.h"
#include "resources/EmbeddedFirmware.h"
#include "serial/GatherGap.h"
#include "serial/LineSettings.h"
#include "serial/LineSpeed.h"
#include "serial/PortCatalog.h"
#include "serial/THIComAsync.h"
#include "serial/THICommutator.h"
#include "tests/serial/FirstListing.h"
#include "upload/hiMultiElementEx_2538BB0.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kMappedPort = "COM5";

// Values raised on any thread, kept in order, waited for with a time limit.
class Recorder {
 public:
  void add(const std::string& name, const TData& value) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back({name, value});
    }
    changed_.notify_all();
  }
  std::vector<TData> values(const std::string& name) {
    std::lock_guard lock(mutex_);
    std::vector<TData> found;
    for (const auto& [n, v] : events_)
      if (n == name) found.push_back(v);
    return found;
  }
  // Every event's name, in the order the events came.
  std::vector<std::string> names() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> found;
    for (const auto& event : events_) found.push_back(event.first);
    return found;
  }
  std::string joinedText(const std::string& name) {
    std::string text;
    for (const TData& v : values(name)) text += v.toStr();
    return text;
  }
  bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      lock.unlock();
      const bool result = done();
      lock.lock();
      return result;
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, TData>> events_;
};

// The serial port element with its port name held as the main window holds it.
class MappedPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    com_.PortName.link(dataPoint(&selectedPort_, &THIEventFromData::value));
    com_.onPortListed.link([this](const TData& v) { recorder_.add("listed", v); });
    com_.onOpenResult.link([this](const TData& v) { recorder_.add("opened", v); });
    com_.onSent.link([this](const TData& v) { recorder_.add("sent", v); });
    com_.onReceived.link([this](const TData& v) { recorder_.add("received", v); });
  }
  int open(const std::string& name) {
    selectedPort_.doData(TData(name));
    com_.doOpenPort(TData());
    const auto results = recorder_.values("opened");
    return results.empty() ? -1 : results.back().toInt();
  }

  dispatch::ScopedSwitch dispatchOn_{true};
  Recorder recorder_;
  THIEventFromData selectedPort_;
  THIComAsync com_;
};

TEST_F(MappedPortTest, ListingFindsTheMappedPortUnderItsOwnName) {
  listPortsAndTakeThemIn(com_);
  std::vector<std::string> names;
  for (const TData& v : recorder_.values("listed")) names.push_back(v.toStr());
  EXPECT_NE(std::find(names.begin(), names.end(), kMappedPort), names.end()) << names.size() << " ports listed";
}

// Wine lets a second program open a port that one holds; Windows answers it with "access denied".
// The catalog's seam gives that answer for the mapped port.
TEST(HeldPortTest, PortAnsweringAccessDeniedIsNotListedAndItsPickFails) {
  dispatch::ScopedSwitch dispatchOn{true};
  auto catalog = std::make_shared<PortCatalog>();
  catalog->denyAccessTo("\\\\.\\COM5");
  THIComAsync com(catalog);
  THIEventFromData selectedPort;
  com.PortName.link(dataPoint(&selectedPort, &THIEventFromData::value));
  std::vector<std::string> listed;
  std::vector<TData> results;
  com.onPortListed.link([&](const TData& v) { listed.push_back(v.toStr()); });
  com.onOpenResult.link([&](const TData& v) { results.push_back(v); });
  listPortsAndTakeThemIn(com);
  EXPECT_EQ(std::find(listed.begin(), listed.end(), kMappedPort), listed.end());
  selectedPort.doData(TData(kMappedPort));
  com.doOpenPort(TData());
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].toInt(), 0);
  EXPECT_FALSE(com.isOpen());
}

TEST_F(MappedPortTest, OpenLaysTheLineSettingsOverThePort) {
  ASSERT_EQ(open(kMappedPort), 5);
  // Wine does not keep others out of an open port, so a second handle can read what was set.
  HANDLE second = CreateFileW(L"\\\\.\\COM5", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  DCB held{};
  held.DCBlength = sizeof held;
  ASSERT_TRUE(GetCommState(second, &held));
  CloseHandle(second);
  // Wine itself applies the nearest standard rate to a pseudo terminal.
  EXPECT_TRUE(rateWithinTolerance(held.BaudRate, LineSettings.baudRate)) << held.BaudRate;
  EXPECT_EQ(held.ByteSize, 8);
  EXPECT_EQ(held.Parity, NOPARITY);
  EXPECT_EQ(held.StopBits, ONESTOPBIT);
  EXPECT_FALSE(held.fOutxCtsFlow);
  EXPECT_FALSE(held.fOutxDsrFlow);
  EXPECT_FALSE(held.fOutX);
  EXPECT_FALSE(held.fInX);
  EXPECT_EQ(held.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
  EXPECT_EQ(held.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
}

TEST_F(MappedPortTest, NameOpensAsTakenAndFailuresReportZero) {
  EXPECT_EQ(open("com5"), 5) << "the lower-case name opens \\\\.\\com5";
  com_.doClosePort(TData());
  EXPECT_EQ(open("COM77"), 0) << "a port that does not exist";
  EXPECT_FALSE(com_.isOpen());
  EXPECT_EQ(open("COM0"), 0);
}

TEST_F(MappedPortTest, IdentificationRequestBringsTheReplyInChunks) {
  ASSERT_EQ(open(kMappedPort), 5);
  com_.doSend(TData("VERS"));
  EXPECT_EQ(recorder_.values("sent").back().toInt(), 4);
  const std::string reply = "TARVENMOLIX MIRT 3.1";
  EXPECT_TRUE(recorder_.waitFor([&] { return recorder_.joinedText("received").size() >= reply.size(); }, 10s));
  EXPECT_EQ(recorder_.joinedText("received"), reply);
}

TEST_F(MappedPortTest, SendFormsTheTextAndCountsWhatWasWritten) {
  struct Case {
    TData value;
    int sent;
  };
  ASSERT_EQ(open(kMappedPort), 5);
  for (const Case& c : {Case{TData(42), 2}, Case{TData(-7), 2}, Case{TData(std::string("a\0b", 3)), 3},
                        Case{TData(""), 0}, Case{TData(), 0}}) {
    com_.doSend(c.value);
    EXPECT_EQ(recorder_.values("sent").back().toInt(), c.sent) << c.value.toStr();
  }
  const std::size_t sends = recorder_.values("sent").size();
  com_.doClosePort(TData());
  com_.doSend(TData("VERS"));
  EXPECT_EQ(recorder_.values("sent").size(), sends) << "a closed port raises nothing";
}

TEST_F(MappedPortTest, NothingIsDeliveredAfterClose) {
  ASSERT_EQ(open(kMappedPort), 5);
  com_.doSend(TData("VERS"));  // the reply is on its way while the port closes
  com_.doClosePort(TData());
  const std::size_t delivered = recorder_.values("received").size();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(recorder_.values("received").size(), delivered);
  EXPECT_FALSE(com_.receiving());
}

TEST_F(MappedPortTest, CloseWaitsForABlockedDeliveryWithoutDeadlock) {
  std::atomic<bool> inDelivery{false};
  std::atomic<bool> deliveryDone{false};
  com_.onReceived.link([&](const TData& chunk) {
    inDelivery = true;
    recorder_.add("received", chunk);
    std::this_thread::sleep_for(300ms);  // a delivery held up, as by a slow handler
    deliveryDone = true;
  });
  ASSERT_EQ(open(kMappedPort), 5);
  com_.doSend(TData("VERS"));
  ASSERT_TRUE(recorder_.waitFor([&] { return inDelivery.load(); }, 10s));
  com_.doClosePort(TData());
  EXPECT_TRUE(deliveryDone) << "close returned while a delivery was still under way";
  EXPECT_FALSE(com_.isOpen());
}

// A port list of our own in the registry, for a mapped port that the list names as a USB bridge's.
class ListedAs {
 public:
  ListedAs(const wchar_t* deviceName, const wchar_t* portName) {
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    const DWORD size = static_cast<DWORD>((wcslen(portName) + 1) * sizeof(wchar_t));
    RegSetValueExW(key_, deviceName, 0, REG_SZ, reinterpret_cast<const BYTE*>(portName), size);
  }
  ~ListedAs() {
    RegCloseKey(key_);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey);
  }
  static constexpr const wchar_t* kKey = L"Software\\TarvenmolixTest\\SERIALCOMM";
  static constexpr const char* kKeyPath = "Software\\TarvenmolixTest\\SERIALCOMM";

 private:
  HKEY key_ = nullptr;
};

// A port that Windows adds while the program runs (an adapter plugged in: a value under the
// serial ports' key) is listed at the next re-list, as when the user opens the list; taken away,
// it leaves the list.
TEST(PortListingTest, AMappingAddedWhileRunningIsListedAtTheNextRelistAndLeavesWhenRemoved) {
  dispatch::ScopedSwitch dispatchOn{true};
  constexpr const wchar_t* kKey = L"Software\\TarvenmolixTest\\AddedLater";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  auto catalog = std::make_shared<PortCatalog>("Software\\TarvenmolixTest\\AddedLater");
  THIComAsync com(catalog);
  std::vector<std::string> listed;
  std::vector<std::string> removed;
  com.onPortListed.link([&](const TData& v) { listed.push_back(v.toStr()); });
  com.onPortRemoved.link([&](const TData& v) { removed.push_back(v.toStr()); });
  listPortsAndTakeThemIn(com);
  EXPECT_TRUE(listed.empty());

  const std::wstring port = L"COM5";
  RegSetValueExW(key, L"\\Device\\Serial4", 0, REG_SZ, reinterpret_cast<const BYTE*>(port.c_str()),
                 static_cast<DWORD>((port.size() + 1) * sizeof(wchar_t)));
  relistAndTakeIn(com);
  EXPECT_EQ(listed, std::vector<std::string>{kMappedPort});

  RegDeleteValueW(key, L"\\Device\\Serial4");
  relistAndTakeIn(com);
  EXPECT_EQ(removed, std::vector<std::string>{kMappedPort});
  RegCloseKey(key);
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey);
}

// A port that Windows lists while the element runs but that does not open yet (its driver still
// settling, or another program probing it) is tried again shortly without being asked, and is
// listed once it opens.
TEST(PortListingTest, ANewPortThatDoesNotOpenYetIsTriedAgainUntilItOpens) {
  dispatch::ScopedSwitch dispatchOn{true};
  constexpr const wchar_t* kKey = L"Software\\TarvenmolixTest\\Settling";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  auto catalog = std::make_shared<PortCatalog>("Software\\TarvenmolixTest\\Settling");
  catalog->denyAccessTo("\\\\.\\COM5");
  THIComAsync com(catalog);
  std::vector<std::string> listed;
  com.onPortListed.link([&](const TData& v) { listed.push_back(v.toStr()); });
  listPortsAndTakeThemIn(com);

  const std::wstring port = L"COM5";
  RegSetValueExW(key, L"\\Device\\Serial4", 0, REG_SZ, reinterpret_cast<const BYTE*>(port.c_str()),
                 static_cast<DWORD>((port.size() + 1) * sizeof(wchar_t)));
  relistAndTakeIn(com);
  EXPECT_TRUE(listed.empty());
  catalog->allowAccessTo("\\\\.\\COM5");
  // Nobody asks for a listing from here on; what the element's own listings find is taken in.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (listed.empty() && std::chrono::steady_clock::now() < deadline) {
    if (com.listingPosted()) com.doRelistPorts(TData());
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(listed, std::vector<std::string>{kMappedPort});
  RegDeleteValueW(key, L"\\Device\\Serial4");
  RegCloseKey(key);
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey);
}

// The simulator writes its identification reply in pieces: in two, 3 ms apart, for the bridge,
// well within its gap; in two, 300 ms apart, for the UART, so that each piece is surely its own
// delivery there; in 8-byte pieces 2 ms apart, as a UART's FIFO passes a reply on, within its gap.
struct SplitReplyCase {
  const char* label;
  const wchar_t* deviceName;
  bool usbBridge;
  std::size_t chunks;
};

class SplitReplyTest : public ::testing::TestWithParam<SplitReplyCase> {};

TEST_P(SplitReplyTest, PiecesWithinThePortsGapAreGathered) {
  dispatch::ScopedSwitch dispatchOn{true};
  const ListedAs listed(GetParam().deviceName, L"COM5");
  auto catalog = std::make_shared<PortCatalog>(ListedAs::kKeyPath);
  ASSERT_EQ(catalog->ports().size(), 1u);
  EXPECT_EQ(catalog->ports()[0].usbBridge, GetParam().usbBridge);
  THIComAsync com(catalog);
  THIEventFromData selectedPort;
  Recorder recorder;
  com.PortName.link(dataPoint(&selectedPort, &THIEventFromData::value));
  com.onReceived.link([&](const TData& v) { recorder.add("received", v); });
  selectedPort.doData(TData(kMappedPort));
  com.doOpenPort(TData());
  ASSERT_TRUE(com.isOpen());
  if (!GetParam().usbBridge) EXPECT_EQ(com.gatherGap(), kUartGatherGap);
  com.doSend(TData("VERS"));
  const std::string reply = "TARVENMOLIX MIRT 3.1";
  ASSERT_TRUE(recorder.waitFor([&] { return recorder.joinedText("received").size() >= reply.size(); }, 10s));
  EXPECT_EQ(recorder.joinedText("received"), reply);
  std::size_t chunks = 0;
  for (const TData& chunk : recorder.values("received")) chunks += !chunk.toStr().empty();
  EXPECT_EQ(chunks, GetParam().chunks);
  com.doClosePort(TData());
}

INSTANTIATE_TEST_SUITE_P(Ports, SplitReplyTest, ::testing::Values(
    SplitReplyCase{"Bridge", L"\\Device\\VCP0", true, 1},                 // FTDI
    SplitReplyCase{"UartPiecesFarApart", L"\\Device\\Serial4", false, 2},
    SplitReplyCase{"UartFifoPieces", L"\\Device\\Serial4", false, 1}),
    [](const auto& info) { return std::string(info.param.label); });

// An FTDI port's latency timer as its driver keeps it in the registry, for a port name.
class FtdiDeviceParameters {
 public:
  FtdiDeviceParameters(const wchar_t* portName, DWORD latencyTimer) {
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, kParameters, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    RegSetValueExW(key_, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(portName),
                   static_cast<DWORD>((wcslen(portName) + 1) * sizeof(wchar_t)));
    RegSetValueExW(key_, L"LatencyTimer", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&latencyTimer),
                   sizeof latencyTimer);
  }
  ~FtdiDeviceParameters() {
    RegCloseKey(key_);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS");
  }

 private:
  static constexpr const wchar_t* kParameters =
      L"SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS\\VID_0403+PID_6001+A1B2C3D4A\\0000\\Device Parameters";
  HKEY key_ = nullptr;
};

struct LatencyCase {
  std::optional<DWORD> latencyTimer;  // none: the driver keeps no setting for the port
  const wchar_t* itsPort;
  std::chrono::microseconds gap;
  const char* advice;  // what the line on standard error names; none when the timer is low enough
};

class FtdiLatencyTest : public ::testing::TestWithParam<LatencyCase> {};

TEST_P(FtdiLatencyTest, GatherGapFollowsThePortsLatencyTimer) {
  dispatch::ScopedSwitch dispatchOn{true};
  const ListedAs listed(L"\\Device\\VCP0", L"COM5");
  std::optional<FtdiDeviceParameters> parameters;
  if (GetParam().latencyTimer) parameters.emplace(GetParam().itsPort, *GetParam().latencyTimer);
  THIComAsync com(std::make_shared<PortCatalog>(ListedAs::kKeyPath));
  THIEventFromData selectedPort;
  com.PortName.link(dataPoint(&selectedPort, &THIEventFromData::value));
  selectedPort.doData(TData(kMappedPort));
  testing::internal::CaptureStderr();
  com.doOpenPort(TData());
  const std::string told = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(com.isOpen());
  EXPECT_EQ(com.gatherGap(), GetParam().gap);
  if (GetParam().advice == nullptr) {
    EXPECT_EQ(told, "");
  } else {
    EXPECT_NE(told.find(GetParam().advice), std::string::npos) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  }
  com.doClosePort(TData());
}

INSTANTIATE_TEST_SUITE_P(Settings, FtdiLatencyTest, ::testing::Values(
    LatencyCase{std::nullopt, L"COM5", 34ms, "COM5: the FTDI adapter's latency timer is 16 ms (the driver's default)"},
    LatencyCase{2, L"COM5", 6ms, nullptr},
    LatencyCase{1, L"com5", 5ms, nullptr},  // the name compared without regard to case
    LatencyCase{3, L"COM5", 8ms, "COM5: the FTDI adapter's latency timer is 3 ms;"},
    LatencyCase{2, L"COM6", 34ms, "latency timer is 16 ms"}));  // another port's setting              // another port's setting

// The identification and upload units on the mapped port, linked as the main window links them.
class UploadOverMappedPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    com_.PortName.link(dataPoint(&selectedPort_, &THIEventFromData::value));
    identify_.event(2).link(workPoint(&com_, &THIComAsync::doOpenPort));
    com_.onOpenResult.link(identify_.work(0));
    identify_.event(0).link(workPoint(&com_, &THIComAsync::doSend));
    upload_.event(1).link(workPoint(&com_, &THIComAsync::doSend));
    com_.onReceived.link(workPoint(&router_, &THICommutator::doRoute));
    router_.RouteIndex.link(identify_.data(0));
    router_.output(0).link(identify_.work(2));
    router_.output(1).link(upload_.work(0));
    identify_.event(4).link([this](const TData& v) { recorder_.add("found", v); });
    upload_.event(0).link([this](const TData& v) { recorder_.add("progress", v); });
    upload_.event(2).link([this](const TData& v) { recorder_.add("done", v); });
    // Every write's report goes to the upload unit, as the main window links it; the commands'
    // writes ("VERS", "PUSK") are recorded too, the image's one-byte sends left out.
    com_.onSent.link([this](const TData& v) {
      upload_.doSent(v);
      if (v.toInt() != 1) recorder_.add("command written", v);
    });
    upload_.event(3).link([this](const TData& v) { recorder_.add("error", v); });
  }
  void TearDown() override { com_.doClosePort(TData()); }

  bool identifyThenStart() {
    selectedPort_.doData(TData(kMappedPort));
    identify_.work(1)(TData(kMappedPort));
    if (!recorder_.waitFor([&] { return !recorder_.values("found").empty(); }, 10s)) return false;
    upload_.work(1)(TData());
    return true;
  }
  bool waitForEnd(std::chrono::milliseconds limit) {
    return recorder_.waitFor([&] { return !recorder_.values("done").empty() || !recorder_.values("error").empty(); },
                             limit);
  }

  dispatch::ScopedSwitch dispatchOn_{true};
  Recorder recorder_;
  THIEventFromData selectedPort_;
  TClassMultiElementEx_25386E0 identify_;
  TClassMultiElementEx_2538BB0 upload_;
  THICommutator router_{2};
  THIComAsync com_;
};

// True once the line's output queue is empty (the far end has taken every byte), within the limit.
// Closing discards what is still queued, as the program's close does; the program itself holds
// the port 15 s after the upload, so "PUSK" is long gone by then.
bool outputDrained(std::chrono::milliseconds limit) {
  HANDLE second = CreateFileW(L"\\\\.\\COM5", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (second == INVALID_HANDLE_VALUE) return false;
  const auto until = std::chrono::steady_clock::now() + limit;
  bool drained = false;
  while (!drained && std::chrono::steady_clock::now() < until) {
    DWORD errors = 0;
    COMSTAT status{};
    drained = ClearCommError(second, &errors, &status) && status.cbOutQue == 0;
    if (!drained) std::this_thread::sleep_for(10ms);
  }
  CloseHandle(second);
  return drained;
}

// The simulator's report, checked by run-on-mapped-port, shows the image arrived byte-identical
// and "PUSK" after it.
TEST_F(UploadOverMappedPortTest, WholeUploadEndsInPusk) {
  ASSERT_TRUE(identifyThenStart());
  ASSERT_TRUE(waitForEnd(600s));
  EXPECT_TRUE(recorder_.values("error").empty()) << recorder_.values("error").front().toStr();
  EXPECT_EQ(recorder_.values("progress").size(), 1015u);
  // "PUSK" was written whole before the upload counted as done.
  std::vector<std::string> order;
  for (const std::string& name : recorder_.names())
    if (name == "command written" || name == "done") order.push_back(name);
  EXPECT_EQ(order, (std::vector<std::string>{"command written", "command written", "done"}));
  const auto commands = recorder_.values("command written");
  EXPECT_EQ(commands.back().toInt(), 4);
  EXPECT_TRUE(outputDrained(5s));
}

// Also run with the shim playing a driver that refuses waits after a line error, and one that
// notifies received bytes already taken: neither may end reception nor hand on an empty chunk.
TEST_F(UploadOverMappedPortTest, WrongChecksumEndsInTheRejectedReply) {
  ASSERT_TRUE(identifyThenStart());
  ASSERT_TRUE(waitForEnd(120s));
  ASSERT_EQ(recorder_.values("error").size(), 1u);
  EXPECT_TRUE(recorder_.values("error").front().isStr()) << "the reply's hex text, not the silence report";
  EXPECT_EQ(recorder_.values("error").front().toStr().size(), 4u) << "the hex text of a two-byte reply";
  EXPECT_EQ(recorder_.values("progress").size(), 3u) << "pages 0 to 2 acknowledged";
  EXPECT_TRUE(recorder_.values("done").empty());
}

TEST_F(UploadOverMappedPortTest, SilentDeviceEndsInTheSilenceReport) {
  ASSERT_TRUE(identifyThenStart());
  ASSERT_TRUE(waitForEnd(120s));
  ASSERT_FALSE(recorder_.values("error").empty());
  EXPECT_EQ(recorder_.values("error").front().toInt(), 3);
}

// The line stops taking bytes once page 3 has arrived: page 4's first write never completes. The
// silence is reported as on any line, and the close returns at once, the write cancelled.
TEST_F(UploadOverMappedPortTest, StuckLineEndsBySilenceAndTheCloseReturns) {
  ASSERT_TRUE(identifyThenStart());
  ASSERT_TRUE(waitForEnd(120s));
  ASSERT_FALSE(recorder_.values("error").empty());
  EXPECT_EQ(recorder_.values("error").front().toInt(), 3);
  EXPECT_EQ(recorder_.values("progress").size(), 4u);
  com_.doClosePort(TData());
  EXPECT_FALSE(com_.isOpen());
  EXPECT_FALSE(com_.receiving());
}

// The line stops taking bytes in the middle of the upload and the driver never ends the write that
// holds them, even when it is cancelled (the shim plays it). The upload ends by silence, and the
// close returns: the writer held by the driver is let go of.
TEST_F(UploadOverMappedPortTest, AWriteTheDriverNeverEndsDoesNotHoldTheClose) {
  ASSERT_TRUE(identifyThenStart());
  ASSERT_TRUE(waitForEnd(120s));
  ASSERT_FALSE(recorder_.values("error").empty());
  EXPECT_EQ(recorder_.values("error").front().toInt(), 3);
  auto closing = std::async(std::launch::async, [&] { com_.doClosePort(TData()); });
  if (closing.wait_for(60s) != std::future_status::ready) {
    // The close cannot be woken from here: the program ends, failing.
    std::fprintf(stderr, "the close still waits for the driver after 60 s\n");
    std::fflush(stderr);
    std::_Exit(1);
  }
  EXPECT_FALSE(com_.isOpen());
  EXPECT_FALSE(com_.receiving());
}

// CPU time this process has used so far, user and kernel.
std::chrono::milliseconds processorTimeUsed() {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  const auto hundredNanoseconds = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return std::chrono::milliseconds((hundredNanoseconds(kernel) + hundredNanoseconds(user)) / 10000);
}

// The device hangs up in the middle of the upload. Whether Wine fails the receive thread's wait
// depends on whether the wait began before the hang-up (a pending wait is never failed), so what
// holds on every system is checked: the upload ends by silence, nothing spins, and closing wakes
// whatever the receive thread waits on.
TEST_F(UploadOverMappedPortTest, HangUpLeavesTheProcessIdleAndThePortClosable) {
  ASSERT_TRUE(identifyThenStart());
  ASSERT_TRUE(waitForEnd(120s));
  EXPECT_EQ(recorder_.values("error").front().toInt(), 3) << "the upload ends by silence";
  const auto before = processorTimeUsed();
  std::this_thread::sleep_for(1s);
  EXPECT_LT(processorTimeUsed() - before, 500ms) << "a thread spins on the hung-up line";
  com_.doClosePort(TData());
  EXPECT_FALSE(com_.isOpen());
  EXPECT_FALSE(com_.receiving());
}

}  // namespace
