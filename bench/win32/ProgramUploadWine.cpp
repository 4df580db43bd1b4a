#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

#include "app/StartHandlers.h"
#include "program/hiSimpleForm_24C8870.h"
#include "app/win32/Win32Access.h"
#include "bench/UploadProbe.h"
#include "bench/win32/WineUploads.h"
#include "elements/Dispatch.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStepTimeout = std::chrono::seconds(10);
constexpr auto kUploadTimeout = std::chrono::seconds(600);

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("program upload: " + what); }

bool pumpUntil(const std::function<bool()>& condition, Clock::duration timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  MSG message{};
  for (;;) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
}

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
  DispatchOffAtScopeEnd dispatchOff;
  dispatch::setOn(true);
  startHandlers::runAll();  // lists the ports, then shows the window

  const auto& entries = unit.portList().entries();
  const auto com5 = std::find(entries.begin(), entries.end(), "COM5");
  if (com5 == entries.end()) fail("COM5 not listed");
  const HWND field = win32FocusHandle(unit.portList());
  SetFocus(field);
  for (auto i = com5 - entries.begin() + 1; i > 0; --i) SendMessageW(field, WM_KEYDOWN, VK_DOWN, 0);
  if (!pumpUntil([&] { return unit.writeButton().native().enabled(); }, kStepTimeout))
    fail("the device was not identified");

  probe.arm();
  const Clock::time_point clickedAt = Clock::now();
  SendMessageW(win32Handle(unit.writeButton()), BM_CLICK, 0, 0);
  pumpUntil([&] { return probe.finished(); }, kUploadTimeout);
  if (!probe.finished()) fail("no PUSK in time");
  measured.wallMillis = std::chrono::duration<double, std::milli>(probe.runCommandWrittenAt() - clickedAt).count();

  if (!pumpUntil([&] { return unit.okButton().native().shown() && unit.mainWindow().native().enabled(); },
                 kStepTimeout))
    fail("no success view");
  SendMessageW(win32Handle(unit.okButton()), BM_CLICK, 0, 0);
  if (!pumpUntil([&] { return unit.mainWindow().closed() && !unit.serialPort().isOpen(); }, kStepTimeout))
    fail("OK did not close the port");
  measured.turnaroundMicros = probe.turnaroundMicros();
  return measured;
}
