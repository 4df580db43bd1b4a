#pragma once
// Single-line edit with a sunken edge. Its text is kept beside the native control, so that any
// thread can read it back at once, without touching the control (the checksum field is set on the
// sending thread once per byte, hundreds of thousands of times per upload, and read there).

#include <string>

#include "app/CoalescedSetting.h"
#include "app/THIControl.h"

// Threads: doText and text() from any thread; the native control follows on the UI thread.
class THIEdit : public THIControl {
 public:
  THIEdit(THISimpleForm& form, EditSettings settings);

  // Replaces the whole text with the value taken as a string.
  void doText(const TData& value);
  // The current text, as a string value: the latest set or typed.
  TData text() const;

  NativeEdit& edit() const { return static_cast<NativeEdit&>(native()); }

 private:
  CoalescedSetting<std::string> text_;  // Windows-1251
};
