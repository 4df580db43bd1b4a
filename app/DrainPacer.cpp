/*
 * Decides, on the UI thread, when a wake drains the update queue: at once, or after the rest of
 * kDrainInterval on a one-shot timer whose run-out clears the due flag and drains.
 */
#include "app/DrainPacer.h"

#include "app/UiUpdateQueue.h"

DrainPacer::DrainPacer(std::function<bool(std::chrono::milliseconds)> startOneShot)
    : startOneShot_(std::move(startOneShot)) {}

void DrainPacer::woken() {
  if (!queue_ || !queue_->hasPending() || drainDue_) return;  // drained meanwhile, or a drain is due
  const Clock::duration sinceLast = Clock::now() - lastDrain_;
  if (sinceLast >= kDrainInterval) {
    drainNow();
    return;
  }
  // With 3.4 ms since the last drain the wait is 6.6 ms rounded up to 7 ms, so the timer never
  // ends before the interval is over.
  drainDue_ = startOneShot_(std::chrono::ceil<std::chrono::milliseconds>(kDrainInterval - sinceLast));
  if (!drainDue_) drainNow();
}

void DrainPacer::timerRanOut() {
  drainDue_ = false;
  drainNow();
}

void DrainPacer::drainNow() {
  lastDrain_ = Clock::now();
  if (queue_) queue_->drain();
}
