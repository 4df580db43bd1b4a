#pragma once
// The whole program in this process, run as a user runs it: the entry with its message loop and
// the given port list, the user's actions from `session` once the loop runs.
//
// Threads: the UI thread (the test's main thread).

#include <chrono>
#include <functional>
#include <memory>

#include "program/hiSimpleForm_24C8870.h"

class PortCatalog;

struct ProgramTiming {
  std::chrono::microseconds successHold{300'000};
  std::chrono::milliseconds silenceInterval{1000};
};

// When the session starts: once the message loop runs and the first listing's ports are in the
// list (as a user finds them), or as soon as the loop runs, the listing perhaps still under way.
enum class SessionStart { AfterListing, AtOnce };

// Runs the program with no argument; `session` should end by closing the window (a window left
// open is closed after it). Returns the exit code.
int runProgram(std::shared_ptr<PortCatalog> ports, ProgramTiming timing,
               const std::function<void(TClassSimpleForm_24C8870&)>& session,
               SessionStart start = SessionStart::AfterListing);
