#pragma once
// The user's actions on the main window, in the words of the end-to-end tests, through the user
// driver of this build's toolkit. Each action returns once its input has been handled.
//
// Threads: the UI thread only (the one that runs the message loop).

#include <chrono>

#include "program/hiSimpleForm_24C8870.h"
#include "tests/end_to_end/WindowViews.h"
#include "tests/support/NoPorts.h"
#include "tests/support/UserDriver.h"

namespace user {
inline void pick(TClassSimpleForm_24C8870& unit, int index) { pick(unit.portList(), index); }
inline void pressWrite(TClassSimpleForm_24C8870& unit) {
  click(unit.writeButton());
  takeQueuedMessages();
}
inline void pressOk(TClassSimpleForm_24C8870& unit) {
  click(unit.okButton());
  takeQueuedMessages();
}
// The close box (a user close request).
inline void closeWindow(TClassSimpleForm_24C8870& unit) {
  closeWindow(unit.mainWindow());
  takeQueuedMessages();
}
}  // namespace user

inline bool waitForView(const TClassSimpleForm_24C8870& unit, const WindowView& view, std::chrono::milliseconds timeout) {
  return waitFor([&] { return currentView(unit) == view; }, timeout);
}

// Ends a session that stopped early (a failed assertion): the window is enabled and closed, so
// that the program ends.
inline void closeForGood(TClassSimpleForm_24C8870& unit) {
  unit.mainWindow().doEnabled(TData(1));
  user::closeWindow(unit);
}
