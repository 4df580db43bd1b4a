#pragma once
// The window's entry in the desktop's taskbar, following the update beside the window's own views:
// it shows the pages acknowledged as a running task, and when the update ends (the success view, or
// the error view's parts) it shows the end and asks for the user's attention, so that a technician
// busy with other work sees how far the update is and that it is over. The entry shows the progress
// in hundredths: the position changes once per page, the entry at most once per hundredth.
//
// Threads: doProgress, doSuccess and doError from any thread, applied on the UI thread in call
// order (the position coalesced as a control's setting is); made and destroyed on the UI thread.

#include <functional>
#include <memory>

#include "app/CoalescedSetting.h"
#include "app/NativeTaskbarEntry.h"
#include "elements/TData.h"

class NativeWindow;
class THISimpleForm;

class THITaskbarEntry {
 public:
  using Factory = std::function<std::unique_ptr<NativeTaskbarEntry>(NativeWindow&)>;

  // `maximum`: the position of a whole update. `factory` makes the toolkit's entry for the window.
  THITaskbarEntry(THISimpleForm& form, int maximum, const Factory& factory = toolkit::createTaskbarEntry);
  ~THITaskbarEntry() noexcept;
  THITaskbarEntry(const THITaskbarEntry&) = delete;
  THITaskbarEntry& operator=(const THITaskbarEntry&) = delete;

  // The position taken as an integer, held to 0..maximum. Once the update has ended, a late
  // position changes nothing: the window's progress bar is no longer shown either.
  void doProgress(const TData& value);
  // The success view is shown.
  void doSuccess(const TData& value);
  // The error view's parts are shown, or hidden (the integer 0: the success text stays alone).
  void doError(const TData& value);

 private:
  enum Operation { kEnd };
  enum class Ending { Success, Failure, FailureWithdrawn };

  void showPosition(int position);
  void end(Ending ending);

  THISimpleForm& form_;
  const int maximum_;
  const std::unique_ptr<NativeTaskbarEntry> native_;
  CoalescedSetting<int> position_;
  // UI thread only.
  int shownHundredths_ = -1;
  bool ended_ = false;
  bool failedShown_ = false;
};
