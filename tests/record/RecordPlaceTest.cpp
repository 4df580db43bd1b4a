// Whether the environment turns the record off: any value but "" and "0".

#include <gtest/gtest.h>

#include <cstdlib>

#include "record/RecordPlace.h"
#include "tests/record/RecordPlaceEnvironment.h"

namespace {

TEST(RecordPlaceTest, TheEnvironmentTurnsTheRecordOffWithAnyValueButEmptyOrZero) {
  const struct {
    const char* value;  // nullptr: not set
    bool off;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
  for (const auto& c : cases) {
    setVariable(kNoRecordVariable, c.value);
    EXPECT_EQ(recordSwitchedOffByEnvironment(), c.off) << (c.value ? c.value : "(not set)");
    EXPECT_EQ(recordFileForThisRun().has_value(), !c.off);
  }
  setVariable(kNoRecordVariable, nullptr);
}

}  // namespace
