/*
 * Decides from the environment whether this process records at all, and otherwise hands back the
 * system's default record file.
 */
#include "RecordPlace.h"

#include <cstdlib>
#include <string_view>

bool recordSwitchedOffByEnvironment() {
  const char* value = std::getenv(kNoRecordVariable);
  return value && std::string_view(value) != "" && std::string_view(value) != "0";
}

std::optional<std::filesystem::path> recordFileForThisRun() {
  if (recordSwitchedOffByEnvironment()) return std::nullopt;
  return defaultRecordFile();
}
