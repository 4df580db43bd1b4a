#pragma once
// Where the record of updates is kept and who makes it, one implementation per system
// (record_place_linux.cpp, record_place_win32.cpp):
//   Linux:   $XDG_STATE_HOME/tarvenmolix-bootloader/updates.jsonl (default ~/.local/state/...)
//   Windows: %LOCALAPPDATA%\Tarvenmolix bootloader\updates.jsonl

#include <filesystem>
#include <string>

#include <optional>

// Empty when the system names no such folder (no home at all).
std::filesystem::path defaultRecordFile();
// The file this run records to: nothing when the environment turns the record off.
std::optional<std::filesystem::path> recordFileForThisRun();
std::string hostName();
std::string userName();

// TARVENMOLIX_NO_RECORD set to anything but "" or "0" turns the record off for this process.
bool recordSwitchedOffByEnvironment();
inline constexpr const char* kNoRecordVariable = "TARVENMOLIX_NO_RECORD";
