// The user's actions as window messages to the native controls, as Windows delivers a user's
// keys and clicks to them; waiting takes and dispatches the UI thread's messages.

#include "tests/end_to_end/UserActions.h"

#include <windows.h>

#include "app/win32/Win32Access.h"
#include "serial/PortCatalog.h"
#include "tests/app/win32/Win32Probe.h"

namespace {

void dispatchQueuedMessages() { pumpMessages(); }

}  // namespace

namespace user {

void pick(TClassSimpleForm_24C8870& unit, int index) {
  // As a click on an entry of the dropped-down list: the selection moves and the list tells its
  // window. (Arrow keys would pass the entries before it, each a pick of its own.)
  const HWND list = win32Handle(unit.portList());
  SetFocus(win32FocusHandle(unit.portList()));
  SendMessageW(list, CB_SETCURSEL, WPARAM(index), 0);
  SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE), LPARAM(list));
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
  return pumpUntil(condition, timeout);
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
