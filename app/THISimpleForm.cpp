/*
 * The main window: registers a start handler that fires onCreate and then shows the window, sends
 * enabling and closing through its update queue, decides close requests, and stacks top-aligned
 * labels in registration order.
 */
#include "THISimpleForm.h"

#include <algorithm>

#include "app/StartHandlers.h"
#include "elements/Dispatch.h"

namespace {
enum FormOperation { kEnabled, kClose };
}  // namespace

THISimpleForm::THISimpleForm(FormSettings settings)
    : settings_(std::move(settings)),
      native_(toolkit::createWindow(settings_, [this](bool programClose) { return acceptClose(programClose); })) {
  startHandlers::add(this, [this] { start(); });
}

THISimpleForm::~THISimpleForm() noexcept { startHandlers::remove(this); }

void THISimpleForm::start() {
  onCreate.fire(TData());
  native_->show();
}

void THISimpleForm::doEnabled(const TData& value) {
  updates().run(this, kEnabled, UiUpdateQueue::Policy::KeepLatest, value,
                [this](const TData& v) { native_->setEnabled(isTrue(v)); });
}

void THISimpleForm::doClose(const TData& value) {
  updates().run(this, kClose, UiUpdateQueue::Policy::KeepAll, value,
                [this](const TData&) { native_->requestClose(); });
}

bool THISimpleForm::acceptClose(bool programClose) {
  // A request after an accepted close is accepted again without firing onClose a second time.
  if (closed_) return true;
  updates().drain();  // decide on the state that the other threads have already asked for
  if (!native_->enabled()) return false;
  if (!programClose) {
    // Only a user's close consults closeCheck; a non-zero value refuses it, and no value lets it
    // through.
    const std::optional<TData> check = closeCheck.read();
    if (check && check->toInt() != 0) return false;
  }
  onClose.fire(TData());
  dispatch::setOn(false);
  closed_ = true;
  if (whenClosed_) whenClosed_();
  return true;
}

void THISimpleForm::addTopAligned(NativeControl& label) {
  topAligned_.push_back(&label);
  layoutTopAligned();
}

void THISimpleForm::removeTopAligned(NativeControl& label) { std::erase(topAligned_, &label); }

void THISimpleForm::layoutTopAligned() {
  int top = 0;
  for (NativeControl* label : topAligned_) {
    // A hidden label takes no room: with heights 14 and 20 and the first label hidden, the second
    // goes to top 0.
    if (!label->shown()) continue;
    const int height = label->place().height;
    label->setPlace({0, top, settings_.clientWidth, height});
    top += height;
  }
}
