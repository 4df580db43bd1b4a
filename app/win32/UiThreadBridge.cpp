// The hand-over to the UI thread on Win32: a message-only window of the UI thread takes the
// posted wake messages and runs the pacer's one-shot timer.

#include "app/UiThreadBridge.h"

#include <windows.h>

#include "app/DrainPacer.h"
#include "app/win32/MessageWindow.h"

namespace {

const wchar_t* const kWakeClass = L"TarvenmolixUpdateWake";
constexpr UINT kWake = WM_APP + 10;
constexpr UINT_PTR kPacer = 1;

}  // namespace

// Lives on the UI thread.
struct UiThreadBridge::Waker {
  Waker()
      : window(createMessageWindow(kWakeClass, &Waker::procedure, this)),
        pacer([this](std::chrono::milliseconds delay) {
          return SetTimer(window, kPacer, UINT(delay.count()), nullptr) != 0;
        }) {}
  ~Waker() noexcept { destroyMessageWindow(window); }  // drops a wake message still posted to it

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Waker*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == kWake) {
      self->pacer.woken();
      return 0;
    }
    if (self && message == WM_TIMER && wParam == kPacer) {
      KillTimer(window, kPacer);
      self->pacer.timerRanOut();
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND window = nullptr;
  DrainPacer pacer;
};

UiThreadBridge::UiThreadBridge() : waker_(std::make_unique<Waker>()) {
  const HWND target = waker_->window;
  queue_ = std::make_unique<UiUpdateQueue>(std::this_thread::get_id(),
                                           [target] { PostMessageW(target, kWake, 0, 0); });
  waker_->pacer.setQueue(queue_.get());
}

UiThreadBridge::~UiThreadBridge() noexcept {
  queue_->shutDown();
  waker_.reset();
}
