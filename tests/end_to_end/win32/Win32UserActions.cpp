// The user's actions as window messages to the native controls, as Windows delivers a user's
// keys and clicks to them; waiting takes and dispatches the UI thread's messages.

#include "tests/end_to_end/UserActions.h"

#include <windows.h>

#include "app/win32/Win32Access.h"
#include "serial/PortCatalog.h"

namespace {

void dispatchQueuedMessages() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

namespace user {

void pick(TClassSimpleForm_24C8870& unit, int index) {
  const HWND field = win32FocusHandle(unit.portList());
  SetFocus(field);
  const NativeComboBox& ports = unit.portList().list();
  // One key per entry at most: a list that does not move stops the walk.
  for (int keys = ports.entryCount(); keys > 0 && ports.selectedIndex() < index; --keys)
    SendMessageW(field, WM_KEYDOWN, VK_DOWN, 0);
  for (int keys = ports.entryCount(); keys > 0 && ports.selectedIndex() > index; --keys)
    SendMessageW(field, WM_KEYDOWN, VK_UP, 0);
  dispatchQueuedMessages();  // the pick is raised from the message loop
}

void pressWrite(TClassSimpleForm_24C8870& unit) {
  SendMessageW(win32Handle(unit.writeButton()), BM_CLICK, 0, 0);
  dispatchQueuedMessages();
}

void pressOk(TClassSimpleForm_24C8870& unit) {
  SendMessageW(win32Handle(unit.okButton()), BM_CLICK, 0, 0);
  dispatchQueuedMessages();
}

void closeWindow(TClassSimpleForm_24C8870& unit) {
  // Posted, as the close box's request arrives; Wine itself drops the close box's click on a
  // disabled window before the program sees it, so only this shows the program's own refusal.
  PostMessageW(win32Handle(unit.mainWindow()), WM_CLOSE, 0, 0);
  dispatchQueuedMessages();
}

}  // namespace user

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    dispatchQueuedMessages();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

void letTheLoopRun(std::chrono::milliseconds time) {
  waitFor([] { return false; }, time);
}

void closeForGood(TClassSimpleForm_24C8870& unit) {
  unit.mainWindow().doEnabled(TData(1));
  user::closeWindow(unit);
}

std::shared_ptr<PortCatalog> catalogWithoutPorts() {
  return std::make_shared<PortCatalog>("HARDWARE\\DEVICEMAP\\NoSerialPortsHere");
}
