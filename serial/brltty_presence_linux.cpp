/*
 * Tells whether brltty is installed under a given root: either its program sits in one of two bin
 * folders, or a udev rules folder holds a .rules file with brltty in its name.
 */
#include "BrlttyPresence.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool hasBrlttyRules(const fs::path& rulesFolder) {
  std::error_code error;
  // A missing or unreadable folder sets the error and counts as holding no rules.
  for (fs::directory_iterator it(rulesFolder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.find("brltty") != std::string::npos && it->path().extension() == ".rules") return true;
  }
  return false;
}

}  // namespace

bool brlttyInstalledUnder(const std::string& systemRoot) {
  const fs::path root(systemRoot);
  std::error_code ignored;
  for (const char* program : {"usr/bin/brltty", "bin/brltty"})
    if (fs::exists(root / program, ignored)) return true;
  for (const char* rules : {"usr/lib/udev/rules.d", "lib/udev/rules.d"})
    if (hasBrlttyRules(root / rules)) return true;
  return false;
}
