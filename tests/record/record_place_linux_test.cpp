// Where the record file is on Linux: the XDG state folder, or ~/.local/state without it.

#include <gtest/gtest.h>

#include <cstdlib>

#include "record/RecordPlace.h"
#include "tests/record/RecordPlaceEnvironment.h"

void setVariable(const char* name, const char* value) {
  if (value)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

namespace {

TEST(RecordPlaceTest, TheFileIsInTheXdgStateFolderOrUnderTheHome) {
  const std::string savedState = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setVariable("HOME", "/home/technician");
  const struct {
    const char* state;
    const char* file;
  } cases[] = {
      {"/var/lib/bench/state", "/var/lib/bench/state/tarvenmolix-bootloader/updates.jsonl"},
      {nullptr, "/home/technician/.local/state/tarvenmolix-bootloader/updates.jsonl"},
      {"", "/home/technician/.local/state/tarvenmolix-bootloader/updates.jsonl"},
      // The XDG rule: a relative path is to be ignored.
      {"relative/state", "/home/technician/.local/state/tarvenmolix-bootloader/updates.jsonl"},
  };
  for (const auto& c : cases) {
    setVariable("XDG_STATE_HOME", c.state);
    EXPECT_EQ(defaultRecordFile(), c.file) << (c.state ? c.state : "(not set)");
  }
  setVariable("HOME", savedHome.c_str());
  setVariable("XDG_STATE_HOME", savedState.empty() ? nullptr : savedState.c_str());
}

}  // namespace
