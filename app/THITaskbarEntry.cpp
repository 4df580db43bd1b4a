/*
 * Progress goes through the coalesced position setting, whose apply step redraws only when the
 * hundredth changes. Both endings go through the form's update queue as KeepAll entries, so
 * neither is dropped and each runs on the UI thread. end() marks the entry ended, which makes
 * every later applied position a no-op.
 */
#include "THITaskbarEntry.h"

#include <algorithm>

#include "app/THISimpleForm.h"

// The maximum is held to at least 1 so that showPosition never divides by zero: a maximum of 0 or
// less becomes 1.
THITaskbarEntry::THITaskbarEntry(THISimpleForm& form, int maximum, const Factory& factory)
    : form_(form),
      maximum_(std::max(maximum, 1)),
      native_(factory(form.native())),
      position_(form.updates(), this, 0, [this](const int& position) { showPosition(position); },
                [] { return true; }) {}

// Drops any queued position or ending owned by this entry, so none can run after the entry is
// gone.
THITaskbarEntry::~THITaskbarEntry() noexcept { form_.updates().forget(this); }

void THITaskbarEntry::doProgress(const TData& value) {
  // For example, with a maximum of 512, a value of 600 is held to 512 and -3 is held to 0.
  position_.set(std::clamp(value.toInt(), 0, maximum_));
}

void THITaskbarEntry::doSuccess(const TData&) {
  form_.updates().run(this, kEnd, UiUpdateQueue::Policy::KeepAll, TData(),
                      [this](const TData&) { end(Ending::Success); });
}

void THITaskbarEntry::doError(const TData& value) {
  // A true value means the error's parts are now shown; anything else means they were withdrawn.
  const Ending ending = isTrue(value) ? Ending::Failure : Ending::FailureWithdrawn;
  form_.updates().run(this, kEnd, UiUpdateQueue::Policy::KeepAll, TData(),
                      [this, ending](const TData&) { end(ending); });
}

void THITaskbarEntry::showPosition(int position) {
  if (ended_) return;
  // With a maximum of 512, positions 36 to 40 all give 7, so only the first of them redraws. The
  // first position always draws, even 0, because the shown value starts at -1.
  const int hundredths = position * 100 / maximum_;
  if (hundredths == shownHundredths_) return;
  shownHundredths_ = hundredths;
  native_->showProgress(position, maximum_);
}

void THITaskbarEntry::end(Ending ending) {
  // Set before anything is drawn, so that a position applied after this returns early.
  ended_ = true;
  switch (ending) {
    case Ending::Failure:
      failedShown_ = true;
      native_->showFailed();
      break;
    case Ending::FailureWithdrawn:
      failedShown_ = false;
      native_->hideProgress();
      break;
    case Ending::Success:
      // A success reported over the error view leaves the error's parts on screen: the entry keeps
      // showing the failure too.
      if (!failedShown_) native_->hideProgress();
      break;
  }
  // Every ending asks for attention, whichever view it leaves.
  native_->askAttention();
}
