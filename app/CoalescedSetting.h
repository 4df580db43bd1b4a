#pragma once
// A control's setting that any thread sets and reads back at once: the value itself lives here,
// and the UI thread is asked through the update queue for at most one pending showing of it. That
// entry shows whatever value is latest when its turn comes, so a setter called once per byte sent
// costs a short lock and a store, not a queue entry with a closure per call.
//
// Order across threads: the entry is queued by the first setting after the last showing, at that
// setting's place in call order; later settings only replace the value it will show. A setting is
// therefore never shown after an operation that was called after it (text, then show: the text is
// there when the control appears); a newer value may be shown earlier than its own call, which a
// setter that keeps only its latest value allows. Whenever the UI thread has applied all that was
// pending, it shows the settings as they were at one point of each calling thread's calls.
//
// Threads: set() and read() from any thread; the show function, keep() and the queue's entry on the
// UI thread; made and destroyed on the UI thread, which drops the pending entry with it.

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

#include "app/UiUpdateQueue.h"

template <typename Value>
class CoalescedSetting {
 public:
  using Show = std::function<void(const Value&)>;

  CoalescedSetting(UiUpdateQueue& queue, const void* owner, Value initial, Show show)
      : queue_(queue), owner_(owner), value_(std::move(initial)), show_(std::move(show)) {}
  ~CoalescedSetting() noexcept { queue_.forget(owner_); }
  CoalescedSetting(const CoalescedSetting&) = delete;
  CoalescedSetting& operator=(const CoalescedSetting&) = delete;

  // Takes `value` as the latest. On the UI thread it is shown at once, after whatever other
  // threads left pending.
  void set(const Value& value) {
    if (queue_.onUiThread()) {
      queue_.drain();
      keep(value);
      show_(value);
      return;
    }
    std::lock_guard lock(mutex_);
    value_ = value;
    if (pending_ != kNone) return;
    // Queued under the lock: a setting that finds this entry pending and then queues another
    // operation relies on the entry being ahead of it.
    pending_ = ++lastEntry_;
    queue_.run(owner_, kOperation, UiUpdateQueue::Policy::KeepAll, TData(),
               [this, entry = pending_](const TData&) { showIfCurrent(entry); });
  }

  // Calls `reader` with the latest value under the lock and returns what it returns.
  template <typename Reader>
  auto read(Reader&& reader) const {
    std::lock_guard lock(mutex_);
    return reader(value_);
  }

  // UI thread: the control already shows `value` (the user changed it): it becomes the latest,
  // and a pending entry has nothing left to show.
  void keep(const Value& value) {
    std::lock_guard lock(mutex_);
    value_ = value;
    pending_ = kNone;
  }

 private:
  static constexpr std::uint64_t kNone = 0;
  static constexpr int kOperation = -1;  // one pending entry per owner; the control forgets it

  void showIfCurrent(std::uint64_t entry) {
    Value shown;
    {
      std::lock_guard lock(mutex_);
      if (pending_ != entry) return;  // kept since, by the UI thread itself
      pending_ = kNone;
      shown = value_;
    }
    show_(shown);
  }

  UiUpdateQueue& queue_;
  const void* const owner_;
  mutable std::mutex mutex_;
  Value value_;                       // guarded by mutex_
  std::uint64_t pending_ = kNone;     // guarded by mutex_: the entry that will show value_
  std::uint64_t lastEntry_ = kNone;   // guarded by mutex_
  const Show show_;
};
