#include "Win32Window.h"

#include <algorithm>

#include <commctrl.h>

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

}  // namespace

Win32Window::Win32Window(const FormSettings& settings, CloseRequested closeRequested)
    : closeRequested_(std::move(closeRequested)),
      background_(settings.background),
      clientWidth_(settings.clientWidth) {
  registerWindowClass(&Win32Window::windowProcedure);
  RECT outer{0, 0, settings.clientWidth, settings.clientHeight};
  AdjustWindowRectEx(&outer, kWindowStyle, FALSE, 0);
  handle_ = CreateWindowExW(0, kWindowClass, wideFromCp1251(settings.caption).c_str(), kWindowStyle,
                            settings.left, settings.top, int(outer.right - outer.left),
                            int(outer.bottom - outer.top), nullptr, nullptr, programModule(), this);
  smallIcon_ = loadIcon(settings.icon, SM_CXSMICON);
  largeIcon_ = loadIcon(settings.icon, SM_CXICON);
  if (smallIcon_) SendMessageW(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  if (largeIcon_) SendMessageW(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(largeIcon_));
}

Win32Window::~Win32Window() noexcept {
  if (handle_) {
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
  }
  if (smallIcon_) DestroyIcon(smallIcon_);
  if (largeIcon_) DestroyIcon(largeIcon_);
}

void Win32Window::show() {
  ShowWindow(handle_, SW_SHOWNORMAL);
  UpdateWindow(handle_);
}

bool Win32Window::shown() const { return IsWindowVisible(handle_) != FALSE; }
void Win32Window::setEnabled(bool enabled) { EnableWindow(handle_, enabled); }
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
void Win32Window::removeControl(Win32ControlBase& control) { std::erase(controls_, &control); }

bool Win32Window::moveFocus(Win32ControlBase& from, bool forward) {
  const auto start = std::find(controls_.begin(), controls_.end(), &from);
  if (start == controls_.end()) return false;
  const std::size_t count = controls_.size();
  std::size_t index = std::size_t(start - controls_.begin());
  for (std::size_t step = 1; step < count; ++step) {
    index = forward ? (index + 1) % count : (index + count - 1) % count;
    Win32ControlBase& candidate = *controls_[index];
    if (candidate.takesFocus() && IsWindowVisible(candidate.handle()) && IsWindowEnabled(candidate.handle())) {
      SetFocus(candidate.focusHandle());
      return true;
    }
  }
  return false;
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
    case WM_NCHITTEST: {
      // The background moves the window, as the caption would; controls take their own presses.
      const LRESULT hit = DefWindowProcW(handle_, message, wParam, lParam);
      return hit == HTCLIENT ? HTCAPTION : hit;
    }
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
  if (self->window_.keyboardNavigation()) {
    if (message == WM_KEYDOWN) {
      bool moves = false;
      bool forward = true;
      switch (wParam) {
        case VK_TAB: moves = true; forward = !isWindowsKeyDown(VK_SHIFT); break;
        case VK_RIGHT:
        case VK_DOWN:
        case VK_NEXT: moves = !self->usesKey(wParam); break;
        case VK_LEFT:
        case VK_UP:
        case VK_PRIOR: moves = !self->usesKey(wParam); forward = false; break;
        default: break;
      }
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
