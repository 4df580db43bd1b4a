#pragma once
// The update's behaviours as the user meets them, each written once: the user's session with the
// window and what the window must show, for the device on the port list's entry `port`, which
// answers as the scenario needs. The Linux suite runs them against simulators in this process on
// pseudo terminals (UpdateTest.cpp), the Windows suite under Wine against the simulator on the
// mapped COM5 (win32/MappedPortUpdateTest.cpp); each side checks what its device received.
//
// Threads: the UI thread, from a session of runProgram.

#include <string>
#include <vector>

#include "program/hiSimpleForm_24C8870.h"
#include "tests/end_to_end/EventLog.h"

namespace scenario {

// Pick, "Записать", the bar to its end, the success view after the hold, "OK": the program ends.
// `deviceLine`: the status line the device's answer gives. The log shows the hold's place.
void wholeUpdateFromPickToOk(TClassSimpleForm_24C8870& unit, int port, const std::string& deviceLine,
                             EventLog& log);
// Checks the log of the whole update: "PUSK" out, then the hold's end, each once; the window seen
// only in the uploading view until the hold has ended, and in the success view last. Where the
// first look at the window comes depends on the machine's load (on Win32 the click's own message
// pumping may last the whole upload), so no view is required before the hold's end.
void checkWholeUpdateOrder(const std::vector<std::string>& log);

// The device rejects the acknowledgement of page `rejectedPage`: the error view at once, the bar
// where the last accepted page left it; "OK" ends the program.
void rejectedReplyShowsTheErrorViewAtOnce(TClassSimpleForm_24C8870& unit, int port, int rejectedPage);

// The device stops answering from page `silentFromPage`, with a silence tick long enough never to
// come: the close box is refused while the upload waits, the port stays open.
void closeBoxDuringTheUploadIsRefused(TClassSimpleForm_24C8870& unit, int port, int silentFromPage);

// The device stops answering mid-upload with the real silence tick: the error view, reported as
// silence (three ticks) and not as a rejected reply; "OK" ends the program.
void silenceMidUploadShowsTheErrorViewAfterThreeTicks(TClassSimpleForm_24C8870& unit, int port, EventLog& log);
// What the log of that session holds when the device fell silent from `silentFromPage`.
std::vector<std::string> silenceOrder(int silentFromPage);

// The identification reply comes in two chunks, "TARVENMOLIX " first: accepted on the first with
// both words empty, then the second is taken as an acknowledgement of no upload: the error view.
void tailOfATwoChunkIdentificationShowsTheErrorViewWithoutAnUpload(TClassSimpleForm_24C8870& unit, int port);

// The device hangs up mid-upload: the error view by silence, the port still open until the
// program closes it. Leaves the window in the error view for the caller's own checks.
void hangUpMidUploadEndsInTheErrorView(TClassSimpleForm_24C8870& unit, int port);

// The line stops taking the program's bytes after `pagesAnswered` pages were answered: the silence
// is reported as on any line (the error view), and "OK" ends the program, its receive thread with it.
void stuckLineMidUploadShowsTheErrorViewAndOkEnds(TClassSimpleForm_24C8870& unit, int port, int pagesAnswered);

// The close box in the identified view ends the program and closes the port.
void closeBoxInTheIdentifiedViewEndsTheProgram(TClassSimpleForm_24C8870& unit, int port);

// "OK" in the success or error view: the window closes, and the port with it.
void pressOkToEnd(TClassSimpleForm_24C8870& unit);

}  // namespace scenario
