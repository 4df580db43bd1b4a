// The user's input as window messages to the native controls, as Windows delivers a user's keys
// and clicks to them; waiting takes and dispatches the UI thread's messages.

#include "tests/support/UserDriver.h"

#include <windows.h>

#include "app/win32/Win32Access.h"
#include "elements/WindowsText.h"

namespace {

WPARAM virtualKey(user::Key key) {
  switch (key) {
    case user::Key::Tab:
    case user::Key::ShiftTab: return VK_TAB;
    case user::Key::Left: return VK_LEFT;
    case user::Key::Right: return VK_RIGHT;
    case user::Key::Up: return VK_UP;
    case user::Key::Down: return VK_DOWN;
    case user::Key::PageUp: return VK_PRIOR;
    case user::Key::PageDown: return VK_NEXT;
    case user::Key::Space: return VK_SPACE;
    case user::Key::Enter: return VK_RETURN;
  }
  return 0;
}

// The character the message loop's TranslateMessage makes of the key, if any.
wchar_t characterOf(user::Key key) {
  switch (key) {
    case user::Key::Tab:
    case user::Key::ShiftTab: return L'\t';
    case user::Key::Space: return L' ';
    case user::Key::Enter: return L'\r';
    default: return 0;
  }
}

// Where Windows sends a key: to the window that has the keyboard focus; when no window has it, to
// the active window as a system key (WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP; so the system's
// documentation of WM_SYSKEYDOWN), which a window without a menu passes over. Null: no window of
// this thread takes keys.
struct KeyTarget {
  HWND window;
  bool system;
};

KeyTarget keyTarget() {
  if (const HWND focused = GetFocus()) return {focused, false};
  return {GetActiveWindow(), true};
}

struct MouseMessages {
  UINT down, up;
  WPARAM held;
};

MouseMessages messagesOf(user::MouseButton button) {
  switch (button) {
    case user::MouseButton::Left: return {WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON};
    case user::MouseButton::Right: return {WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON};
    case user::MouseButton::Middle: return {WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON};
  }
  return {};
}

void setShiftHeld(bool held) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = held ? 0x80 : 0;
  SetKeyboardState(keys);
}

LPARAM clientPointIn(HWND window, POINT screen) {
  ScreenToClient(window, &screen);
  return MAKELPARAM(screen.x, screen.y);
}

}  // namespace

namespace user {

void showWindow(THISimpleForm& window) {
  const HWND handle = win32Handle(window);
  ShowWindow(handle, SW_SHOW);
  SetActiveWindow(handle);
  takeQueuedMessages();
}

void switchAwayAndBack(THISimpleForm& window) {
  const HWND other = CreateWindowExW(0, L"STATIC", L"another window", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                     nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  SetActiveWindow(other);
  takeQueuedMessages();
  SetActiveWindow(win32Handle(window));
  takeQueuedMessages();
  DestroyWindow(other);
}

void pick(THIComboBox& list, int index) {
  // As a click on an entry of the dropped-down list: the selection moves and the list tells its
  // window. (Arrow keys would pass the entries before it, each a pick of its own.)
  const HWND box = win32Handle(list);
  SetFocus(win32FocusHandle(list));
  SendMessageW(box, CB_SETCURSEL, WPARAM(index), 0);
  SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_SELCHANGE), LPARAM(box));
  takeQueuedMessages();  // the pick is raised from the message loop
}

void openList(THIComboBox& list) {
  const HWND box = win32Handle(list);
  SendMessageW(box, CB_SHOWDROPDOWN, TRUE, 0);  // the list tells its window CBN_DROPDOWN first
  takeQueuedMessages();
  SendMessageW(box, CB_SHOWDROPDOWN, FALSE, 0);
  takeQueuedMessages();
}

void click(THIControl& button) { SendMessageW(win32Handle(button), BM_CLICK, 0, 0); }

void typeInto(THIComboBox& list, const std::string& text) {
  const HWND field = win32FocusHandle(list);
  SetFocus(field);
  for (wchar_t typed : wideFromUtf8(text)) SendMessageW(field, WM_CHAR, WPARAM(typed), 0);
}

void finishTyping(THIComboBox& list) {
  SendMessageW(win32FocusHandle(list), WM_KEYDOWN, VK_RETURN, 0);
  SetFocus(GetParent(win32Handle(list)));  // the focus leaves the field
}

void focus(THIControl& control) { SetFocus(win32FocusHandle(control)); }

void press(THISimpleForm&, Key key) {
  const WPARAM code = virtualKey(key);
  setShiftHeld(key == Key::ShiftTab);
  // The character goes where the key went (the loop translates the key before dispatching it),
  // the release wherever the focus is by then.
  if (const KeyTarget down = keyTarget(); down.window) {
    SendMessageW(down.window, down.system ? WM_SYSKEYDOWN : WM_KEYDOWN, code, 1);
    if (const wchar_t typed = characterOf(key))
      SendMessageW(down.window, down.system ? WM_SYSCHAR : WM_CHAR, WPARAM(typed), 1);
  }
  if (const KeyTarget up = keyTarget(); up.window)
    SendMessageW(up.window, up.system ? WM_SYSKEYUP : WM_KEYUP, code, LPARAM(0xC0000001u));
  setShiftHeld(false);
}

bool pressMovesWindow(THISimpleForm& window, ClientPoint point, MouseButton button) {
  const HWND main = win32Handle(window);
  POINT screen{point.x, point.y};
  ClientToScreen(main, &screen);
  // Windows gives a press to the window under the point that takes it: hidden and disabled
  // controls are passed over, as is a label, which lets presses through to its parent.
  HWND under = WindowFromPoint(screen);
  if (under != main && !IsChild(main, under)) return false;
  // A window that answers its hit test with the caption gets the press as the caption's: the
  // system moves the window with the left button and opens the window menu with the right one.
  // (Not sent: either would wait in the system's own loop for the user.)
  const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  if (hit == HTCAPTION) return button == MouseButton::Left;
  if (hit != HTCLIENT) return false;
  RECT before{};
  GetWindowRect(main, &before);
  const MouseMessages mouse = messagesOf(button);
  SendMessageW(under, mouse.down, mouse.held, clientPointIn(under, screen));
  // The mouse moves on with the button held: to the window that took the capture, if any.
  const POINT movedTo{screen.x + 17, screen.y + 11};
  const HWND tracking = GetCapture() ? GetCapture() : under;
  SendMessageW(tracking, WM_MOUSEMOVE, mouse.held, clientPointIn(tracking, movedTo));
  SendMessageW(tracking, mouse.up, 0, clientPointIn(tracking, movedTo));
  takeQueuedMessages();
  RECT after{};
  GetWindowRect(main, &after);
  const bool moved = after.left == before.left + 17 && after.top == before.top + 11;
  if (moved) SetWindowPos(main, nullptr, before.left, before.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return moved;
}

void closeWindow(THISimpleForm& window) {
  // Posted, as the close box's request arrives; Wine itself drops the close box's click on a
  // disabled window before the program sees it, so only this shows the program's own refusal.
  PostMessageW(win32Handle(window), WM_CLOSE, 0, 0);
  takeQueuedMessages();
}

std::vector<std::string> entries(const THIComboBox& list) {
  const HWND box = win32Handle(list);
  std::vector<std::string> shown;
  const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::wstring entry(std::size_t(SendMessageW(box, CB_GETLBTEXTLEN, WPARAM(i), 0)) + 1, L'\0');
    entry.resize(std::size_t(SendMessageW(box, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(entry.data()))));
    shown.push_back(utf8FromWide(entry));
  }
  return shown;
}

bool hasFocus(const THIControl& control) {
  const HWND focused = GetFocus();
  const HWND handle = win32Handle(control);
  return focused && (focused == handle || IsChild(handle, focused));
}

bool noControlHasFocus(const THISimpleForm& window) {
  const HWND focused = GetFocus();
  return !focused || focused == win32Handle(window);
}

// A window enumeration callback needs the system's calling convention (stdcall on 32-bit
// Windows), which a lambda cannot be given.
BOOL CALLBACK countIfShownInThisProcess(HWND window, LPARAM count) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId() && IsWindowVisible(window)) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

int shownTopLevelWindows() {
  int count = 0;
  EnumWindows(countIfShownInThisProcess, reinterpret_cast<LPARAM>(&count));
  return count;
}

}  // namespace user

void takeQueuedMessages() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    takeQueuedMessages();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

void letTheLoopRun(std::chrono::milliseconds time) {
  waitFor([] { return false; }, time);
}
