#include "CoalescedSetting.h"

namespace {
// The operation number of the pending entry: none of a control's own, and dropped with the
// control's other pending updates when it forgets them.
constexpr int kShowing = -1;
}  // namespace

CoalescedShowing::~CoalescedShowing() noexcept { queue_.forget(owner_); }

bool CoalescedShowing::takeShowing(std::uint64_t entry) {
  if (pending_ != entry) return false;
  pending_ = kNone;
  return true;
}

void CoalescedShowing::queueShowing() {
  // Queued under the lock: a setting that finds this entry pending and then queues another
  // operation relies on the entry being ahead of it. (The queue's own lock is never held by a
  // thread that waits for this one.)
  pending_ = ++lastEntry_;
  queue_.later(owner_, kShowing, UiUpdateQueue::Policy::KeepAll, TData(),
             [this, entry = pending_](const TData&) { showIfCurrent(entry); });
}

template <typename Value>
void CoalescedSetting<Value>::setHere(const Value& value) {
  applyPending();
  keep(value);
  show_(value);
}

template <typename Value>
void CoalescedSetting<Value>::showIfCurrent(std::uint64_t entry) {
  Value shown;
  {
    std::lock_guard lock(lock_);
    if (!takeShowing(entry)) return;  // kept since, by the UI thread itself
    shown = value_;
  }
  show_(shown);
}

template class CoalescedSetting<std::string>;
template class CoalescedSetting<int>;
