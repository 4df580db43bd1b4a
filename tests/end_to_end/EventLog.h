#pragma once
// The order in which things happened during a session, across threads: events of the program's
// scheme (tapped on whichever thread fires them) and the views the window passed through (noted on
// the UI thread as it sees them). Tests check the order, never how long anything took.
//
// Threads: record, tap's recording and entries from any thread.

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "elements/Points.h"
#include "tests/end_to_end/WindowViews.h"

class TClassSimpleForm_24C8870;

class EventLog {
 public:
  void record(std::string entry);
  // Puts the view in as "view " and its fields, unless it is the view put in last.
  void recordView(const WindowView& view);
  // Each time `event` fires, puts `name` (and, with `withValue`, the value as text) into the log
  // before the event's linked work point runs. Tap after the scheme's links are made.
  void tap(Event& event, std::string name, bool withValue = false);
  std::vector<std::string> entries() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
  std::string lastView_;
};

// The log's entry for a view.
std::string viewEntry(const WindowView& view);

// Lets the message loop run until `view` shows or the timeout has passed, putting each view the
// window is seen in into `log`.
bool waitForViewLogged(const TClassSimpleForm_24C8870& unit, const WindowView& view,
                       std::chrono::milliseconds timeout, EventLog& log);
