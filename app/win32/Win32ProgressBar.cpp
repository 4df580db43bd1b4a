// The progress bar on Win32: msctls_progress32, smooth, with a sunken edge.

#include "app/win32/Win32Window.h"

#include <commctrl.h>

namespace {

void registerProgressClass() {
  // The static's initialiser runs only once per process, so the progress class is registered
  // before the first bar is created, however many bars follow.
  static const bool registered = [] {
    INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    return InitCommonControlsEx(&classes) != FALSE;
  }();
  (void)registered;
}

class Win32ProgressBar : public Win32Control<NativeProgressBar> {
 public:
  Win32ProgressBar(Win32Window& window, const ProgressBarSettings& settings)
      : Win32Control(window, createBar(window, settings), settings.background) {
    setFont(settings.fontPoints, false);
    // PBM_SETRANGE32 takes full int limits, unlike the 16-bit PBM_SETRANGE, and the bar then
    // starts empty at its minimum.
    SendMessageW(handle_, PBM_SETRANGE32, WPARAM(settings.minimum), LPARAM(settings.maximum));
    SendMessageW(handle_, PBM_SETPOS, WPARAM(settings.minimum), 0);
    SendMessageW(handle_, PBM_SETBARCOLOR, 0, LPARAM(colourRef(settings.barColour)));
    SendMessageW(handle_, PBM_SETBKCOLOR, 0, LPARAM(colourRef(settings.background)));
  }

  // The bar is passed over by keyboard navigation and is never given the focus.
  bool takesFocus() const override { return false; }
  void setPosition(int position) override { SendMessageW(handle_, PBM_SETPOS, WPARAM(position), 0); }
  int position() const override { return int(SendMessageW(handle_, PBM_GETPOS, 0, 0)); }

 private:
  // Static because it runs in the base-class initialiser, before the object exists; the class must
  // be registered before createChild uses it.
  static HWND createBar(Win32Window& window, const ProgressBarSettings& settings) {
    registerProgressClass();
    return window.createChild(PROGRESS_CLASSW, L"", WS_VISIBLE | PBS_SMOOTH, WS_EX_CLIENTEDGE, settings.place);
  }
};

}  // namespace

namespace toolkit {

std::unique_ptr<NativeProgressBar> createProgressBar(NativeWindow& window, const ProgressBarSettings& settings) {
  return std::make_unique<Win32ProgressBar>(static_cast<Win32Window&>(window), settings);
}

}  // namespace toolkit
