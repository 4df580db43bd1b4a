#pragma once
// What the desktop gives the window beside the window itself: its entry in the taskbar, which can
// show how far the update has gone and ask for the user's attention when it ends. Each toolkit
// implements it once (app/qt: the launcher entry on the session bus and the window's urgency hint;
// app/win32: the taskbar button's progress and its flashing). Where the desktop has no taskbar or
// no session bus, every call does nothing, at once.
//
// Threads: made, used and destroyed on the UI thread only.

#include <memory>

class NativeWindow;

class NativeTaskbarEntry {
 public:
  virtual ~NativeTaskbarEntry() = default;

  // The entry shows `done` of `total` (0 < total, 0 <= done <= total) as a running task.
  virtual void showProgress(int done, int total) = 0;
  // The entry shows the task as failed where it stopped (where the desktop has no failed state,
  // the progress goes away).
  virtual void showFailed() = 0;
  // The entry shows no progress.
  virtual void hideProgress() = 0;
  // Unless the window is in front: the entry asks for attention until the user comes to it.
  virtual void askAttention() = 0;
};

namespace toolkit {

std::unique_ptr<NativeTaskbarEntry> createTaskbarEntry(NativeWindow& window);

}  // namespace toolkit
