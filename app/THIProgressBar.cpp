#include "THIProgressBar.h"

#include <algorithm>

#include "app/THISimpleForm.h"

THIProgressBar::THIProgressBar(THISimpleForm& form, ProgressBarSettings settings)
    : THIControl(form, toolkit::createProgressBar(form.native(), settings)),
      minimum_(settings.minimum),
      maximum_(settings.maximum) {}

void THIProgressBar::doPosition(const TData& value) {
  update(kPosition, UiUpdateQueue::Policy::KeepLatest, value, [this](const TData& v) {
    bar().setPosition(std::clamp(v.toInt(), minimum_, maximum_));
  });
}
