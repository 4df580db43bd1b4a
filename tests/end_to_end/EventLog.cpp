/*
 * Appends entries to a mutex-guarded list: tap logs an event's firing, then calls its former
 * target, and recordView skips a view equal to the last one logged, so polling adds one entry per
 * change.
 */
#include "tests/end_to_end/EventLog.h"

#include <sstream>
#include <utility>

#include "tests/end_to_end/UserActions.h"

void EventLog::record(std::string entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
}

void EventLog::recordView(const WindowView& view) {
  // The view is formatted before the lock is taken; consecutive equal views collapse to one entry.
  std::string entry = viewEntry(view);
  std::lock_guard lock(mutex_);
  if (entry == lastView_) return;
  lastView_ = entry;
  entries_.push_back(std::move(entry));
}

void EventLog::tap(Event& event, std::string name, bool withValue) {
  // The target is read before link replaces it, so the entry is recorded first and the former work
  // still runs after.
  event.link([this, name = std::move(name), withValue, target = event.target()](const TData& value) {
    record(withValue ? name + " " + value.toStr() : name);
    if (target) target(value);
  });
}

std::vector<std::string> EventLog::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::string viewEntry(const WindowView& view) {
  std::ostringstream text;
  text << "view " << view;
  return text.str();
}

bool waitForViewLogged(const TClassSimpleForm_24C8870& unit, const WindowView& view,
                       std::chrono::milliseconds timeout, EventLog& log) {
  return waitFor(
      [&] {
        const WindowView seen = currentView(unit);
        log.recordView(seen);
        return seen == view;
      },
      timeout);
}
