// The taskbar entry on Windows: the taskbar button's progress (ITaskbarList3: normal while the
// update runs, the error state when it fails) and its flashing while the window is not in front.
// A system without the taskbar's interface (older Windows, Wine) gets the flashing only.

#include <memory>

#include <windows.h>
#include <objbase.h>
#include <shobjidl.h>

#include "app/NativeTaskbarEntry.h"
#include "app/win32/Win32Window.h"

namespace {

class Win32TaskbarEntry : public NativeTaskbarEntry {
 public:
  explicit Win32TaskbarEntry(Win32Window& window) : window_(window.handle()) {}

  ~Win32TaskbarEntry() noexcept override {
    if (taskbar_) taskbar_->Release();
    if (comStarted_) CoUninitialize();
  }

  void showProgress(int done, int total) override {
    done_ = done;
    total_ = total;
    if (ITaskbarList3* taskbar = this->taskbar()) {
      taskbar->SetProgressState(window_, TBPF_NORMAL);
      taskbar->SetProgressValue(window_, static_cast<ULONGLONG>(done), static_cast<ULONGLONG>(total));
    }
  }

  void showFailed() override {
    if (ITaskbarList3* taskbar = this->taskbar()) {
      taskbar->SetProgressState(window_, TBPF_ERROR);
      taskbar->SetProgressValue(window_, static_cast<ULONGLONG>(done_), static_cast<ULONGLONG>(total_));
    }
  }

  void hideProgress() override {
    if (ITaskbarList3* taskbar = this->taskbar()) taskbar->SetProgressState(window_, TBPF_NOPROGRESS);
  }

  void askAttention() override {
    if (GetForegroundWindow() == window_) return;
    // Flashes the button (and the caption) until the window comes to the foreground.
    FLASHWINFO flash{};
    flash.cbSize = sizeof(flash);
    flash.hwnd = window_;
    flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
    FlashWindowEx(&flash);
  }

 private:
  // Made at the first use, long after the window's button exists; tried once.
  ITaskbarList3* taskbar() {
    if (triedTaskbar_) return taskbar_;
    triedTaskbar_ = true;
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    comStarted_ = SUCCEEDED(started);  // S_FALSE too: every successful start is ended once
    ITaskbarList3* made = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&made)))) {
      return nullptr;
    }
    if (FAILED(made->HrInit())) {
      made->Release();
      return nullptr;
    }
    taskbar_ = made;
    return taskbar_;
  }

  const HWND window_;
  ITaskbarList3* taskbar_ = nullptr;
  bool triedTaskbar_ = false;
  bool comStarted_ = false;
  int done_ = 0;
  int total_ = 1;
};

}  // namespace

namespace toolkit {

std::unique_ptr<NativeTaskbarEntry> createTaskbarEntry(NativeWindow& window) {
  return std::make_unique<Win32TaskbarEntry>(static_cast<Win32Window&>(window));
}

}  // namespace toolkit
