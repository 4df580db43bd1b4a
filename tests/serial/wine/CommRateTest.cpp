// A driver that refuses the exact rate: Wine never does (it applies the nearest standard rate
// itself), so the decision is checked as a table.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

#include "serial/CommRate.h"
#include "serial/LineSettings.h"

namespace {

struct RefusalCase {
  std::uint32_t wanted;
  unsigned long refusal;
  std::optional<std::uint32_t> retry;
};

class CommRateTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CommRateTest, RefusalGivesTheRetry) {
  EXPECT_EQ(rateToRetryAfterRefusal(GetParam().wanted, GetParam().refusal), GetParam().retry) << GetParam().wanted;
}

INSTANTIATE_TEST_SUITE_P(Refusals, CommRateTest, ::testing::Values(
    RefusalCase{LineSettings.baudRate, ERROR_INVALID_PARAMETER, 38400u},  // 0.16 % off
    RefusalCase{LineSettings.baudRate, ERROR_GEN_FAILURE, std::nullopt},   // not a refused rate
    RefusalCase{LineSettings.baudRate, ERROR_ACCESS_DENIED, std::nullopt},
    RefusalCase{38400, ERROR_INVALID_PARAMETER, std::nullopt},             // a standard rate refused: no other
    RefusalCase{40000, ERROR_INVALID_PARAMETER, std::nullopt},             // 38400 is 4 % off
    RefusalCase{115000, ERROR_INVALID_PARAMETER, 115200u}));

}  // namespace
