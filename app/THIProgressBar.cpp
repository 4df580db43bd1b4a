/*
 * Holds the bar's position in a coalesced setting that starts at the minimum; any thread sets it,
 * held to the range.
 */
#include "THIProgressBar.h"

#include <algorithm>

#include "app/THISimpleForm.h"

THIProgressBar::THIProgressBar(THISimpleForm& form, ProgressBarSettings settings)
    : THIControl(form, toolkit::createProgressBar(form.native(), settings)),
      minimum_(settings.minimum),
      maximum_(settings.maximum),
      position_(form.updates(), this, minimum_,
                [this](const int& position) { bar().setPosition(position); },
                [this] { return native().shown(); }) {}

void THIProgressBar::doPosition(const TData& value) {
  // With a range of 0 to 100, a value of 150 shows 100 and -5 shows 0.
  position_.set(std::clamp(value.toInt(), minimum_, maximum_));
}
