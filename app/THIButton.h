#pragma once
// Push button, neither default nor cancel button; onClick carries the button's fixed value.

#include "app/THIControl.h"

// Threads: see THIControl.
class THIButton : public THIControl {
 public:
  THIButton(THISimpleForm& form, ButtonSettings settings);

  Event onClick;
};
