#pragma once
// What the controls of the main window share: a native control of the toolkit inside the window,
// set visible and set enabled with the truth rule (only the integer 0 is false), and the way every
// operation reaches the native control: at once on the UI thread, through the window's update
// queue from others.
//
// Threads: operations from any thread, applied on the UI thread; events raised on the UI thread;
// built and destroyed on the UI thread.

#include <memory>

#include "app/ControlSettings.h"
#include "app/NativeControls.h"
#include "app/UiUpdateQueue.h"
#include "elements/Points.h"

class THISimpleForm;

class THIControl {
 public:
  THIControl(const THIControl&) = delete;
  THIControl& operator=(const THIControl&) = delete;
  virtual ~THIControl() noexcept;

  void doVisible(const TData& value);
  void doEnabled(const TData& value);

  // What the toolkit shows; UI thread only.
  NativeControl& native() const { return *native_; }

 protected:
  THIControl(THISimpleForm& form, std::unique_ptr<NativeControl> native);

  enum Operation { kVisible, kEnabled, kText, kAddEntry, kRemoveEntry, kRefresh };
  void update(Operation operation, UiUpdateQueue::Policy policy, const TData& value,
              UiUpdateQueue::Apply apply);
  virtual void visibilityChanged() {}

  THISimpleForm& form_;

 private:
  std::unique_ptr<NativeControl> native_;
};
