/*
 * Drives the whole program window through one timed upload to COM5. Dispatch is switched on, the
 * start handlers show the window, COM5 is picked once the ports are listed, and the write button
 * is clicked. The probe attached to the serial port records when the run command is written and
 * the per-page turnarounds. Every wait is bounded, and a timeout throws with the failing step
 * named.
 */
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

#include "app/StartHandlers.h"
#include "program/hiSimpleForm_24C8870.h"
#include "bench/UploadProbe.h"
#include "bench/win32/WineUploads.h"
#include "elements/Dispatch.h"
#include "tests/support/UserDriver.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStepTimeout = std::chrono::milliseconds(10000);
constexpr auto kUploadTimeout = std::chrono::milliseconds(600000);

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("program upload: " + what); }

struct DispatchOffAtScopeEnd {
  ~DispatchOffAtScopeEnd() noexcept { dispatch::setOn(false); }
};

}  // namespace

WineUpload programUpload(std::span<const std::uint8_t>) {
  WineUpload measured;
  MainWindowOptions options;
  options.successHold = std::chrono::microseconds(0);
  TClassSimpleForm_24C8870 unit(options);
  UploadProbe probe;
  probe.attach(unit.serialPort());
  // Declared before dispatch is switched on, so its destructor switches dispatch off on every
  // exit, including a throw from fail.
  DispatchOffAtScopeEnd dispatchOff;
  dispatch::setOn(true);
  startHandlers::runAll();  // shows the window; the ports are listed on the serial element's thread
  if (!waitFor([&] { return unit.serialPort().portsListed(); }, kStepTimeout)) fail("the ports were not listed");

  const auto& entries = unit.portList().entries();
  const auto com5 = std::find(entries.begin(), entries.end(), "COM5");
  if (com5 == entries.end()) fail("COM5 not listed");
  user::pick(unit.portList(), int(com5 - entries.begin()));
  if (!waitFor([&] { return user::enabled(unit.writeButton()); }, kStepTimeout))
    fail("the device was not identified");

  probe.arm();
  const Clock::time_point clickedAt = Clock::now();
  user::click(unit.writeButton());
  // The result is ignored: finished() is checked again below, so a finish just after the timeout
  // still counts.
  waitFor([&] { return probe.finished(); }, kUploadTimeout);
  if (!probe.finished()) fail("no PUSK in time");
  // Wall time runs from just before the click to the probe's record of the run command being
  // written.
  measured.wallMillis = std::chrono::duration<double, std::milli>(probe.runCommandWrittenAt() - clickedAt).count();

  // The OK button shown together with an enabled main window marks the success view.
  if (!waitFor([&] { return user::shown(unit.okButton()) && unit.mainWindow().native().enabled(); }, kStepTimeout))
    fail("no success view");
  user::click(unit.okButton());
  if (!waitFor([&] { return unit.mainWindow().closed() && !unit.serialPort().isOpen(); }, kStepTimeout))
    fail("OK did not close the port");
  measured.turnaroundMicros = probe.turnaroundMicros();
  return measured;
}
