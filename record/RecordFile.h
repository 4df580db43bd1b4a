#pragma once
// Appending one record to the record file so that it is whole or absent after a crash or a power
// cut, and so that several writers (threads or processes) never mix their lines or break the chain:
// the file is locked exclusively while the last record's hash is read and the new line is written
// in one write at the end, then flushed to the disk. A torn line left by an earlier crash is ended
// first, so that the new record starts on a line of its own.
// Threads: any; callers may append at once (the lock serializes them).

#include <filesystem>
#include <string>

#include "UpdateRecord.h"

struct AppendOutcome {
  bool written = false;
  std::string reason;  // why not, in plain words with the path
};

AppendOutcome appendRecord(const std::filesystem::path& file, const UpdateRecord& record);
