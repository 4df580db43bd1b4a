#pragma once
// The user's actions on the main window and waiting while the message loop runs, the same for
// both toolkits: the Qt build types and clicks through Qt's test input, the Win32 build through
// window messages to the native controls. Each action returns once its input has been handled.
//
// Threads: the UI thread only (the one that runs the message loop).

#include <chrono>
#include <functional>
#include <memory>

#include "program/hiSimpleForm_24C8870.h"
#include "tests/end_to_end/WindowViews.h"

class PortCatalog;

namespace user {
// Picks the entry at `index` of the port list: with the arrow keys on Qt, with a click in the
// dropped-down list on Win32.
void pick(TClassSimpleForm_24C8870& unit, int index);
void pressWrite(TClassSimpleForm_24C8870& unit);
void pressOk(TClassSimpleForm_24C8870& unit);
// The close box (a user close request).
void closeWindow(TClassSimpleForm_24C8870& unit);
}  // namespace user

// Lets the message loop run until `condition` holds or the timeout has passed.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
inline bool waitForView(const TClassSimpleForm_24C8870& unit, const WindowView& view, std::chrono::milliseconds timeout) {
  return waitFor([&] { return currentView(unit) == view; }, timeout);
}
// Lets the message loop run for `time`.
void letTheLoopRun(std::chrono::milliseconds time);

// Ends a session that stopped early (a failed assertion): the window is enabled and closed, so
// that the program ends.
void closeForGood(TClassSimpleForm_24C8870& unit);

// A catalog that lists no port at all.
std::shared_ptr<PortCatalog> catalogWithoutPorts();
