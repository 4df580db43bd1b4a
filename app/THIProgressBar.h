#pragma once
// Horizontal, continuous (not segmented) progress bar with a sunken edge.

#include "app/CoalescedSetting.h"
#include "app/THIControl.h"

// Threads: doPosition from any thread (the UI thread shows the latest position).
class THIProgressBar : public THIControl {
 public:
  THIProgressBar(THISimpleForm& form, ProgressBarSettings settings);

  // Moves the bar to the value taken as an integer, held to the range.
  void doPosition(const TData& value);

  NativeProgressBar& bar() const { return static_cast<NativeProgressBar&>(native()); }
  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }

 private:
  const int minimum_;
  const int maximum_;
  CoalescedSetting<int> position_;
};
