/*
 * Runs the program entry in this process with the catalog and timing set in the window options.
 * With AfterListing, the session waits up to 60s for the first listing; a timeout is recorded as a
 * failure but the session still runs. A window the session left open is closed so runEntry
 * returns.
 */
#include "tests/end_to_end/ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>

#include "program/ProgramEntry.h"
#include "tests/end_to_end/UserActions.h"

using namespace std::chrono_literals;

int runProgram(std::shared_ptr<PortCatalog> ports, ProgramTiming timing,
               const std::function<void(TClassSimpleForm_24C8870&)>& session, SessionStart start) {
  EntryOptions options;
  options.window.ports = std::move(ports);
  options.window.successHold = timing.successHold;
  options.window.silenceInterval = timing.silenceInterval;
  options.running = [&session, start](TClassSimpleForm_24C8870& unit) {
    if (start == SessionStart::AfterListing && !waitFor([&] { return unit.serialPort().portsListed(); }, 60s))
      ADD_FAILURE() << "the first listing's ports did not reach the list";
    session(unit);
    if (!unit.mainWindow().closed()) closeForGood(unit);
  };
  return runEntry({}, options);
}
