// The hand-over to the UI thread on Win32: a message-only window of the UI thread takes the
// posted wake messages and drains the queue, paced by a timer.

#include "app/UiThreadBridge.h"

#include <windows.h>

#include "app/win32/MessageWindow.h"

namespace {

const wchar_t* const kWakeClass = L"TarvenmolixUpdateWake";
constexpr UINT kWake = WM_APP + 10;
constexpr UINT_PTR kPacer = 1;

}  // namespace

// Lives on the UI thread; a wake message drains the queue at once, or, when the last drain it
// started was less than kDrainInterval ago, at the end of that interval. While a drain is due the
// queue is not empty, so no further wake is posted meanwhile.
struct UiThreadBridge::Waker {
  using Clock = std::chrono::steady_clock;

  Waker() : window(createMessageWindow(kWakeClass, &Waker::procedure, this)) {}
  ~Waker() noexcept { destroyMessageWindow(window); }  // drops a wake message still posted to it

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Waker*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == kWake) {
      self->woken();
      return 0;
    }
    if (self && message == WM_TIMER && wParam == kPacer) {
      KillTimer(window, kPacer);
      self->pacing = false;
      self->drainNow();
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  void woken() {
    if (!queue || !queue->hasPending() || pacing) return;  // drained meanwhile, or a drain is due
    const Clock::duration sinceLast = Clock::now() - lastDrain;
    if (sinceLast >= kDrainInterval) {
      drainNow();
      return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(kDrainInterval - sinceLast);
    pacing = SetTimer(window, kPacer, UINT(wait.count()), nullptr) != 0;
    if (!pacing) drainNow();
  }

  void drainNow() {
    lastDrain = Clock::now();
    if (queue) queue->drain();
  }

  HWND window = nullptr;
  UiUpdateQueue* queue = nullptr;
  bool pacing = false;
  Clock::time_point lastDrain{};
};

UiThreadBridge::UiThreadBridge() : waker_(std::make_unique<Waker>()) {
  const HWND target = waker_->window;
  queue_ = std::make_unique<UiUpdateQueue>(std::this_thread::get_id(),
                                           [target] { PostMessageW(target, kWake, 0, 0); });
  waker_->queue = queue_.get();
}

UiThreadBridge::~UiThreadBridge() noexcept {
  queue_->shutDown();
  waker_.reset();
}
