#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Interruption.h"

namespace {

// How long the handler of a closed console holds the process for the uploads to stop and the
// ports to be released; the system ends the process about 5 s after such an event anyway.
constexpr std::chrono::milliseconds kCloseGrace{4500};

// The handler runs on a thread the system starts, and may run while an Interruption ends: what
// it reaches is guarded here, never the Interruption itself.
std::mutex handlerMutex;
std::condition_variable released;
std::function<void()> current;
bool active = false;

BOOL WINAPI onConsoleControl(DWORD event) {
  std::unique_lock lock(handlerMutex);
  if (!active) return FALSE;  // the system's default: end the process
  // Called under the lock, so that an Interruption that ends meanwhile waits for the call.
  current();
  const bool processEnds = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  if (processEnds) released.wait_for(lock, kCloseGrace, [] { return !active; });
  return TRUE;
}

}  // namespace

struct Interruption::Impl {};

Interruption::Interruption(std::function<void()> interrupted) : impl_(std::make_unique<Impl>()) {
  {
    std::lock_guard lock(handlerMutex);
    current = std::move(interrupted);
    active = true;
  }
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

Interruption::~Interruption() noexcept {
  SetConsoleCtrlHandler(onConsoleControl, FALSE);
  {
    std::lock_guard lock(handlerMutex);
    active = false;
    current = nullptr;
  }
  released.notify_all();
}
