#include "tests/end_to_end/ProgramRun.h"

#include "program/ProgramEntry.h"
#include "tests/end_to_end/UserActions.h"

int runProgram(std::shared_ptr<PortCatalog> ports, ProgramTiming timing,
               const std::function<void(TClassSimpleForm_24C8870&)>& session) {
  EntryOptions options;
  options.window.ports = std::move(ports);
  options.window.successHold = timing.successHold;
  options.window.silenceInterval = timing.silenceInterval;
  options.running = [&session](TClassSimpleForm_24C8870& unit) {
    session(unit);
    if (!unit.mainWindow().closed()) closeForGood(unit);
  };
  return runEntry({}, options);
}
