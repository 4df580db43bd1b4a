#pragma once
// The update as a user at the keyboard meets it, written once for both toolkits: where the focus
// stands in each view, and that the keys alone reach "OK" once the update has ended, in the error
// view as in the success view. The Linux suite runs it against simulators in this process
// (KeyboardUpdateTest.cpp), the Windows suite under Wine against the simulator on the mapped COM5
// (win32/MappedPortKeyboardTest.cpp).
//
// Threads: the UI thread, from a session of runProgram.

#include "program/hiSimpleForm_24C8870.h"
#include "tests/end_to_end/WindowViews.h"
#include "tests/support/UserDriver.h"

namespace scenario {

struct KeyboardSession {
  bool writeByKey;     // "Записать" pressed with Space where it has the focus, else clicked
  WindowView ending;   // the view the device's answers lead to: success or error
  user::Key okKey;     // what presses "OK": Space or Enter
};

// The port list has the focus at start; the pick of the entry `port` (in the dropped-down list)
// finds the device, and the focus is then on "Записать"; once the update has ended in
// `session.ending`, "OK" has the focus, Tab leaves it there (the only control left) and
// `session.okKey` ends the program.
void keysAloneReachOkAfterTheUpdate(TClassSimpleForm_24C8870& unit, int port, const KeyboardSession& session);

}  // namespace scenario
