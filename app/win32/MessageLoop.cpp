// The message loop on Win32, with a message-only window that runs the tasks posted to the loop.

#include "app/MessageLoop.h"

#include <deque>

#include <windows.h>

#include "app/win32/MessageWindow.h"
#include "app/win32/Win32Text.h"

namespace {

const wchar_t* const kTaskClass = L"TarvenmolixLoopTasks";
constexpr UINT kRunTasks = WM_APP + 20;

}  // namespace

struct MessageLoop::State {
  HWND window = nullptr;
  bool quitting = false;
  std::deque<std::function<void()>> tasks;

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == kRunTasks) {
      while (!self->tasks.empty()) {
        std::function<void()> task = std::move(self->tasks.front());
        self->tasks.pop_front();
        task();
      }
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
};

MessageLoop::MessageLoop() : state_(std::make_unique<State>()) {
  state_->window = createMessageWindow(kTaskClass, &State::procedure, state_.get());
}

MessageLoop::~MessageLoop() noexcept { destroyMessageWindow(state_->window); }  // unrun tasks go with it

void MessageLoop::run() {
  MSG message{};
  while (!state_->quitting && GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void MessageLoop::quit() {
  state_->quitting = true;
  PostMessageW(state_->window, WM_NULL, 0, 0);  // wakes the loop if it waits
}

void MessageLoop::post(std::function<void()> task) {
  state_->tasks.push_back(std::move(task));
  PostMessageW(state_->window, kRunTasks, 0, 0);
}

// The main window is a top-level window without owner: it has the taskbar entry, with its own
// caption and icon.
void showTaskbarEntry(const std::string&, const std::string&) {}

void showInfoMessageBox(const std::string& text, const std::string& caption) {
  MessageBoxW(nullptr, wideFromUtf8(text).c_str(), wideFromUtf8(caption).c_str(), MB_OK);
}
