/*
 * Sends every control operation through the form's update queue with this control as owner,
 * together with the operation's number and merge policy, and forgets the control's pending entries
 * when the control goes.
 */
#include "THIControl.h"

#include "app/THISimpleForm.h"

THIControl::THIControl(THISimpleForm& form, std::unique_ptr<NativeControl> native)
    : form_(form), native_(std::move(native)) {}

// Pending closures capture this, so they are dropped before the control is gone.
THIControl::~THIControl() noexcept { form_.updates().forget(this); }

void THIControl::doVisible(const TData& value) {
  update(kVisible, UiUpdateQueue::Policy::KeepLatest, value, [this](const TData& v) {
    native_->setShown(isTrue(v));
    visibilityChanged();
  });
}

void THIControl::doEnabled(const TData& value) {
  update(kEnabled, UiUpdateQueue::Policy::KeepLatest, value,
         [this](const TData& v) { native_->setEnabled(isTrue(v)); });
}

void THIControl::update(Operation operation, UiUpdateQueue::Policy policy, const TData& value,
                        UiUpdateQueue::Apply apply) {
  form_.updates().run(this, operation, policy, value, std::move(apply));
}
