#pragma once
// How far the rate a driver reports back may lie from the rate asked for. A UART samples each bit
// near its middle, so the two ends of a line agree as long as their rates differ by a few per
// cent at most; USB bridges program the nearest rate their divisor gives (38400 or 38461 for
// 38462) and report that. Within ±2 % the port is accepted.

#include <cstdint>

inline constexpr std::uint32_t kRateTolerancePercent = 2;

// True when `reported` lies within ±2 % of `wanted`; a rate of 0 (none reported) never does.
constexpr bool rateWithinTolerance(std::uint32_t reported, std::uint32_t wanted) {
  if (reported == 0 || wanted == 0) return false;
  const std::uint64_t scaled = std::uint64_t{reported} * 100;
  return scaled >= std::uint64_t{wanted} * (100 - kRateTolerancePercent) &&
         scaled <= std::uint64_t{wanted} * (100 + kRateTolerancePercent);
}
