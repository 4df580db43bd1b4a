#pragma once
// A control's setting that any thread sets and reads back at once: the value itself lives here,
// and the UI thread is asked through the update queue for at most one pending showing of it. That
// entry shows whatever value is latest when its turn comes, so a setter called once per byte sent
// costs an atomic exchange and a store, not a queue entry with a closure per call. The UI thread
// shows a setting at once only on a control that is on screen; for a hidden one it queues the
// showing too (the checksum field is hidden, and the first page is sent on the UI thread).
//
// Order across threads: the entry is queued by the first setting after the last showing, at that
// setting's place in call order; later settings only replace the value it will show. A setting is
// therefore never shown after an operation that was called after it (text, then show: the text is
// there when the control appears); a newer value may be shown earlier than its own call, which a
// setter that keeps only its latest value allows. Whenever the UI thread has applied all that was
// pending, it shows the settings as they were at one point of each calling thread's calls.
//
// Threads: set() and read() from any thread; the show and on-screen functions, keep() and the
// queue's entry on the UI thread; made and destroyed on the UI thread (the pending entry goes too).

#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "app/ShortLock.h"
#include "app/UiUpdateQueue.h"

// What every setting shares whatever its value: the lock and the one pending entry.
class CoalescedShowing {
 public:
  CoalescedShowing(const CoalescedShowing&) = delete;
  CoalescedShowing& operator=(const CoalescedShowing&) = delete;

 protected:
  CoalescedShowing(UiUpdateQueue& queue, const void* owner) : queue_(queue), owner_(owner) {}
  ~CoalescedShowing() noexcept;

  bool onUiThread() const { return queue_.onUiThread(); }
  void applyPending() { queue_.drain(); }
  // Under lock_: queues an entry that will show the latest value, unless one is pending.
  void requestShowing() {
    if (pending_ == kNone) queueShowing();
  }
  // Under lock_: nothing is left for a pending entry to show.
  void cancelShowing() { pending_ = kNone; }
  // Under lock_, on the UI thread: whether `entry` is the one to show now; it is then done.
  bool takeShowing(std::uint64_t entry);
  // UI thread: what the entry does when its turn comes.
  virtual void showIfCurrent(std::uint64_t entry) = 0;

  mutable ShortLock lock_;

 private:
  static constexpr std::uint64_t kNone = 0;

  void queueShowing();

  UiUpdateQueue& queue_;
  const void* const owner_;
  std::uint64_t pending_ = kNone;    // guarded by lock_: the entry that will show the value
  std::uint64_t lastEntry_ = kNone;  // guarded by lock_
};

namespace coalesced {

template <typename Value>
void assign(Value& to, const Value& from) {
  to = from;
}

// A short text of the same length as the one it replaces (the checksum's four digits, once per
// byte sent) is copied over it in place, without the library's general path.
inline void assign(std::string& to, const std::string& from) {
  const std::size_t size = from.size();
  if (size != to.size() || size < 4 || size > 8) {
    to = from;
    return;
  }
  std::memcpy(to.data(), from.data(), 4);
  std::memcpy(to.data() + size - 4, from.data() + size - 4, 4);
}

}  // namespace coalesced

// Made for the values the controls hold: texts and integers (CoalescedSetting.cpp).
template <typename Value>
class CoalescedSetting final : public CoalescedShowing {
 public:
  using Show = std::function<void(const Value&)>;
  using OnScreen = std::function<bool()>;

  CoalescedSetting(UiUpdateQueue& queue, const void* owner, Value initial, Show show,
                   OnScreen onScreen)
      : CoalescedShowing(queue, owner),
        value_(std::move(initial)),
        show_(std::move(show)),
        onScreen_(std::move(onScreen)) {}

  // Takes `value` as the latest. On the UI thread, for a control on screen, it is shown at once,
  // after whatever other threads left pending.
  void set(const Value& value) {
    if (onUiThread() && onScreen_()) {
      setHere(value);
      return;
    }
    std::lock_guard lock(lock_);
    coalesced::assign(value_, value);
    requestShowing();
  }

  // Calls `reader` with the latest value under the lock and returns what it returns.
  template <typename Reader>
  auto read(Reader&& reader) const {
    std::lock_guard lock(lock_);
    return reader(value_);
  }

  // UI thread: the control already shows `value` (the user changed it): it becomes the latest,
  // and a pending entry has nothing left to show.
  void keep(const Value& value) {
    std::lock_guard lock(lock_);
    value_ = value;
    cancelShowing();
  }

 private:
  // Out of line (CoalescedSetting.cpp), so that the other threads' path stays short.
  void setHere(const Value& value);
  void showIfCurrent(std::uint64_t entry) override;

  Value value_;  // guarded by lock_
  const Show show_;
  const OnScreen onScreen_;
};

extern template class CoalescedSetting<std::string>;
extern template class CoalescedSetting<int>;
