#include "ProgramUpload.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

#include <QEventLoop>
#include <QTimer>

#include "app/StartHandlers.h"
#include "program/hiSimpleForm_24C8870.h"
#include "bench/UploadProbe.h"
#include "elements/Dispatch.h"
#include "tests/support/UserDriver.h"
#include "tools/DeviceSimulator.h"
#include "tools/PreparedPortTree.h"
#include "tools/PseudoTerminal.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStepTimeout = std::chrono::milliseconds(5000);
constexpr auto kUploadTimeout = std::chrono::seconds(60);
constexpr auto kPacedUploadTimeout = std::chrono::seconds(240);  // about 70 s at the line rate

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("program upload: " + what); }

// Switches dispatch off before the unit is destroyed, as the program's entry does, also when a
// step fails half-way.
struct DispatchOffAtScopeEnd {
  ~DispatchOffAtScopeEnd() noexcept { dispatch::setOn(false); }
};

}  // namespace

UploadMeasurement measureProgramUpload(std::span<const std::uint8_t> image, ProgramUploadLine how) {
  PseudoTerminal line;
  DeviceSettings settings;
  settings.paceAtLineRate = how.paced;
  if (how.adapterTicks) settings.deliveryTick = std::chrono::milliseconds(1);
  DeviceSimulator device(line, settings);
  device.start();
  // The driver's default latency timer, 16 ms, so a gap of 34 ms: on a loaded machine the
  // simulator's thread may wait for the processor between the pieces of a cut reply for longer
  // than the 5 ms of a 1-ms timer, which a real adapter's pieces do not. Whole replies never wait
  // for the gap, and a cut one only until its rest is in, so its length does not show in the time.
  const BridgeLook ftdi{.driver = "ftdi_sio", .latencyTimerMs = 16};
  PreparedPortTree tree({line.slavePath()}, how.bridgeGap ? std::optional(ftdi) : std::nullopt);
  const auto uploadTimeout = how.paced ? kPacedUploadTimeout : kUploadTimeout;
  UploadMeasurement measured;
  {
    TClassSimpleForm_24C8870 unit(MainWindowOptions{.successHold = std::chrono::microseconds(0),
                                                    .ports = tree.catalog(),
                                                    .elementDestroyed = {}});
    UploadProbe probe;
    probe.attach(unit.serialPort());
    DispatchOffAtScopeEnd dispatchOff;

    dispatch::setOn(true);
    startHandlers::runAll();  // shows the window; the ports are listed on the serial element's thread
    if (!waitFor([&] { return unit.portList().list().entryCount() == 1; }, kStepTimeout)) fail("COM1 not listed");
    user::pick(unit.portList(), 0);
    if (!waitFor([&] { return user::enabled(unit.writeButton()); }, kStepTimeout))
      fail("the device was not identified");

    // The click comes from the event loop, as a user's would, with a 1-ms timer beside it that
    // records the longest gap between its turns until "PUSK" has gone out.
    probe.arm();
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    Clock::time_point lastTurn{}, clickedAt{};
    Clock::duration longestGap{};
    std::chrono::nanoseconds processCpuAtClick{}, uiCpuAtClick{}, uiCpuAtEnd{};
    const Clock::time_point deadline = Clock::now() + uploadTimeout;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const Clock::time_point now = Clock::now();
      longestGap = std::max(longestGap, now - lastTurn);
      lastTurn = now;
      if (probe.finished() || now >= deadline) {
        uiCpuAtEnd = threadCpuNow();
        loop.quit();
      }
    });
    QTimer::singleShot(0, [&] {
      clickedAt = Clock::now();
      processCpuAtClick = processCpuNow();
      uiCpuAtClick = threadCpuNow();
      user::click(unit.writeButton());
    });
    lastTurn = Clock::now();
    ticker.start();
    loop.exec();
    ticker.stop();
    if (!probe.finished()) fail("no PUSK within " + std::to_string(uploadTimeout.count()) + " s");

    measured.wall = probe.runCommandWrittenAt() - clickedAt;
    measured.processCpu = probe.processCpuAtRunCommand() - processCpuAtClick;
    measured.uiCpu = uiCpuAtEnd - uiCpuAtClick;
    measured.writerCpu = probe.receiveThreadCpuAtRunCommand() + measured.uiCpu;
    measured.uiStallMillis = std::chrono::duration<double, std::milli>(longestGap).count();

    // The success view, then "OK": the port closes and its receive thread ends.
    if (!waitFor([&] { return unit.mainWindow().native().enabled() && user::shown(unit.okButton()); }, kStepTimeout))
      fail("no success view");
    user::click(unit.okButton());
    if (!waitFor([&] { return unit.mainWindow().closed(); }, kStepTimeout)) fail("OK did not close");
    if (unit.serialPort().isOpen()) fail("the port stayed open");
    measured.turnaroundMicros = probe.turnaroundMicros();
  }
  takeQueuedMessages();

  if (!device.waitForPusk(std::chrono::duration_cast<std::chrono::milliseconds>(kStepTimeout)))
    fail("the device never received PUSK");
  const DeviceReport report = device.report();
  requireWholeUpload(report, image);
  measured.deviceTurnaroundMicros = deviceTurnarounds(report);
  return measured;
}
