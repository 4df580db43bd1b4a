// Windows's error codes as the serial link judges them: where the same code means a held port at
// the open and a vanished adapter on an open line. Wine cannot produce most of these on a pseudo
// terminal, so the mapping is checked as a table.
#include <gtest/gtest.h>
#include <windows.h>

#include "serial/WindowsPortError.h"

namespace {

struct ErrorCase {
  unsigned long code;
  PortStep step;
  PortError expected;
};

class WindowsPortErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(WindowsPortErrorTest, CodeAndStepGiveTheError) {
  EXPECT_EQ(portErrorFromWindows(GetParam().code, GetParam().step), GetParam().expected) << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(Codes, WindowsPortErrorTest, ::testing::Values(
    ErrorCase{ERROR_SUCCESS, PortStep::Open, PortError::None},
    ErrorCase{ERROR_FILE_NOT_FOUND, PortStep::Open, PortError::NotFound},
    ErrorCase{ERROR_ACCESS_DENIED, PortStep::Open, PortError::Busy},        // another program holds it
    ErrorCase{ERROR_ACCESS_DENIED, PortStep::Line, PortError::LineGone},    // the adapter was pulled
    ErrorCase{ERROR_BAD_COMMAND, PortStep::Line, PortError::LineGone},
    ErrorCase{ERROR_OPERATION_ABORTED, PortStep::Line, PortError::LineGone},
    ErrorCase{ERROR_NOT_READY, PortStep::Line, PortError::LineGone},        // Wine, after a hang-up
    ErrorCase{ERROR_INVALID_PARAMETER, PortStep::Open, PortError::SettingsRefused},
    ErrorCase{ERROR_INVALID_FUNCTION, PortStep::Open, PortError::NotATerminal},
    ErrorCase{ERROR_SEM_TIMEOUT, PortStep::Line, PortError::TimedOut},
    ErrorCase{ERROR_OUTOFMEMORY, PortStep::Line, PortError::Failed}));

TEST(WindowsPortErrorTextTest, FailureKeepsTheSystemsWordsAndTheCode) {
  const PortOutcome outcome = windowsFailure(ERROR_FILE_NOT_FOUND, PortStep::Open, "cannot open \\\\.\\COM9");
  EXPECT_EQ(outcome.error, PortError::NotFound);
  EXPECT_EQ(outcome.detail.rfind("cannot open \\\\.\\COM9: ", 0), 0u) << outcome.detail;
  EXPECT_NE(outcome.detail.find("(error 2)"), std::string::npos) << outcome.detail;
}

}  // namespace
