#pragma once
// Static text without border, painting its own background. Sized to its text (text + 1 pixel each
// way) when created and whenever the text changes, or top-aligned: the full client width, only
// the height from the text, stacked from the top with the window's other top-aligned labels.

#include <string>

#include "app/THIControl.h"

// Threads: see THIControl.
class THILabel : public THIControl {
 public:
  THILabel(THISimpleForm& form, LabelSettings settings);
  ~THILabel() noexcept override;

  void doText(const TData& value);

  const std::string& text() const { return text_; }  // UI thread
  NativeLabel& label() const { return static_cast<NativeLabel&>(native()); }

 private:
  void showText(std::string text);
  void visibilityChanged() override;

  LabelSizing sizing_;
  std::string text_;
};
