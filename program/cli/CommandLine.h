#pragma once
// The command line: list, identify and write, on many ports at once, with views for people and
// for scripts and exit codes by failure class (ExitCode.h); each attempt of a write recorded, and
// the record shown and checked by history. Runs without any window toolkit.
// Threads: the calling thread parses, starts one runner thread per port, waits for them or for a
// signal, and prints the summary.

#include <string>
#include <vector>

// Whether the arguments are for the command line: anything but none at all and "/ih" first,
// which start the window and the information box.
bool isCommandLine(const std::vector<std::string>& arguments);

// `arguments` are those after the program's name; `typedName` is what the user types to run it,
// as the help and the usage errors show it (the Windows console companion has a name of its own).
// Returns the exit code.
int runCommandLine(const std::vector<std::string>& arguments, const std::string& typedName = "tarvenmolix-bootloader");
