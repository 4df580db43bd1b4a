#pragma once
// The Win32 side of the window layer: the main window as a top-level window of our own class,
// and what every control does with its native child window (shown, enabled, placed, coloured,
// in the window's focus order). The window routes its controls' notifications and colour
// requests back to them, and keeps the keyboard focus on a control while it is active and
// enabled, as the system's dialogs do.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "app/NativeControls.h"
#include "app/win32/Win32Look.h"
#include "app/win32/Win32Text.h"

class Win32ControlBase;

class Win32Window : public NativeWindow {
 public:
  Win32Window(const FormSettings& settings, CloseRequested closeRequested);
  ~Win32Window() noexcept override;

  void show() override;
  bool shown() const override;
  void setEnabled(bool enabled) override;
  bool enabled() const override;
  void requestClose() override;
  void enableKeyboardNavigation() override;
  int clientWidth() const override;
  std::string caption() const override;

  HWND handle() const { return handle_; }
  LookCache& look() { return look_; }
  // Creates a child window of this one (not yet a control of the focus order).
  HWND createChild(const wchar_t* className, const std::wstring& text, DWORD style, DWORD extendedStyle,
                   const PixelRect& place);
  void addControl(Win32ControlBase& control);
  void removeControl(Win32ControlBase& control);
  // Moves the focus from `from` to the next (or previous) control that can take it, round the
  // end; false when there is none.
  bool moveFocus(Win32ControlBase& from, bool forward);
  bool keyboardNavigation() const { return keyboardNavigation_; }
  // Moves the focus to the first control that can take it (the last one backwards); false when
  // there is none.
  bool focusFirstControl(bool forward);
  // After a control was shown, hidden, enabled or disabled, and when the window is enabled again:
  // while the window is active and enabled and no control that can keep the focus has it, the
  // focus goes to the control the user will want (see wantedControl). Windows itself leaves it
  // nowhere once the window holding it was disabled, and every key is then lost.
  void settleFocus();

  // Posted by a control to itself through the window, to act once the message loop runs again.
  static constexpr UINT kDeferredNotification = WM_APP + 1;

 private:
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  Win32ControlBase* controlOf(HWND window) const;
  // The first button or list, in creation order, that can take the focus: what the user acts on
  // next in every view (the port list, then "Записать", then "OK"). Null when there is none.
  Win32ControlBase* wantedControl() const;
  // Gives the focus to the wanted control, or to the window itself so that the navigation keys
  // still reach it.
  void focusWantedControl();
  // Activation: the control that had the focus when the window was left gets it back, as a
  // dialog's does, or else the wanted control (the system would leave it on the window).
  void activated();
  // The background's drag: any mouse button pressed where no shown control lies moves the window.
  bool onBackground(LPARAM clientPoint) const;
  void startDrag(LPARAM clientPoint);
  void followDrag(LPARAM clientPoint);

  struct Drag {
    bool active = false;
    POINT pressedAt{};    // screen
    POINT windowFrom{};  // the window's top-left corner then, screen
  };

  CloseRequested closeRequested_;
  LookCache look_;
  std::uint32_t background_;
  int clientWidth_;
  HICON smallIcon_ = nullptr;
  HICON largeIcon_ = nullptr;
  HWND handle_ = nullptr;
  std::vector<Win32ControlBase*> controls_;  // creation order
  HDEVNOTIFY portNotices_ = nullptr;  // WM_DEVICECHANGE for the serial ports' interface class
  Win32ControlBase* focusedWhenLeft_ = nullptr;  // the control that had the focus at deactivation
  bool keyboardNavigation_ = false;
  int nextChildId_ = 100;
  Drag drag_;
};

// What the window needs to know of each control, whatever its kind.
class Win32ControlBase {
 public:
  Win32ControlBase(Win32Window& window, HWND handle, std::uint32_t background);
  virtual ~Win32ControlBase() noexcept;
  Win32ControlBase(const Win32ControlBase&) = delete;
  Win32ControlBase& operator=(const Win32ControlBase&) = delete;

  HWND handle() const { return handle_; }
  // Where the keyboard focus goes in this control (the field inside a combo box).
  virtual HWND focusHandle() const { return handle_; }
  virtual bool takesFocus() const { return true; }
  bool canTakeFocus() const;  // a control that takes the focus, shown and enabled
  // A control the user acts on (a button, the list), as opposed to one only read or passed over.
  virtual bool userActsOn() const { return false; }
  // Keys the control uses itself while it has the focus, so they do not move it.
  virtual bool usesKey(WPARAM key) const;
  // A key that presses the control while it has the focus (Enter on a button); true when taken.
  virtual bool pressedByKey(WPARAM /*key*/) { return false; }
  // A WM_COMMAND notification from the control, or a deferred one it posted.
  virtual void notified(WORD /*code*/) {}
  virtual void deferredNotified() {}
  // The system told of a device (a port among them) that came or went.
  virtual void devicesChanged() {}
  // Colours for the control's WM_CTLCOLOR... request.
  HBRUSH paintColours(HDC context);

 protected:
  void setFont(int points, bool bold);
  void watchKeys(HWND target);  // keyboard navigation for this window of the control

  Win32Window& window_;
  const HWND handle_;

 private:
  static LRESULT CALLBACK keyProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR self);
  std::uint32_t background_;
  std::vector<HWND> watched_;
};

template <typename Interface>
class Win32Control : public Interface, public Win32ControlBase {
 public:
  Win32Control(Win32Window& window, HWND handle, std::uint32_t background)
      : Win32ControlBase(window, handle, background) {}

  void setShown(bool shown) override {
    ShowWindow(handle_, shown ? SW_SHOWNA : SW_HIDE);  // a focused control hidden leaves it to the window
    window_.settleFocus();
  }
  bool shown() const override { return (GetWindowLongW(handle_, GWL_STYLE) & WS_VISIBLE) != 0; }
  void setEnabled(bool enable) override {
    // The focus of a control being disabled goes to the window first (Windows would leave it
    // nowhere), then to the control the user will want.
    const HWND focused = GetFocus();
    if (!enable && focused && (focused == handle_ || IsChild(handle_, focused))) SetFocus(window_.handle());
    EnableWindow(handle_, enable);
    window_.settleFocus();
  }
  bool enabled() const override { return IsWindowEnabled(handle_) != FALSE; }
  PixelRect place() const override {
    RECT r{};
    GetWindowRect(handle_, &r);
    MapWindowPoints(HWND_DESKTOP, window_.handle(), reinterpret_cast<POINT*>(&r), 2);
    return {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
  }
  void setPlace(const PixelRect& place) override {
    SetWindowPos(handle_, nullptr, place.left, place.top, place.width, place.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  std::string shownText() const override { return utf8FromWide(textOf(handle_)); }
};
