#include "Win32Window.h"

#include <algorithm>

#include <commctrl.h>
#include <dbt.h>
#include <windowsx.h>

namespace {

const wchar_t* const kWindowClass = L"TarvenmolixMainWindow";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

HINSTANCE programModule() { return GetModuleHandleW(nullptr); }

void registerWindowClass(WNDPROC procedure) {
  static const bool registered = [procedure] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = programModule();
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
}

HICON loadIcon(const std::string& name, int sizeMetric) {
  const int size = GetSystemMetrics(sizeMetric);
  return static_cast<HICON>(LoadImageW(programModule(), wideFromCp1251(name).c_str(), IMAGE_ICON, size, size, 0));
}

bool isWindowsKeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Tab/Shift+Tab, the arrows and Page Up/Down move the focus; `forward` tells which way.
bool isNavigationKey(WPARAM key, bool& forward) {
  switch (key) {
    case VK_TAB: forward = !isWindowsKeyDown(VK_SHIFT); return true;
    case VK_RIGHT:
    case VK_DOWN:
    case VK_NEXT: forward = true; return true;
    case VK_LEFT:
    case VK_UP:
    case VK_PRIOR: forward = false; return true;
    default: return false;
  }
}

// The interface class of serial ports (GUID_DEVINTERFACE_COMPORT).
constexpr GUID kSerialPortInterface = {0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

POINT pointOf(LPARAM value) { return {GET_X_LPARAM(value), GET_Y_LPARAM(value)}; }

}  // namespace

Win32Window::Win32Window(const FormSettings& settings, CloseRequested closeRequested)
    : closeRequested_(std::move(closeRequested)),
      background_(settings.background),
      clientWidth_(settings.clientWidth) {
  registerWindowClass(&Win32Window::windowProcedure);
  // The client area is what is set, and the frame is added around it: the controls sit at fixed
  // pixels of a 610 x 137 client area (the bar ends 5 pixels short of its right edge, the error
  // lines are centred across it), which the classic frame (3-pixel borders, 19-pixel caption)
  // makes 616 x 162 outside. A themed frame is wider and its caption taller: the window grows past
  // 616 x 162 rather than cut off the end of the bar and squeeze the centred texts.
  RECT outer{0, 0, settings.clientWidth, settings.clientHeight};
  AdjustWindowRectEx(&outer, kWindowStyle, FALSE, 0);
  handle_ = CreateWindowExW(0, kWindowClass, wideFromCp1251(settings.caption).c_str(), kWindowStyle,
                            settings.left, settings.top, int(outer.right - outer.left),
                            int(outer.bottom - outer.top), nullptr, nullptr, programModule(), this);
  smallIcon_ = loadIcon(settings.icon, SM_CXSMICON);
  largeIcon_ = loadIcon(settings.icon, SM_CXICON);
  if (smallIcon_) SendMessageW(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  if (largeIcon_) SendMessageW(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(largeIcon_));
  // Ports of plugged adapters arrive as device interfaces of this class (the system also tells
  // every top-level window of a port by itself; this catches the interface's arrival too).
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_classguid = kSerialPortInterface;
  if (handle_) portNotices_ = RegisterDeviceNotificationW(handle_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

Win32Window::~Win32Window() noexcept {
  if (portNotices_) UnregisterDeviceNotification(portNotices_);
  if (handle_) {
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
  }
  if (smallIcon_) DestroyIcon(smallIcon_);
  if (largeIcon_) DestroyIcon(largeIcon_);
}

void Win32Window::show() {
  ShowWindow(handle_, SW_SHOWNORMAL);  // activates it, which puts the focus on a control
  UpdateWindow(handle_);
}

bool Win32Window::shown() const { return IsWindowVisible(handle_) != FALSE; }
void Win32Window::setEnabled(bool enabled) {
  EnableWindow(handle_, enabled);
  if (enabled) settleFocus();
}
bool Win32Window::enabled() const { return IsWindowEnabled(handle_) != FALSE; }
void Win32Window::requestClose() { SendMessageW(handle_, WM_CLOSE, 0, 1); }
void Win32Window::enableKeyboardNavigation() { keyboardNavigation_ = true; }
int Win32Window::clientWidth() const { return clientWidth_; }
std::string Win32Window::caption() const { return utf8FromWide(textOf(handle_)); }

HWND Win32Window::createChild(const wchar_t* className, const std::wstring& text, DWORD style,
                              DWORD extendedStyle, const PixelRect& place) {
  return CreateWindowExW(extendedStyle, className, text.c_str(), WS_CHILD | style, place.left, place.top,
                         place.width, place.height, handle_,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextChildId_++)), programModule(), nullptr);
}

void Win32Window::addControl(Win32ControlBase& control) { controls_.push_back(&control); }
void Win32Window::removeControl(Win32ControlBase& control) {
  std::erase(controls_, &control);
  if (focusedWhenLeft_ == &control) focusedWhenLeft_ = nullptr;
}

bool Win32Window::moveFocus(Win32ControlBase& from, bool forward) {
  const auto start = std::find(controls_.begin(), controls_.end(), &from);
  if (start == controls_.end()) return false;
  const std::size_t count = controls_.size();
  std::size_t index = std::size_t(start - controls_.begin());
  for (std::size_t step = 1; step < count; ++step) {
    index = forward ? (index + 1) % count : (index + count - 1) % count;
    Win32ControlBase& candidate = *controls_[index];
    if (candidate.canTakeFocus()) {
      SetFocus(candidate.focusHandle());
      return true;
    }
  }
  return false;
}

bool Win32Window::focusFirstControl(bool forward) {
  const std::size_t count = controls_.size();
  for (std::size_t step = 0; step < count; ++step) {
    Win32ControlBase& candidate = *controls_[forward ? step : count - 1 - step];
    if (candidate.canTakeFocus()) {
      SetFocus(candidate.focusHandle());
      return true;
    }
  }
  return false;
}

Win32ControlBase* Win32Window::wantedControl() const {
  for (Win32ControlBase* control : controls_)
    if (control->userActsOn() && control->canTakeFocus()) return control;
  return nullptr;
}

void Win32Window::focusWantedControl() {
  if (Win32ControlBase* wanted = wantedControl())
    SetFocus(wanted->focusHandle());
  else if (GetFocus() != handle_)
    SetFocus(handle_);
}

void Win32Window::settleFocus() {
  // Only for the active window: giving the focus to a window activates it, which must not happen
  // behind the user's back; an inactive window settles it when it is activated.
  if (!keyboardNavigation_ || !IsWindowVisible(handle_) || !IsWindowEnabled(handle_) || GetActiveWindow() != handle_)
    return;
  const HWND focused = GetFocus();
  if (focused && focused != handle_) {
    const Win32ControlBase* control = controlOf(focused);
    if (!control || control->canTakeFocus()) return;  // where the user put it, or not ours
  }
  focusWantedControl();
}

void Win32Window::activated() {
  if (focusedWhenLeft_ && focusedWhenLeft_->canTakeFocus())
    SetFocus(focusedWhenLeft_->focusHandle());
  else
    focusWantedControl();
}

bool Win32Window::onBackground(LPARAM clientPoint) const {
  return ChildWindowFromPointEx(handle_, pointOf(clientPoint), CWP_SKIPINVISIBLE) == handle_;
}

void Win32Window::startDrag(LPARAM clientPoint) {
  POINT pressed = pointOf(clientPoint);
  ClientToScreen(handle_, &pressed);
  RECT outer{};
  GetWindowRect(handle_, &outer);
  drag_ = {true, pressed, {outer.left, outer.top}};
  SetCapture(handle_);
}

void Win32Window::followDrag(LPARAM clientPoint) {
  POINT now = pointOf(clientPoint);
  ClientToScreen(handle_, &now);
  SetWindowPos(handle_, nullptr, drag_.windowFrom.x + (now.x - drag_.pressedAt.x),
               drag_.windowFrom.y + (now.y - drag_.pressedAt.y), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Win32ControlBase* Win32Window::controlOf(HWND window) const {
  for (Win32ControlBase* control : controls_)
    if (control->handle() == window || IsChild(control->handle(), window)) return control;
  return nullptr;
}

LRESULT CALLBACK Win32Window::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  if (!self->handle_) self->handle_ = window;
  return self->handle(message, wParam, lParam);
}

LRESULT Win32Window::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // lParam 1: the program's own request, which skips the close check.
      if (closeRequested_(lParam == 1)) ShowWindow(handle_, SW_HIDE);
      return 0;
    // Any mouse button pressed on the background moves the window, as the caption would. A press
    // on a disabled control reaches the window too (Windows passes it on); it moves nothing.
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (!drag_.active && onBackground(lParam)) startDrag(lParam);
      return 0;
    case WM_MOUSEMOVE:
      if (drag_.active) followDrag(lParam);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (drag_.active) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      drag_.active = false;
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        focusedWhenLeft_ = controlOf(GetFocus());
        break;
      }
      // Not while minimised or disabled: the system's own handling is kept for those.
      if (keyboardNavigation_ && HIWORD(wParam) == 0 && IsWindowEnabled(handle_)) {
        activated();
        return 0;
      }
      break;
    case WM_KEYDOWN: {
      // The window itself has the focus (no control the user acts on can take it): the navigation
      // keys take it to the first control, or the last one backwards.
      bool forward = true;
      if (keyboardNavigation_ && isNavigationKey(wParam, forward) && focusFirstControl(forward)) return 0;
      break;
    }
    case WM_CHAR:
      if (wParam == L'\t') return 0;  // the Tab that moved the focus
      break;
    case WM_ERASEBKGND: {
      RECT client{};
      GetClientRect(handle_, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, look_.brush(background_));
      return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      if (Win32ControlBase* control = controlOf(reinterpret_cast<HWND>(lParam)))
        return reinterpret_cast<LRESULT>(control->paintColours(reinterpret_cast<HDC>(wParam)));
      break;
    case WM_COMMAND:
      if (lParam != 0)
        if (Win32ControlBase* control = controlOf(reinterpret_cast<HWND>(lParam))) control->notified(HIWORD(wParam));
      return 0;
    case WM_DEVICECHANGE:
      if (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)
        for (Win32ControlBase* control : std::vector(controls_)) control->devicesChanged();
      return TRUE;
    case kDeferredNotification:
      if (Win32ControlBase* control = controlOf(reinterpret_cast<HWND>(lParam))) control->deferredNotified();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(handle_, message, wParam, lParam);
}

Win32ControlBase::Win32ControlBase(Win32Window& window, HWND handle, std::uint32_t background)
    : window_(window), handle_(handle), background_(background) {
  window_.addControl(*this);
  watchKeys(handle_);
}

Win32ControlBase::~Win32ControlBase() noexcept {
  for (HWND watched : watched_) RemoveWindowSubclass(watched, &Win32ControlBase::keyProcedure, 1);
  window_.removeControl(*this);
  DestroyWindow(handle_);
}

bool Win32ControlBase::usesKey(WPARAM) const { return false; }

bool Win32ControlBase::canTakeFocus() const {
  return takesFocus() && IsWindowVisible(handle_) && IsWindowEnabled(handle_);
}

HBRUSH Win32ControlBase::paintColours(HDC context) {
  SetTextColor(context, RGB(0, 0, 0));
  SetBkColor(context, colourRef(background_));
  return window_.look().brush(background_);
}

void Win32ControlBase::setFont(int points, bool bold) {
  SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(window_.look().font(points, bold)), FALSE);
}

void Win32ControlBase::watchKeys(HWND target) {
  if (SetWindowSubclass(target, &Win32ControlBase::keyProcedure, 1, reinterpret_cast<DWORD_PTR>(this)))
    watched_.push_back(target);
}

LRESULT CALLBACK Win32ControlBase::keyProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                UINT_PTR, DWORD_PTR selfValue) {
  auto* self = reinterpret_cast<Win32ControlBase*>(selfValue);
  if (message == WM_KEYDOWN && self->pressedByKey(wParam)) return 0;
  if (self->window_.keyboardNavigation()) {
    if (message == WM_KEYDOWN) {
      bool forward = true;
      const bool moves = isNavigationKey(wParam, forward) && (wParam == VK_TAB || !self->usesKey(wParam));
      if (moves && self->window_.moveFocus(*self, forward)) return 0;
    }
    if (message == WM_CHAR && wParam == L'\t') return 0;  // the Tab that moved the focus
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

namespace toolkit {

std::unique_ptr<NativeWindow> createWindow(const FormSettings& settings,
                                           NativeWindow::CloseRequested closeRequested) {
  return std::make_unique<Win32Window>(settings, std::move(closeRequested));
}

}  // namespace toolkit
